// zelk-mkfont (placeholder).
#include "mkfont/mkfont.h"

namespace zelk::mkfont {

int Main(int argc, char** argv) {
  (void)argc, (void)argv;
  return 1;
}

}  // namespace zelk::mkfont
