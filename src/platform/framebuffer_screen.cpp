// Graphics mode, drawing, console keys and snapshots for the screens over a framebuffer.
#include "platform/framebuffer_screen.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/console_keys.h"
#include "platform/png_image.h"

namespace zelk {

int ScreenHeightOf(int driver, int mode) {
  if (driver == kVgaDriver && mode == kVgaHiMode) return kVgaHeight;
  if (driver == kAtt400Driver && mode == kAtt400HiMode) return kAtt400Height;
  return 0;
}

void Snapshots::Next(const Framebuffer& fb) {
  if (!on()) return;
  char name[32];
  // The count is raised before it is used, so the first name is 0001.png. It is not reset when
  // graphics mode is entered again, so later pictures do not overwrite earlier ones.
  std::snprintf(name, sizeof name, "%04d.png", ++count_);
  Write(fb, name);
}

void Snapshots::Last(const Framebuffer& fb) {
  if (on()) Write(fb, "last.png");
}

void Snapshots::Write(const Framebuffer& fb, const std::string& name) {
  std::error_code ignored;  // a failure to make it shows when writing
  std::filesystem::create_directories(dir_, ignored);
  std::string error;
  // The write comes before the test of failed_, so each later snapshot is still attempted after a
  // failure and only the message is held back.
  if (!WritePng(dir_ + "/" + name, RenderScreen(fb), &error) && !failed_) {
    failed_ = true;
    std::fprintf(stderr, "zelk: cannot write a snapshot: %s\n", error.c_str());
  }
}

// The framebuffer has the VGA size from the start, so getmaxx, getmaxy and drawing have a valid
// screen even before initgraph.
FramebufferScreen::FramebufferScreen(std::string snapshot_dir, int console_fd)
    : fb_(kScreenWidth, kVgaHeight), snapshots_(std::move(snapshot_dir)), console_fd_(console_fd) {}

void FramebufferScreen::initgraph(int* driver, int* mode, const char* dir) {
  (void)dir;  // there are no driver files
  // Leaving the old mode first writes its last.png and closes its output before OpenScreen runs
  // again. A failure further down therefore leaves graphics off.
  if (graphics_on_) closegraph();
  // Work on copies: the caller's driver and mode change only on success, when a detected pair is
  // handed back.
  int d = *driver;
  int m = *mode;
  if (d == kDetect) {
    detectgraph(&d, &m);
    if (d < 0) {
      result_ = kGrNotDetected;
      return;
    }
  }
  int height = ScreenHeightOf(d, m);
  if (height == 0) {
    result_ = kGrInvalidMode;
    return;
  }
  open_error_.clear();
  if (!OpenScreen(kScreenWidth, height, &open_error_)) {
    result_ = kGrInitFailed;
    return;
  }
  // Replaced only once the output is open, so a failed start keeps the old picture and size. The
  // new pixels are all 0, the background colour, which clears the screen.
  fb_ = Framebuffer(kScreenWidth, height);
  thickness_ = 1;
  graphics_on_ = true;
  result_ = kGrOk;
  *driver = d;
  *mode = m;
}

std::string FramebufferScreen::grapherrormsg(int code) {
  switch (code) {
    case kGrOk:
      return "No error";
    case kGrNotDetected:
      return "Graphics hardware not detected";
    case kGrInvalidMode:
      return "Invalid graphics mode for selected driver";
    case kGrInitFailed:
      // The reason comes from the latest OpenScreen attempt, not from the code passed in.
      return open_error_.empty() ? "Cannot open the window" : "Cannot open the window: " + open_error_;
    default:
      return "Graphics error " + std::to_string(code);
  }
}

void FramebufferScreen::cleardevice() { fb_.Clear(kBackgroundColor); }

void FramebufferScreen::setlinestyle(int style, unsigned pattern, int thickness) {
  (void)style, (void)pattern;
  thickness_ = thickness;
}

void FramebufferScreen::rectangle(int left, int top, int right, int bottom) {
  fb_.Rectangle(left, top, right, bottom, thickness_, kDrawColor);
}

void FramebufferScreen::outtextxy(int x, int y, const char* text) {
  fb_.Text(x, y, text, kDrawColor);
}

void FramebufferScreen::putpixel(int x, int y, int color) {
  // Masking keeps the value within the 16 palette entries: 17 becomes 1.
  fb_.SetPixel(x, y, static_cast<uint8_t>(color & 0x0F));
}

unsigned FramebufferScreen::imagesize(int left, int top, int right, int bottom) {
  return fb_.ImageSize(left, top, right, bottom);
}

void FramebufferScreen::getimage(int left, int top, int right, int bottom, void* buf) {
  fb_.GetImage(left, top, right, bottom, buf);
}

void FramebufferScreen::putimage(int x, int y, const void* buf, int op) {
  (void)op;
  fb_.PutImage(x, y, buf);
}

void FramebufferScreen::closegraph() {
  if (!graphics_on_) return;
  // The picture is saved before the screen is closed; the flag checked above makes a second call
  // do nothing.
  snapshots_.Last(fb_);
  CloseScreen();
  graphics_on_ = false;
}

int FramebufferScreen::getch() {
  if (!graphics_on_) return ReadConsoleKey(console_fd_);
  // Saved before the wait, so the picture shows what the user is answering. An extended key takes
  // two calls and so leaves two snapshots.
  snapshots_.Next(fb_);
  return ScreenKey();
}

}  // namespace zelk
