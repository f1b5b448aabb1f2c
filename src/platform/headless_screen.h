// The screen without a window: keys from standard input, pictures as PNG snapshots.
#pragma once

#include <string>

#include "platform/framebuffer_screen.h"

namespace zelk {

// detectgraph always finds the 640 x 480 screen. Every key, in both phases,
// is one byte read from key_fd; when it ends in graphics mode, getch throws
// WindowClosed.
class HeadlessScreen : public FramebufferScreen {
 public:
  explicit HeadlessScreen(std::string snapshot_dir = {}, int key_fd = 0)
      : FramebufferScreen(std::move(snapshot_dir), key_fd), key_fd_(key_fd) {}

  void detectgraph(int* driver, int* mode) override;

 protected:
  bool OpenScreen(int width, int height, std::string* why) override;
  void CloseScreen() override {}
  int ScreenKey() override;

 private:
  int key_fd_;
};

}  // namespace zelk
