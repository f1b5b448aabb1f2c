// Program entry: makes the standard descriptors safe, picks the screen from the environment and runs ZELK.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "driver/zelk.h"
#include "platform/last_resort.h"
#include "platform/platform.h"

namespace {

// Puts /dev/null on each of descriptors 0 to 2 that is closed, so that no
// file the program opens later takes its place (and is read as keys, or
// written to as a console).
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: fd itself, those below it being open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

int Run(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs(zelk::kNoMemory, stderr);
    return zelk::kNoMemoryStatus;
  } catch (...) {
    return zelk::ReportEscaped("zelk");
  }
}
