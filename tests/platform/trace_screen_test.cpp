// The trace: line formats, call order, what is left out, and the flush before each key read.
#include "platform/trace_screen.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/recording_screen.h"
#include "platform/trace_format.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

// The cases sit on the edges of the kept range: space and tilde stay, 0x1F and 0x7F are escaped.
// The backslash is printable but escaped too, so a backslash in the trace always starts an escape.
// High bytes give exactly two hex digits, which a sign-extended char would not.
TEST(TraceFormat, TextKeepsPrintableBytesAndEscapesTheRest) {
  struct Case {
    const char* text;
    const char* traced;
  } cases[] = {
      {"", ""},
      {"Enter Search String: ", "Enter Search String: "},
      {" ~!", " ~!"},
      {"a\\b", "a\\x5Cb"},
      {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
      {"\xA4\xCD\xA4\xB3", "\\xA4\\xCD\\xA4\\xB3"},
      {"\xFF", "\\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(TraceText(c.text), c.traced) << "text " << c.traced;
}

TEST(TraceFormat, CallLines) {
  // An image starts with its width and height, two bytes each, low byte first, and the putimage
  // line takes its size from there. Below, 0x6C + 2 * 256 = 620.
  uint8_t image[4] = {29, 0, 8, 0};
  uint8_t wide[4] = {0x6C, 0x02, 17, 0};  // 620 x 17
  EXPECT_EQ(TraceInitgraph(9, 2), "initgraph 9 2");
  EXPECT_EQ(TraceSetlinestyle(0, 0xFFFF, 3), "setlinestyle 0 65535 3");
  EXPECT_EQ(TraceRectangle(0, 0, 637, 477), "rectangle 0 0 637 477");
  EXPECT_EQ(TraceOuttextxy(10, 465, "(A)"), "outtextxy 10 465 (A)");
  // Corners are inclusive: 0 to 28 by 0 to 7 is the 29 by 8 image of the next line.
  EXPECT_EQ(TraceGetimage(0, 0, 28, 7), "getimage 0 0 28 7");
  EXPECT_EQ(TracePutimage(10, 465, image), "putimage 10 465 29 8");
  EXPECT_EQ(TracePutimage(4, 459, wide), "putimage 4 459 620 17");
  EXPECT_EQ(TraceGetch(13), "getch 13");
  EXPECT_EQ(TraceGetch(kNoKey), "getch -1");
}

// A final newline adds no empty line, so a text with one and a text without it compare equal.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keys that look at the trace file at each read, as a reader outside would.
class PeekingKeys : public Keyboard {
 public:
  PeekingKeys(std::string path, std::string keys) : path_(std::move(path)), keys_(std::move(keys)) {}
  // The file is read before the key is handed out, so each entry shows what had been flushed when
  // the read began. The read that finds no key left records its entry as well, then throws.
  int getch() override {
    seen.push_back(test::TempDir::Read(path_));
    if (next_ == keys_.size()) throw WindowClosed{};
    // Through unsigned char, byte 0xFF is key 255 and not -1, the value of kNoKey.
    return static_cast<unsigned char>(keys_[next_++]);
  }
  std::vector<std::string> seen;

 private:
  std::string path_;
  std::string keys_;
  size_t next_ = 0;
};

TEST(TraceScreen, WritesEveryCallInOrderAndFlushesBeforeEachKeyRead) {
  test::TempDir dir;
  std::string path = dir.File("trace");
  auto screen = std::make_shared<RecordingScreen>();
  // The explicit length keeps the zero byte, which is a key here and not the end of the string.
  auto keys = std::make_shared<PeekingKeys>(path, std::string("a\0", 2));
  std::string error;
  auto trace = TraceScreen::Open(path, screen, keys, &error);
  ASSERT_TRUE(trace) << error;

  int driver = 0, mode = 0;
  // This call, graphresult, imagesize and putpixel leave no line in the trace, as the expected
  // list shows.
  trace->detectgraph(&driver, &mode);
  trace->initgraph(&driver, &mode, "");
  EXPECT_EQ(trace->graphresult(), kGrOk);
  trace->cleardevice();
  trace->setlinestyle(0, 0xFFFF, 3);
  trace->rectangle(0, 0, 637, 477);
  std::vector<uint8_t> saved(trace->imagesize(0, 0, 7, 7));
  // Fills in the size header too, from which the later putimage line gets its 8 8.
  trace->getimage(0, 0, 7, 7, saved.data());
  trace->putpixel(3, 4, 7);
  trace->outtextxy(220, 465, "c\\\xA4");
  EXPECT_EQ(trace->getch(), 'a');
  trace->putimage(220, 465, saved.data(), kCopyPut);
  EXPECT_EQ(trace->getch(), 0);
  // A read that throws writes no getch line: the expected list goes from "getch 0" straight to
  // "closegraph".
  EXPECT_THROW(trace->getch(), WindowClosed);
  trace->closegraph();

  std::vector<std::string> expected = {
      "initgraph 9 2",         "cleardevice", "setlinestyle 0 65535 3",
      "rectangle 0 0 637 477", "getimage 0 0 7 7", "outtextxy 220 465 c\\x5C\\xA4",
      "getch 97",              "putimage 220 465 8 8", "getch 0",
      "closegraph"};
  // The trace object is still alive here, so closegraph itself has to bring its line to the file.
  EXPECT_EQ(Lines(test::TempDir::Read(path)), expected);
  // Each read saw every line written before it.
  ASSERT_EQ(keys->seen.size(), 3u);
  // Six lines, ending with outtextxy. The line for this very read is missing because it holds the
  // key and can only be written afterwards.
  EXPECT_EQ(Lines(keys->seen[0]), std::vector<std::string>(expected.begin(), expected.begin() + 6));
  EXPECT_EQ(Lines(keys->seen[1]), std::vector<std::string>(expected.begin(), expected.begin() + 8));
  EXPECT_EQ(Lines(keys->seen[2]), std::vector<std::string>(expected.begin(), expected.begin() + 9));
  // The calls reached the screen, putpixel too.
  EXPECT_EQ(screen->fb().at(3, 4), 7);
  // Left out of the trace, the pixel is still passed on, and just once.
  EXPECT_EQ(screen->pixels().size(), 1u);
}

TEST(TraceScreen, FailedInitialisationAndConsoleKeys) {
  test::TempDir dir;
  std::string path = dir.File("trace");
  auto screen = std::make_shared<RecordingScreen>();
  screen->SetKeys("y");
  screen->FailInit(-3);
  {
    // One object serves as both screen and keyboard, and the error pointer may be null.
    auto trace = TraceScreen::Open(path, screen, screen, nullptr);
    ASSERT_TRUE(trace);
    EXPECT_EQ(trace->getch(), 'y');
    // The single key is used up; the kNoKey that follows is traced like a key, as -1.
    EXPECT_EQ(trace->getch(), kNoKey);
    int driver = kVgaDriver, mode = kVgaHiMode;
    trace->initgraph(&driver, &mode, "");
    // The failure code comes through unchanged, and the failed initgraph leaves no line in the
    // file.
    EXPECT_EQ(trace->graphresult(), -3);
  }
  EXPECT_EQ(Lines(test::TempDir::Read(path)), (std::vector<std::string>{"getch 121", "getch -1"}));
}

TEST(TraceScreen, UnwritableFileSaysWhy) {
  test::TempDir dir;
  auto screen = std::make_shared<RecordingScreen>();
  std::string error;
  // The folder is missing, so the open fails, and the message must name the path.
  EXPECT_FALSE(TraceScreen::Open(dir.File("no/such/dir/trace"), screen, screen, &error));
  EXPECT_NE(error.find("no/such/dir/trace"), std::string::npos) << error;
}

TEST(TraceScreen, AFailingWriteIsReportedOnceAndTheRunGoesOn) {
  auto screen = std::make_shared<RecordingScreen>();
  screen->SetKeys("ab");
  // This device opens normally but fails each write with ENOSPC. As stdio buffers, the error may
  // surface only at a flush.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_TRUE(full);
  testing::internal::CaptureStderr();
  {
    // The block ends the trace before the captured text is read, so a second message from its
    // destructor would be caught as well.
    TraceScreen trace(full, screen, screen);
    trace.cleardevice();
    EXPECT_EQ(trace.getch(), 'a');
    trace.cleardevice();
    EXPECT_EQ(trace.getch(), 'b');
    trace.closegraph();
  }
  // Exactly one message, although two key reads and closegraph each came after a failed write
  // could have been seen. Both keys still arrived.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelk: cannot write the trace: No space left on device; the trace is incomplete\n");
}

}  // namespace
}  // namespace zelk
