// A screen for tests: draws into a framebuffer, records every call, plays scripted keys.
#pragma once

#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/graphics.h"

namespace zelk {

class RecordingScreen : public Graphics, public Keyboard {
 public:
  // driver < 0 makes detectgraph find no display.
  explicit RecordingScreen(int driver = kVgaDriver, int mode = kVgaHiMode);

  // Keys to hand out, one byte per getch. When they run out, getch returns
  // kNoKey before graphics mode and throws WindowClosed in it.
  void SetKeys(const std::string& bytes);
  void AddKeys(const std::string& bytes) { keys_ += bytes; }
  std::size_t KeysLeft() const { return keys_.size() - next_key_; }

  // Every call in the trace's form (putpixel excepted), in order.
  const std::vector<std::string>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // The putpixel calls as "x y colour".
  const std::vector<std::string>& pixels() const { return pixel_calls_; }
  const Framebuffer& fb() const { return fb_; }
  bool graphics_on() const { return graphics_on_; }

  void detectgraph(int* driver, int* mode) override;
  void initgraph(int* driver, int* mode, const char* dir) override;
  int graphresult() override { return result_; }
  std::string grapherrormsg(int code) override;
  int getmaxx() override { return fb_.width() - 1; }
  int getmaxy() override { return fb_.height() - 1; }
  void cleardevice() override;
  void setlinestyle(int style, unsigned pattern, int thickness) override;
  void rectangle(int left, int top, int right, int bottom) override;
  void outtextxy(int x, int y, const char* text) override;
  void putpixel(int x, int y, int color) override;
  unsigned imagesize(int left, int top, int right, int bottom) override;
  void getimage(int left, int top, int right, int bottom, void* buf) override;
  void putimage(int x, int y, const void* buf, int op) override;
  void closegraph() override;
  int getch() override;

  // Makes the next initgraph fail with this negative code.
  void FailInit(int code) { fail_code_ = code; }

 private:
  int driver_;
  int mode_;
  int result_ = kGrOk;
  int fail_code_ = 0;
  int thickness_ = 1;
  bool graphics_on_ = false;
  Framebuffer fb_;
  std::string keys_;
  std::size_t next_key_ = 0;
  std::vector<std::string> calls_;
  std::vector<std::string> pixel_calls_;
};

}  // namespace zelk
