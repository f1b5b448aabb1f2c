// A screen decorator that writes every call to a trace file, one line each.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/graphics.h"

namespace zelk {

// Passes every call on to the screen and keys it wraps, and writes one
// trace_format.h line per call, in call order: initgraph (only after a
// successful initialisation), cleardevice, setlinestyle, rectangle,
// outtextxy, getimage, putimage, closegraph and getch with the byte it
// returned (also kNoKey, before graphics mode). The file is flushed before
// every key read, so a reader sees every call made before the program
// waits. putpixel and the queries are not written. The first write that
// fails (a full disk) is reported once on standard error; the program goes on.
class TraceScreen : public Graphics, public Keyboard {
 public:
  // Opens path for writing, without waiting, when it is an ordinary file or
  // a new one; nullptr otherwise (a FIFO, a device), error then says why.
  static std::shared_ptr<TraceScreen> Open(const std::string& path,
                                           std::shared_ptr<Graphics> graphics,
                                           std::shared_ptr<Keyboard> keys, std::string* error);
  TraceScreen(std::FILE* out, std::shared_ptr<Graphics> graphics, std::shared_ptr<Keyboard> keys);
  ~TraceScreen() override;
  TraceScreen(const TraceScreen&) = delete;
  TraceScreen& operator=(const TraceScreen&) = delete;

  void detectgraph(int* driver, int* mode) override { graphics_->detectgraph(driver, mode); }
  void initgraph(int* driver, int* mode, const char* dir) override;
  int graphresult() override { return graphics_->graphresult(); }
  std::string grapherrormsg(int code) override { return graphics_->grapherrormsg(code); }
  int getmaxx() override { return graphics_->getmaxx(); }
  int getmaxy() override { return graphics_->getmaxy(); }
  void cleardevice() override;
  void setlinestyle(int style, unsigned pattern, int thickness) override;
  void rectangle(int left, int top, int right, int bottom) override;
  void outtextxy(int x, int y, const char* text) override;
  void putpixel(int x, int y, int color) override { graphics_->putpixel(x, y, color); }
  unsigned imagesize(int left, int top, int right, int bottom) override {
    return graphics_->imagesize(left, top, right, bottom);
  }
  void getimage(int left, int top, int right, int bottom, void* buf) override;
  void putimage(int x, int y, const void* buf, int op) override;
  void closegraph() override;
  int getch() override;

 private:
  void Line(const std::string& line);
  void Flush();
  void Warn(int error);

  std::FILE* out_;
  std::string path_;
  bool warned_ = false;
  std::shared_ptr<Graphics> graphics_;
  std::shared_ptr<Keyboard> keys_;
};

}  // namespace zelk
