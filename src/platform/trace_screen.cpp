// The trace decorator: forwards each call, then writes its line.
#include "platform/trace_screen.h"

#include <cerrno>
#include <cstring>

#include "platform/trace_format.h"

namespace zelk {

std::shared_ptr<TraceScreen> TraceScreen::Open(const std::string& path,
                                               std::shared_ptr<Graphics> graphics,
                                               std::shared_ptr<Keyboard> keys,
                                               std::string* error) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) {
    if (error) *error = "cannot write the trace file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_shared<TraceScreen>(out, std::move(graphics), std::move(keys));
}

TraceScreen::TraceScreen(std::FILE* out, std::shared_ptr<Graphics> graphics,
                         std::shared_ptr<Keyboard> keys)
    : out_(out), graphics_(std::move(graphics)), keys_(std::move(keys)) {}

TraceScreen::~TraceScreen() { std::fclose(out_); }

void TraceScreen::Line(const std::string& line) {
  std::fputs(line.c_str(), out_);
  std::fputc('\n', out_);
}

void TraceScreen::initgraph(int* driver, int* mode, const char* dir) {
  graphics_->initgraph(driver, mode, dir);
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
  Line(TracePutimage(x, y, buf));
}

void TraceScreen::closegraph() {
  graphics_->closegraph();
  Line("closegraph");
  std::fflush(out_);
}

int TraceScreen::getch() {
  std::fflush(out_);
  int key = keys_->getch();
  Line(TraceGetch(key));
  return key;
}

}  // namespace zelk
