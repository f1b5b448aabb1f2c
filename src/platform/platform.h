// Chooses the screen and key source from the environment.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics.h"

namespace zelk {

struct PlatformOptions {
  std::string screen;        // ZELK_SCREEN: "headless"; anything else is the window
  std::string trace_file;    // ZELK_TRACE: empty for no trace
  std::string snapshot_dir;  // ZELK_SNAPSHOT_DIR: empty for no snapshots (either screen)
};

// The screen and keys the program runs on. keys reads the console until
// graphics mode starts, then the screen's own keys.
struct Platform {
  std::shared_ptr<Graphics> graphics;
  std::shared_ptr<Keyboard> keys;
};

// Builds the platform; defined in the window library, which knows every
// screen. A trace file that cannot be written is reported on standard error
// and the program runs without it.
Platform MakePlatform(const PlatformOptions& options);

}  // namespace zelk
