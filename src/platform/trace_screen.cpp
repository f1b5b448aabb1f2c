// The trace decorator: forwards each call, then writes its line.
#include "platform/trace_screen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ordinary_file.h"
#include "platform/trace_format.h"

namespace zelk {

// Wraps a screen and a keyboard: a traced call runs on the wrapped object first, and its line goes
// into the stream's buffer afterwards, so a call that throws leaves no line. Write errors are not
// checked line by line but gathered at the flushes, which come before a key is read, at closegraph
// and on destruction. The new object owns the stream and closes it; the screen and keyboard are
// shared with their other holders.
std::shared_ptr<TraceScreen> TraceScreen::Open(const std::string& path,
                                               std::shared_ptr<Graphics> graphics,
                                               std::shared_ptr<Keyboard> keys,
                                               std::string* error) {
  // Opened without waiting, and only an ordinary file or a new one: a FIFO
  // would hold the start, and a device such as /dev/full takes nothing.
  std::FILE* out = OpenOutputStream(path, "w");
  if (!out) {
    if (error) *error = "cannot write the trace file " + path + ": " + OpenFailureText(errno);
    return nullptr;
  }
  auto trace = std::make_shared<TraceScreen>(out, std::move(graphics), std::move(keys));
  trace->path_ = path;
  return trace;
}

TraceScreen::TraceScreen(std::FILE* out, std::shared_ptr<Graphics> graphics,
                         std::shared_ptr<Keyboard> keys)
    : out_(out), graphics_(std::move(graphics)), keys_(std::move(keys)) {}

TraceScreen::~TraceScreen() {
  // Flushing first also checks the stream's error flag, which can no longer be read once fclose
  // has run.
  Flush();
  if (std::fclose(out_) != 0) Warn(errno);
}

void TraceScreen::Line(const std::string& line) {
  std::fputs(line.c_str(), out_);
  std::fputc('\n', out_);
}

void TraceScreen::Flush() {
  // The error flag stays set after a failed write, so a failure that Line ignored is still found
  // here even when this flush itself succeeds.
  if (std::fflush(out_) != 0 || std::ferror(out_)) Warn(errno);
}

void TraceScreen::Warn(int error) {
  if (warned_) return;
  warned_ = true;
  const std::string what = path_.empty() ? "the trace" : "the trace file " + path_;
  // An error of 0 names no cause, so EIO stands in for it.
  std::fprintf(stderr, "zelk: cannot write %s: %s; the trace is incomplete\n", what.c_str(),
               std::strerror(error ? error : EIO));
}

void TraceScreen::initgraph(int* driver, int* mode, const char* dir) {
  graphics_->initgraph(driver, mode, dir);
  // The values are read after the call, so the line shows what the wrapped screen left in them,
  // not what the caller passed.
  if (graphics_->graphresult() == kGrOk) Line(TraceInitgraph(*driver, *mode));
}

void TraceScreen::cleardevice() {
  graphics_->cleardevice();
  Line("cleardevice");
}

void TraceScreen::setlinestyle(int style, unsigned pattern, int thickness) {
  graphics_->setlinestyle(style, pattern, thickness);
  Line(TraceSetlinestyle(style, pattern, thickness));
}

void TraceScreen::rectangle(int left, int top, int right, int bottom) {
  graphics_->rectangle(left, top, right, bottom);
  Line(TraceRectangle(left, top, right, bottom));
}

void TraceScreen::outtextxy(int x, int y, const char* text) {
  graphics_->outtextxy(x, y, text);
  Line(TraceOuttextxy(x, y, text));
}

void TraceScreen::getimage(int left, int top, int right, int bottom, void* buf) {
  graphics_->getimage(left, top, right, bottom, buf);
  Line(TraceGetimage(left, top, right, bottom));
}

void TraceScreen::putimage(int x, int y, const void* buf, int op) {
  graphics_->putimage(x, y, buf, op);
  // The line leaves out op, so puts that differ only in op look alike in the trace.
  Line(TracePutimage(x, y, buf));
}

void TraceScreen::closegraph() {
  graphics_->closegraph();
  Line("closegraph");
  Flush();
}

int TraceScreen::getch() {
  Flush();
  int key = keys_->getch();
  // This line stays buffered until the next flush.
  Line(TraceGetch(key));
  return key;
}

}  // namespace zelk
