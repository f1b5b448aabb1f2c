// The resource file and the command-line argument (placeholder).
#include "driver/file_names.h"

namespace zelk {

void Murvrc(FileNames& names, const Environment& env) { (void)names, (void)env; }

void CommandLine(FileNames& names, int argc, const char* const* argv, Console& con) {
  (void)names, (void)argc, (void)argv, (void)con;
}

}  // namespace zelk
