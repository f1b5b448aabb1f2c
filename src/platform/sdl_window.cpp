// The SDL2 window screen: loading SDL, detection, the scaled window, repainting and the key bytes.
//
// SDL2 is not linked: the library and every function below are looked up
// when the screen is first asked for a display, so that a start which never
// opens the window (the headless screen, an early error) does not pay for
// loading SDL and the many libraries it pulls in. The header is only used
// for the types and constants, and for the exact type of each function.
#include "platform/sdl_window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/key_codes.h"
#include "platform/palette.h"
#include "platform/sharp_scale.h"
#include "query/euc_utf8.h"

namespace zelk {

// The SDL functions this screen calls, without their "SDL_" prefix.
#define ZELK_SDL_FUNCTIONS(X)                                                                  \
  X(GetError) X(ClearError) X(SetHint) X(strcasecmp) X(InitSubSystem) X(QuitSubSystem) X(Quit) \
  X(GetCurrentVideoDriver) X(GetNumVideoDisplays) X(GetDisplayUsableBounds) X(CreateWindow)    \
  X(SetWindowMinimumSize) X(DestroyWindow) X(CreateRenderer) X(DestroyRenderer)                \
  X(GetRendererOutputSize) X(CreateTexture)                                                    \
  X(DestroyTexture) X(UpdateTexture) X(SetRenderDrawColor) X(RenderClear) X(RenderCopy)        \
  X(RenderPresent) X(StartTextInput) X(StopTextInput) X(WaitEvent) X(GetVersion)             \
  X(GetNumVideoDrivers) X(GetVideoDriver)

// SDL's functions as found in the loaded library, each typed as SDL's
// header declares it; all of them are set once the library is loaded.
struct SdlApi {
#define ZELK_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  ZELK_SDL_FUNCTIONS(ZELK_SDL_POINTER)
#undef ZELK_SDL_POINTER
};

namespace {

constexpr const char* kTitle = "ZELK";

// The byte that follows 0 for an extended key, or 0 for none (Up, Down,
// PgUp and PgDn are in key_codes.h, since the prompts act on them).
constexpr uint8_t kScanF1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanEnd = 0x4F;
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

constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

struct LoadedSdl {
  SdlApi api;
  std::string error;  // why it could not be loaded; empty once loaded
};

LoadedSdl Load() {
  LoadedSdl sdl;
  void* library = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    sdl.error = std::string("cannot load SDL2: ") + (why ? why : kSdlLibrary);
    return sdl;
  }
  // POSIX lets a symbol's address stand for the function.
#define ZELK_SDL_FIND(name)                                                                \
  sdl.api.name = reinterpret_cast<decltype(sdl.api.name)>(dlsym(library, "SDL_" #name)); \
  if (!sdl.api.name) {                                                                     \
    sdl.error = std::string("cannot load SDL2: ") + kSdlLibrary + " has no SDL_" #name;    \
    dlclose(library);                                                                      \
    return sdl;                                                                            \
  }
  ZELK_SDL_FUNCTIONS(ZELK_SDL_FIND)
#undef ZELK_SDL_FIND
  // The library stays loaded to the end of the process: SDL may leave
  // handlers and threads of its own behind even after SDL_Quit.
  return sdl;
}

// SDL's functions, loaded on the first call; null, with the reason in
// *why, when the library or one of its functions cannot be found. The
// reason is also told once on standard error, as nothing else would say
// why the window screen finds no display.
const SdlApi* LoadSdl(std::string* why) {
  static const LoadedSdl sdl = [] {
    LoadedSdl loaded = Load();
    if (!loaded.error.empty()) std::fprintf(stderr, "zelk: %s\n", loaded.error.c_str());
    return loaded;
  }();
  if (!sdl.error.empty()) {
    *why = sdl.error;
    return nullptr;
  }
  return &sdl.api;
}

// SDL's reason for the last failure; some failures leave none.
std::string SdlReason(const SdlApi& sdl, const char* otherwise) {
  const char* reason = sdl.GetError();
  return reason && *reason ? reason : otherwise;
}

bool RealVideoDriver(const SdlApi& sdl, const char* name) {
  return name && sdl.strcasecmp(name, "offscreen") != 0 && sdl.strcasecmp(name, "dummy") != 0;
}

// Whether a Wayland client can name no display socket here: no socket
// handed down, no absolute socket path, and no absolute XDG_RUNTIME_DIR.
// Wayland's client library then prints its own "XDG_RUNTIME_DIR is invalid
// or not set" line on standard error when SDL tries it, before any message
// of ours, although nothing is wrong but the missing display.
bool WaylandUnreachable() {
  if (std::getenv("WAYLAND_SOCKET")) return false;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display && display[0] == '/') return false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return !runtime || runtime[0] != '/';
}

// Where Wayland cannot be reached and the user has chosen no driver, SDL is
// offered its other real drivers, in its own order. A list of drivers is
// understood from SDL 2.0.22 on; an older SDL tries them all as before.
void LeaveOutUnreachableWayland(const SdlApi& sdl) {
  if (std::getenv("SDL_VIDEODRIVER") || !WaylandUnreachable()) return;
  SDL_version version{};
  sdl.GetVersion(&version);
  if (SDL_VERSIONNUM(version.major, version.minor, version.patch) < SDL_VERSIONNUM(2, 0, 22)) return;
  std::string drivers;
  for (int i = 0; i < sdl.GetNumVideoDrivers(); ++i) {
    const char* name = sdl.GetVideoDriver(i);
    if (!RealVideoDriver(sdl, name) || sdl.strcasecmp(name, "wayland") == 0) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  if (!drivers.empty()) sdl.SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace

WindowScreen::WindowScreen(std::string snapshot_dir)
    : FramebufferScreen(std::move(snapshot_dir), 0) {}

WindowScreen::~WindowScreen() {
  if (!sdl_) return;  // SDL was never loaded
  CloseScreen();
  if (video_ == Video::kReady) sdl_->QuitSubSystem(SDL_INIT_VIDEO);
  sdl_->Quit();
}

bool WindowScreen::VideoReady() {
  if (video_ != Video::kUntried) return video_ == Video::kReady;
  video_ = Video::kNone;
  sdl_ = LoadSdl(&video_error_);
  if (!sdl_) return false;
  // Signals keep their usual effect; SDL would turn them into a quit event
  // that nobody reads while the program works.
  sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  LeaveOutUnreachableWayland(*sdl_);
  if (sdl_->InitSubSystem(SDL_INIT_VIDEO) != 0) {
    video_error_ = SdlReason(*sdl_, "no display");
    return false;
  }
  const char* driver = sdl_->GetCurrentVideoDriver();
  if (!RealVideoDriver(*sdl_, driver) || sdl_->GetNumVideoDisplays() < 1) {
    video_error_ = std::string("no display (video driver ") + (driver ? driver : "none") + ")";
    sdl_->QuitSubSystem(SDL_INIT_VIDEO);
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
  PictureRect size{0, 0, width, height};
  SDL_Rect usable;
  if (sdl_->GetDisplayUsableBounds(0, &usable) == 0)
    size = OpeningSize(width, height, usable.w, usable.h);

  // The picture is scaled here, to the window's size; the texture is only
  // copied, pixel for pixel.
  sdl_->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  sdl_->ClearError();
  window_ = sdl_->CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                               size.h, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    *why = SdlReason(*sdl_, "SDL made no window");
    return false;
  }
  sdl_->SetWindowMinimumSize(window_, width, height);
  renderer_ = sdl_->CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = sdl_->CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *why = SdlReason(*sdl_, "SDL found no way to draw in the window");
    CloseScreen();
    return false;
  }
  width_ = width;
  height_ = height;
  argb_.assign(static_cast<size_t>(width) * height, 0);
  if (!MakeTexture(why)) {
    CloseScreen();
    return false;
  }
  pending_.clear();
  sdl_->StartTextInput();
  return true;
}

bool WindowScreen::MakeTexture(std::string* why) {
  if (texture_) sdl_->DestroyTexture(texture_);
  int out_w = width_, out_h = height_;
  if (sdl_->GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) {
    out_w = width_;
    out_h = height_;
  }
  picture_ = FitPicture(width_, height_, out_w, out_h);
  texture_ = sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 picture_.w, picture_.h);
  if (!texture_ && why) *why = SdlReason(*sdl_, "SDL made no texture for the screen");
  scaled_.assign(static_cast<size_t>(picture_.w) * picture_.h, 0);
  return texture_ != nullptr;
}

bool WindowScreen::SizeChanged() {
  int out_w = 0, out_h = 0;
  if (sdl_->GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return false;
  const PictureRect fit = FitPicture(width_, height_, out_w, out_h);
  return fit.w != picture_.w || fit.h != picture_.h || fit.x != picture_.x || fit.y != picture_.y;
}

void WindowScreen::CloseScreen() {
  if (texture_) sdl_->DestroyTexture(texture_);
  if (renderer_) sdl_->DestroyRenderer(renderer_);
  if (window_) {
    sdl_->StopTextInput();
    sdl_->DestroyWindow(window_);
  }
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

// The screen fills the window, its aspect kept, centred on black: at the
// whole-number scale the window opens with, every pixel a square block;
// at any other size, through the sharp filter.
void WindowScreen::Present() {
  if (!renderer_) return;
  if ((!texture_ || SizeChanged()) && !MakeTexture(nullptr)) return;
  const Framebuffer& screen = fb();
  if (argb_.size() != screen.pixels().size()) return;
  for (size_t i = 0; i < argb_.size(); ++i) {
    Rgb c = PaletteColor(screen.pixels()[i]);
    argb_[i] = 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  }
  ScaleSharp(argb_.data(), width_, height_, scaled_.data(), picture_.w, picture_.h);
  sdl_->UpdateTexture(texture_, nullptr, scaled_.data(), picture_.w * 4);
  sdl_->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl_->RenderClear(renderer_);
  const SDL_Rect to{picture_.x, picture_.y, picture_.w, picture_.h};
  sdl_->RenderCopy(renderer_, texture_, nullptr, &to);
  sdl_->RenderPresent(renderer_);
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

// The input method may send anything (an emoji, half-width kana): what the
// viewer cannot take as a key of its search line is dropped.
void WindowScreen::Text(const char* utf8) {
  for (char c : Utf8ToEucDropping(utf8, EucForms::kJisX0208)) pending_.push_back(static_cast<uint8_t>(c));
}

int WindowScreen::ScreenKey() {
  if (pending_.empty()) Present();
  while (pending_.empty()) {
    SDL_Event event;
    if (!sdl_->WaitEvent(&event)) throw WindowClosed{};  // the event queue is gone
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
