// The window screen: the framebuffer shown in an SDL2 window, keys from the window.
//
// Implements, over FramebufferScreen:
//  - detectgraph: loads SDL2 (libSDL2-2.0.so.0) on first use, and finds a
//    display only when SDL opens a real video device (its "offscreen" and
//    "dummy" drivers do not count); a library that cannot be loaded, or
//    lacks a function, is no display, its reason told on standard error;
//  - initgraph: a resizable window titled "ZELK" that opens at the screen
//    times the largest whole factor that fits the desktop, or, when that
//    would leave it under two thirds of the desktop's height, at the
//    largest size of the screen's shape that fits; at every size the
//    screen fills the window, its aspect kept, through ScaleSharp; a failure to make the window is kGrInitFailed with SDL's
//    reason in grapherrormsg;
//  - getch in graphics mode: repaints and waits for window events; typed
//    text as EUC-JP bytes, the editing keys as their control codes,
//    function and cursor keys as 0 and a scan code; closing the window
//    throws WindowClosed.
// Only sdl_window.cpp sees SDL.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/framebuffer_screen.h"
#include "platform/sharp_scale.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Keysym;

namespace zelk {

struct SdlApi;

class WindowScreen : public FramebufferScreen {
 public:
  explicit WindowScreen(std::string snapshot_dir = {});
  ~WindowScreen() override;
  WindowScreen(const WindowScreen&) = delete;
  WindowScreen& operator=(const WindowScreen&) = delete;

  void detectgraph(int* driver, int* mode) override;

 protected:
  bool OpenScreen(int width, int height, std::string* why) override;
  void CloseScreen() override;
  int ScreenKey() override;

 private:
  enum class Video { kUntried, kReady, kNone };
  bool VideoReady();
  bool MakeTexture(std::string* why);  // for the window's present size
  bool SizeChanged();
  void Present();
  void KeyDown(const SDL_Keysym& key);
  void Text(const char* utf8);

  Video video_ = Video::kUntried;
  std::string video_error_;
  const SdlApi* sdl_ = nullptr;  // set once SDL is loaded
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;  // the screen's size
  PictureRect picture_;         // where the scaled screen goes in the window
  std::vector<uint32_t> argb_;  // the screen's pixels
  std::vector<uint32_t> scaled_;  // the same, scaled to picture_
  std::deque<uint8_t> pending_;  // bytes of keys already read from the window
};

}  // namespace zelk
