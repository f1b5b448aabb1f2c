// Start-up and the search loop (placeholder until the driver lands).
#include "driver/zelk.h"

#include "driver/exit_request.h"

namespace zelk {

int ZelkMain(int argc, const char* const* argv, const Environment& env, Graphics& gr,
             Keyboard& keys, Console& con, Zelk& z) {
  (void)argc, (void)argv, (void)env, (void)gr, (void)keys, (void)con, (void)z;
  return 0;
}

}  // namespace zelk
