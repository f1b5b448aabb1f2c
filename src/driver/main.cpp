// Program entry: picks the screen from the environment and runs ZELK.
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/zelk.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  zelk::Environment env = zelk::Environment::FromProcess();
  auto setting = [&env](const char* name) {
    const char* value = env.get(name);
    return std::string(value ? value : "");
  };
  zelk::PlatformOptions options{setting("ZELK_SCREEN"), setting("ZELK_TRACE"),
                                setting("ZELK_SNAPSHOT_DIR")};
  zelk::Platform platform = zelk::MakePlatform(options);
  zelk::Console con;
  auto z = std::make_unique<zelk::Zelk>();
  return zelk::ZelkMain(argc, argv, env, *platform.graphics, *platform.keys, con, *z);
}
