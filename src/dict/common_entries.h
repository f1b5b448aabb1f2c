// Choosing the dictionary lines whose words the index build can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dict/dict_state.h"

namespace zelk {

struct FittedLines {
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  std::string text;                // the chosen lines, each ending in LF
  std::size_t lines = 0;
  uint32_t entries = 0;            // entries the build makes from text
  std::size_t stopped_at = kAll;   // source offset of the first line that did not fit
  bool first_line_kept = false;
};

// From an EDICT-style source: its first line (the header and notice) when it
// fits, then the lines marked "(P)" in file order, up to the first whose
// words would overflow a build table of capacity slots under the build's own
// rules. dict supplies the stop words (ExSet).
FittedLines FitCommonEntries(const DictState& dict, std::string_view source, std::size_t capacity);

}  // namespace zelk
