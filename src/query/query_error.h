// The one error the core's calls throw for a file, a key or a word they cannot take.
#pragma once

#include <string>

namespace zelk {

// A failure to open or trust a file, or to take a word: one line naming
// the file or the word, and what to do.
struct QueryError {
  std::string message;
};

}  // namespace zelk
