// Chooses the screen from the options: headless or the window, with the trace around either.
#include <cstdio>

#include "platform/headless_screen.h"
#include "platform/platform.h"
#include "platform/sdl_window.h"
#include "platform/trace_screen.h"

namespace zelk {

Platform MakePlatform(const PlatformOptions& options) {
  Platform platform;
  if (options.screen == "headless") {
    auto screen = std::make_shared<HeadlessScreen>(options.snapshot_dir);
    platform = Platform{screen, screen};
  } else {
    // "window", empty, or a value this program does not know.
    auto screen = std::make_shared<WindowScreen>(options.snapshot_dir);
    platform = Platform{screen, screen};
  }
  if (!options.trace_file.empty()) {
    std::string error;
    auto trace = TraceScreen::Open(options.trace_file, platform.graphics, platform.keys, &error);
    if (trace)
      platform = Platform{trace, trace};
    else
      std::fprintf(stderr, "zelk: %s; running without the trace\n", error.c_str());
  }
  return platform;
}

}  // namespace zelk
