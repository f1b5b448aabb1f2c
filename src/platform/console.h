// The console streams that start-up messages are written to.
#pragma once

#include <cstdio>

namespace zelk {

// Tests point these at files of their own to read what was printed.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

}  // namespace zelk
