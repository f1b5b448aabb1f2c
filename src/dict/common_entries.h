// Choosing the dictionary lines whose words the index build can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dict/dict_state.h"

namespace zelk {

struct FittedLines {
  std::string text;               // the chosen lines in file order, each ending in LF
  std::size_t lines = 0;
  uint32_t entries = 0;           // entries the build makes from text
  std::size_t marked = 0;         // lines marked "(P)" in the source
  bool first_line_kept = false;
};

// The index entries that one line ending in LF gives under the build's rules.
uint32_t EntriesOfLine(const DictState& dict, std::string_view line);

// From an EDICT-style source: its first line (the header and notice) when it
// fits, then as many of the lines marked "(P)" as a build table of capacity
// slots holds, the lines giving the fewest index entries first (in file
// order among equals), so the table holds as many entries as it can; the
// chosen lines keep their file order. dict supplies the stop words (ExSet).
FittedLines FitCommonEntries(const DictState& dict, std::string_view source, std::size_t capacity);

}  // namespace zelk
