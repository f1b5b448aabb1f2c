// The headless screen: standard-input keys in both phases, numbered snapshots, last.png.
#include "platform/headless_screen.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/png_image.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

// A pipe holding the given bytes, its writing end closed: the key source
// ends after them.
class KeyPipe {
 public:
  // The bytes are written before anything reads them, so they must fit in the pipe's buffer. If
  // pipe fails, fd() stays -1.
  explicit KeyPipe(const std::string& bytes) {
    if (pipe(fds_) != 0) return;
    (void)!write(fds_[1], bytes.data(), bytes.size());
    close(fds_[1]);
  }
  ~KeyPipe() { close(fds_[0]); }
  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

// A failed ASSERT leaves only this helper, so the calling test goes on to its next picture.
void ExpectPngShows(const std::string& path, const PngImage& screen) {
  PngImage png;
  std::string error;
  ASSERT_TRUE(ReadPng(path, &png, &error)) << error;
  EXPECT_EQ(png.width, screen.width) << path;
  EXPECT_EQ(png.height, screen.height) << path;
  EXPECT_TRUE(png.rgb == screen.rgb) << path << " differs from the screen";
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(HeadlessScreen, KeysAreStandardInputBytesInBothPhases) {
  test::TempDir dir;
  // The length is given because the zero byte would otherwise end the string after two characters.
  KeyPipe keys(std::string("y\r\0\x3D", 4));
  HeadlessScreen screen(dir.File("shots"), keys.fd());
  EXPECT_EQ(screen.getch(), 'y');  // console phase: no snapshot
  EXPECT_FALSE(Exists(dir.File("shots")));
  int driver = kDetect, mode = 0;
  screen.detectgraph(&driver, &mode);
  EXPECT_EQ(driver, kVgaDriver);
  EXPECT_EQ(mode, kVgaHiMode);
  screen.initgraph(&driver, &mode, "");
  ASSERT_EQ(screen.graphresult(), kGrOk);
  EXPECT_EQ(screen.getch(), 13);
  // A zero byte is an ordinary key byte, not the end of input: the 0x3D behind it comes from the
  // next read.
  EXPECT_EQ(screen.getch(), 0);
  EXPECT_EQ(screen.getch(), 0x3D);
  EXPECT_THROW(screen.getch(), WindowClosed);  // input ended in graphics mode
  EXPECT_THROW(screen.getch(), WindowClosed);
  screen.closegraph();
  // The same exhausted pipe gives kNoKey here and an exception above; the phase decides which.
  EXPECT_EQ(screen.getch(), kNoKey);  // the console again
}

TEST(HeadlessScreen, EndOfInputBeforeGraphicsIsNoKey) {
  KeyPipe keys("");
  HeadlessScreen screen({}, keys.fd());
  EXPECT_EQ(screen.getch(), kNoKey);
  EXPECT_EQ(screen.getch(), kNoKey);
}

TEST(HeadlessScreen, SnapshotBeforeEveryKeyReadAndLastAtClose) {
  test::TempDir dir;
  std::string shots = dir.File("shots");
  KeyPipe keys("ab");
  HeadlessScreen screen(shots, keys.fd());
  int driver = kVgaDriver, mode = kVgaHiMode;
  screen.initgraph(&driver, &mode, "");
  // Three dots thick, the frame reaches one dot to each side of its edges, so its outer part at -1
  // is clipped and (0, 0) is still covered.
  screen.setlinestyle(0, 0xFFFF, 3);
  screen.rectangle(0, 0, 637, 477);
  screen.outtextxy(54, 5, "ZELK");
  // The expected picture is taken before getch, because the snapshot shows the screen as it stood
  // when the key was asked for.
  PngImage first = RenderScreen(screen.fb());
  EXPECT_EQ(screen.getch(), 'a');
  screen.putpixel(100, 100, 7);
  screen.putpixel(101, 100, 0x1C);  // only the low four bits: 12
  PngImage second = RenderScreen(screen.fb());
  EXPECT_EQ(screen.getch(), 'b');
  screen.cleardevice();
  screen.outtextxy(0, 0, "end");
  PngImage third = RenderScreen(screen.fb());
  // The read that finds no more input still leaves its snapshot, 0003.png, before it throws.
  EXPECT_THROW(screen.getch(), WindowClosed);
  EXPECT_FALSE(Exists(shots + "/last.png"));
  // Drawn after the last key read, so last.png can match only if closegraph takes a fresh picture
  // instead of copying 0003.png.
  screen.outtextxy(0, 8, "closing");
  PngImage last = RenderScreen(screen.fb());
  screen.closegraph();

  ExpectPngShows(shots + "/0001.png", first);
  ExpectPngShows(shots + "/0002.png", second);
  ExpectPngShows(shots + "/0003.png", third);
  ExpectPngShows(shots + "/last.png", last);
  EXPECT_FALSE(Exists(shots + "/0004.png"));
  // If the two pictures were equal, the checks above could not tell swapped numbers from right
  // ones.
  EXPECT_FALSE(first.rgb == second.rgb);
  // Colours are the palette's: the frame white, putpixel 7 light grey, 12 light red.
  PngImage png;
  ASSERT_TRUE(ReadPng(shots + "/0002.png", &png));
  auto rgb_at = [&](int x, int y) {
    // Three bytes a dot, row by row: on a screen 640 wide, (100, 100) starts at byte (64000 + 100)
    // * 3 = 192300.
    const uint8_t* p = &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(rgb_at(0, 0), 0xFFFFFF);
  EXPECT_EQ(rgb_at(100, 100), 0xAAAAAA);
  EXPECT_EQ(rgb_at(101, 100), 0xFF5555);
  EXPECT_EQ(rgb_at(300, 300), 0x000000);
}

TEST(HeadlessScreen, ScreenSizesAndInitialisationErrors) {
  struct Case {
    // For modes that fail, maxy is a filler of -1 that is not compared, as the loop moves on
    // before the size checks.
    int driver, mode;
    int result;
    int maxy;
  } cases[] = {
      {kDetect, 0, kGrOk, 479},
      {kVgaDriver, kVgaHiMode, kGrOk, 479},
      {kAtt400Driver, kAtt400HiMode, kGrOk, 399},
      {kAtt400Driver, 0, kGrInvalidMode, -1},
      {kVgaDriver, 0, kGrInvalidMode, -1},
      {42, 5, kGrInvalidMode, -1},
  };
  for (const Case& c : cases) {
    HeadlessScreen screen;
    int driver = c.driver, mode = c.mode;
    screen.initgraph(&driver, &mode, "");
    EXPECT_EQ(screen.graphresult(), c.result) << c.driver << "/" << c.mode;
    // Success needs a message too, not just the errors.
    EXPECT_NE(screen.grapherrormsg(screen.graphresult()), "");
    if (c.result != kGrOk) {
      EXPECT_FALSE(screen.graphics_on());
      continue;
    }
    EXPECT_EQ(screen.getmaxx(), 639);
    EXPECT_EQ(screen.getmaxy(), c.maxy) << c.driver << "/" << c.mode;
  }
}

TEST(HeadlessScreen, UnwritableSnapshotsAreReportedOnceAndKeysGoOn) {
  test::TempDir dir;
  // A plain file at this path keeps the snapshot folder from being made, whatever the user's
  // rights.
  std::string blocked = dir.Write("file", "in the way");  // a file where the folder should be
  KeyPipe keys("xy");
  HeadlessScreen screen(blocked, keys.fd());
  int driver = kVgaDriver, mode = kVgaHiMode;
  screen.initgraph(&driver, &mode, "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(screen.getch(), 'x');
  EXPECT_EQ(screen.getch(), 'y');
  screen.closegraph();
  std::string said = testing::internal::GetCapturedStderr();
  // This check has to stand beside the next one: with no message at all, find and rfind would both
  // give npos and count as equal.
  EXPECT_NE(said.find("snapshot"), std::string::npos) << said;
  // First and last occurrence coincide, so the word was printed once, although two key reads and
  // the close each had a picture to save.
  EXPECT_EQ(said.find("snapshot"), said.rfind("snapshot")) << said;
}

}  // namespace
}  // namespace zelk
