// The headless screen: a framebuffer, standard input for keys.
#include "platform/headless_screen.h"

#include "platform/console_keys.h"

namespace zelk {

void HeadlessScreen::detectgraph(int* driver, int* mode) {
  *driver = kVgaDriver;
  *mode = kVgaHiMode;
}

bool HeadlessScreen::OpenScreen(int width, int height, std::string* why) {
  (void)width, (void)height, (void)why;
  return true;
}

int HeadlessScreen::ScreenKey() {
  int key = ReadConsoleKey(key_fd_);
  if (key == kNoKey) throw WindowClosed{};
  return key;
}

}  // namespace zelk
