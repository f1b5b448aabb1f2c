// The recording screen used by the tests.
#include "platform/recording_screen.h"

#include "platform/trace_format.h"

namespace zelk {

RecordingScreen::RecordingScreen(int driver, int mode)
    : driver_(driver),
      mode_(mode),
      fb_(640, driver == kAtt400Driver && mode == kAtt400HiMode ? 400 : 480) {}

// Replaces the script and starts it over, whereas AddKeys appends and keeps the reading position.
void RecordingScreen::SetKeys(const std::string& bytes) {
  keys_ = bytes;
  next_key_ = 0;
}

void RecordingScreen::detectgraph(int* driver, int* mode) {
  *driver = driver_ < 0 ? kGrNotDetected : driver_;
  *mode = driver_ < 0 ? 0 : mode_;
}

void RecordingScreen::initgraph(int* driver, int* mode, const char* dir) {
  (void)dir;
  // A failed start leaves the framebuffer, graphics_on_ and the recorded calls alone; graphresult
  // then returns the code.
  if (fail_code_ < 0) {
    result_ = fail_code_;
    return;
  }
  result_ = kGrOk;
  // The height follows the arguments, not the driver and mode given to the constructor, so getmaxy
  // becomes 399 or 479 here.
  int height = (*driver == kAtt400Driver && *mode == kAtt400HiMode) ? 400 : 480;
  fb_ = Framebuffer(640, height);
  graphics_on_ = true;
  calls_.push_back(TraceInitgraph(*driver, *mode));
}

std::string RecordingScreen::grapherrormsg(int code) {
  return "recording screen error " + std::to_string(code);
}

void RecordingScreen::cleardevice() {
  fb_.Clear(kBackgroundColor);
  calls_.push_back("cleardevice");
}

void RecordingScreen::setlinestyle(int style, unsigned pattern, int thickness) {
  // Kept for later rectangles; style and pattern go only into the trace.
  thickness_ = thickness;
  calls_.push_back(TraceSetlinestyle(style, pattern, thickness));
}

void RecordingScreen::rectangle(int left, int top, int right, int bottom) {
  fb_.Rectangle(left, top, right, bottom, thickness_, kDrawColor);
  calls_.push_back(TraceRectangle(left, top, right, bottom));
}

void RecordingScreen::outtextxy(int x, int y, const char* text) {
  fb_.Text(x, y, text, kDrawColor);
  calls_.push_back(TraceOuttextxy(x, y, text));
}

void RecordingScreen::putpixel(int x, int y, int color) {
  // The drawn colour is cut to a byte but the record keeps the full number: 257 reaches SetPixel
  // as 1 and is listed as 257.
  fb_.SetPixel(x, y, static_cast<uint8_t>(color));
  pixel_calls_.push_back(std::to_string(x) + " " + std::to_string(y) + " " +
                         std::to_string(color));
}

unsigned RecordingScreen::imagesize(int left, int top, int right, int bottom) {
  return fb_.ImageSize(left, top, right, bottom);
}

void RecordingScreen::getimage(int left, int top, int right, int bottom, void* buf) {
  fb_.GetImage(left, top, right, bottom, buf);
  calls_.push_back(TraceGetimage(left, top, right, bottom));
}

void RecordingScreen::putimage(int x, int y, const void* buf, int op) {
  (void)op;
  fb_.PutImage(x, y, buf);
  calls_.push_back(TracePutimage(x, y, buf));
}

void RecordingScreen::closegraph() {
  // From here a getch without keys returns kNoKey again instead of throwing. The framebuffer
  // stays, so the last picture can still be examined.
  graphics_on_ = false;
  calls_.push_back("closegraph");
}

int RecordingScreen::getch() {
  if (next_key_ >= keys_.size()) {
    // Thrown before anything is recorded, so a closed window leaves no getch entry in calls_.
    if (graphics_on_) throw WindowClosed{};
    calls_.push_back(TraceGetch(kNoKey));
    return kNoKey;
  }
  // Going through unsigned char keeps bytes from 0x80 up positive: 0xA4 comes out as 164, not as a
  // negative number that could pass for a special code.
  int key = static_cast<unsigned char>(keys_[next_key_++]);
  calls_.push_back(TraceGetch(key));
  return key;
}

}  // namespace zelk
