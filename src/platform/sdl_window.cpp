// The SDL2 window screen: detection, the scaled window, repainting and the key bytes.
#include "platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/euc_text.h"
#include "platform/palette.h"

namespace zelk {

namespace {

constexpr const char* kTitle = "ZELK";

// The byte that follows 0 for an extended key, or 0 for none.
constexpr uint8_t kScanF1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanPgDn = 0x51;
constexpr uint8_t kScanIns = 0x52;
constexpr uint8_t kScanDel = 0x53;

uint8_t ExtendedScan(SDL_Keycode sym, bool num_lock) {
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<uint8_t>(kScanF1 + (sym - SDLK_F1));
  switch (sym) {
    case SDLK_UP: return kScanUp;
    case SDLK_DOWN: return kScanDown;
    case SDLK_LEFT: return kScanLeft;
    case SDLK_RIGHT: return kScanRight;
    case SDLK_HOME: return kScanHome;
    case SDLK_END: return kScanEnd;
    case SDLK_PAGEUP: return kScanPgUp;
    case SDLK_PAGEDOWN: return kScanPgDn;
    case SDLK_INSERT: return kScanIns;
    case SDLK_DELETE: return kScanDel;
    default: break;
  }
  if (num_lock) return 0;  // the keypad then types digits, as text
  switch (sym) {
    case SDLK_KP_8: return kScanUp;
    case SDLK_KP_2: return kScanDown;
    case SDLK_KP_4: return kScanLeft;
    case SDLK_KP_6: return kScanRight;
    case SDLK_KP_7: return kScanHome;
    case SDLK_KP_1: return kScanEnd;
    case SDLK_KP_9: return kScanPgUp;
    case SDLK_KP_3: return kScanPgDn;
    case SDLK_KP_0: return kScanIns;
    case SDLK_KP_PERIOD: return kScanDel;
    default: return 0;
  }
}

// Keys whose code is a control character; SDL sends no text for them.
int ControlCode(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_ESCAPE: return 27;
    case SDLK_TAB: return 9;
    default: return -1;
  }
}

// SDL's reason for the last failure; some failures leave none.
std::string SdlReason(const char* otherwise) {
  const char* reason = SDL_GetError();
  return reason && *reason ? reason : otherwise;
}

bool RealVideoDriver(const char* name) {
  return name && SDL_strcasecmp(name, "offscreen") != 0 && SDL_strcasecmp(name, "dummy") != 0;
}

}  // namespace

WindowScreen::WindowScreen(std::string snapshot_dir)
    : FramebufferScreen(std::move(snapshot_dir), 0) {}

WindowScreen::~WindowScreen() {
  CloseScreen();
  if (video_ == Video::kReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

bool WindowScreen::VideoReady() {
  if (video_ != Video::kUntried) return video_ == Video::kReady;
  video_ = Video::kNone;
  // Signals keep their usual effect; SDL would turn them into a quit event
  // that nobody reads while the program works.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    video_error_ = SdlReason("no display");
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!RealVideoDriver(driver) || SDL_GetNumVideoDisplays() < 1) {
    video_error_ = std::string("no display (video driver ") + (driver ? driver : "none") + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  video_ = Video::kReady;
  return true;
}

void WindowScreen::detectgraph(int* driver, int* mode) {
  if (VideoReady()) {
    *driver = kVgaDriver;
    *mode = kVgaHiMode;
  } else {
    *driver = kGrNotDetected;
    *mode = 0;
  }
}

bool WindowScreen::OpenScreen(int width, int height, std::string* why) {
  CloseScreen();
  if (!VideoReady()) {
    *why = video_error_;
    return false;
  }
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::max(1, std::min(usable.w / width, usable.h / height));

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_ClearError();
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                             height * scale, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    *why = SdlReason("SDL made no window");
    return false;
  }
  SDL_SetWindowMinimumSize(window_, width, height);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *why = SdlReason("SDL found no way to draw in the window");
    CloseScreen();
    return false;
  }
  // Whole-number scaling, letterboxed in black when the window's shape
  // differs from the screen's.
  SDL_RenderSetLogicalSize(renderer_, width, height);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  argb_.assign(static_cast<size_t>(width) * height, 0);
  if (!MakeTexture(why)) {
    CloseScreen();
    return false;
  }
  pending_.clear();
  SDL_StartTextInput();
  return true;
}

bool WindowScreen::MakeTexture(std::string* why) {
  if (texture_) SDL_DestroyTexture(texture_);
  int w = 0, h = 0;
  SDL_RenderGetLogicalSize(renderer_, &w, &h);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!texture_ && why) *why = SdlReason("SDL made no texture for the screen");
  return texture_ != nullptr;
}

void WindowScreen::CloseScreen() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void WindowScreen::Present() {
  if (!renderer_ || !texture_) return;
  const Framebuffer& screen = fb();
  if (argb_.size() != screen.pixels().size()) return;
  for (size_t i = 0; i < argb_.size(); ++i) {
    Rgb c = PaletteColor(screen.pixels()[i]);
    argb_[i] = 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  }
  SDL_UpdateTexture(texture_, nullptr, argb_.data(), screen.width() * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void WindowScreen::KeyDown(const SDL_Keysym& key) {
  SDL_Keycode sym = key.sym;
  bool ctrl = (key.mod & KMOD_CTRL) != 0;
  if (ctrl && sym >= SDLK_a && sym <= SDLK_z) {
    pending_.push_back(static_cast<uint8_t>(sym - SDLK_a + 1));
    return;
  }
  int code = ControlCode(sym);
  if (code >= 0) {
    pending_.push_back(static_cast<uint8_t>(code));
    return;
  }
  uint8_t scan = ExtendedScan(sym, (key.mod & KMOD_NUM) != 0);
  if (scan) {
    pending_.push_back(0);
    pending_.push_back(scan);
  }
  // Every other key arrives as text, or is not a key of this program.
}

void WindowScreen::Text(const char* utf8) {
  for (char c : Utf8ToEuc(utf8)) pending_.push_back(static_cast<uint8_t>(c));
}

int WindowScreen::ScreenKey() {
  if (pending_.empty()) Present();
  while (pending_.empty()) {
    SDL_Event event;
    if (!SDL_WaitEvent(&event)) throw WindowClosed{};  // the event queue is gone
    switch (event.type) {
      case SDL_QUIT:
        throw WindowClosed{};
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            throw WindowClosed{};
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
            Present();
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:  // textures are lost with the device
        MakeTexture(nullptr);
        Present();
        break;
      case SDL_RENDER_TARGETS_RESET:
        Present();
        break;
      case SDL_KEYDOWN:
        KeyDown(event.key.keysym);
        break;
      case SDL_TEXTINPUT:
        Text(event.text.text);
        break;
      default:
        break;
    }
  }
  uint8_t key = pending_.front();
  pending_.pop_front();
  return key;
}

}  // namespace zelk
