// What the headless and the window screen share: drawing, graphics mode, console keys, snapshots.
#pragma once

#include <string>

#include "platform/framebuffer.h"
#include "platform/graphics.h"

namespace zelk {

constexpr int kScreenWidth = 640;
constexpr int kVgaHeight = 480;
constexpr int kAtt400Height = 400;

// The screen height of a driver and mode pair, or 0 when there is no such
// screen. kDetect is not a screen: detect first.
int ScreenHeightOf(int driver, int mode);

// Writes snapshots of the screen: DIR/0001.png, DIR/0002.png, ... and
// DIR/last.png. An empty directory turns them off. The directory is made
// when the first snapshot is written; the first failure is reported once
// on standard error and the program goes on.
class Snapshots {
 public:
  explicit Snapshots(std::string dir) : dir_(std::move(dir)) {}
  bool on() const { return !dir_.empty(); }
  void Next(const Framebuffer& fb);
  void Last(const Framebuffer& fb);

 private:
  void Write(const Framebuffer& fb, const std::string& name);
  std::string dir_;
  int count_ = 0;
  bool failed_ = false;
};

// A screen over a framebuffer. Before graphics mode (and after it) getch
// reads the console on console_fd; in graphics mode it writes a snapshot
// and hands over to the screen's own keys.
class FramebufferScreen : public Graphics, public Keyboard {
 public:
  FramebufferScreen(std::string snapshot_dir, int console_fd);

  // kDetect detects first; the detected pair, or driver 8 with mode 5,
  // gives the screen; other pairs fail with kGrInvalidMode.
  void initgraph(int* driver, int* mode, const char* dir) override;
  int graphresult() override { return result_; }
  std::string grapherrormsg(int code) override;
  int getmaxx() override { return fb_.width() - 1; }
  int getmaxy() override { return fb_.height() - 1; }
  void cleardevice() override;
  // Lines are always solid; style and pattern are accepted and not used.
  void setlinestyle(int style, unsigned pattern, int thickness) override;
  void rectangle(int left, int top, int right, int bottom) override;
  void outtextxy(int x, int y, const char* text) override;
  // Only the colour's low four bits count.
  void putpixel(int x, int y, int color) override;
  unsigned imagesize(int left, int top, int right, int bottom) override;
  void getimage(int left, int top, int right, int bottom, void* buf) override;
  // Every op copies.
  void putimage(int x, int y, const void* buf, int op) override;
  // Writes last.png, closes the screen; nothing when graphics is off.
  void closegraph() override;
  int getch() override;

  const Framebuffer& fb() const { return fb_; }
  bool graphics_on() const { return graphics_on_; }

 protected:
  // Opens the screen's output for a width x height framebuffer; on failure
  // says why.
  virtual bool OpenScreen(int width, int height, std::string* why) = 0;
  virtual void CloseScreen() = 0;
  // One key byte in graphics mode; throws WindowClosed when there will be
  // no more.
  virtual int ScreenKey() = 0;

 private:
  Framebuffer fb_;
  Snapshots snapshots_;
  int console_fd_;
  int result_ = kGrOk;
  std::string open_error_;
  int thickness_ = 1;
  bool graphics_on_ = false;
};

}  // namespace zelk
