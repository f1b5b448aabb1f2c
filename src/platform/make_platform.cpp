// Chooses the platform from the options (placeholder: the recording screen).
#include "platform/platform.h"
#include "platform/recording_screen.h"

namespace zelk {

Platform MakePlatform(const PlatformOptions& options) {
  (void)options;
  auto screen = std::make_shared<RecordingScreen>();
  return Platform{screen, screen};
}

}  // namespace zelk
