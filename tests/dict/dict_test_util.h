// Small builders shared by the dictionary tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dict/dict_state.h"

namespace zelk::test {

// A state whose image holds file as DicLoad lays it out: LF, the bytes, LF, zeros.
inline DictState ImageOf(const std::string& file) {
  DictState dict;
  dict.db.assign(file.size() + kImageTail, 0);
  dict.db[0] = '\n';
  if (!file.empty()) std::memcpy(dict.db.data() + 1, file.data(), file.size());
  dict.db[file.size() + 1] = '\n';
  dict.dbyte = static_cast<uint32_t>(file.size() + 1);
  return dict;
}

// Sets the index entries (slot 0 stays zero) and indptr.
inline void SetEntries(DictState& dict, const std::vector<uint32_t>& entries) {
  dict.jindex.assign(entries.size() + 1, 0);
  for (std::size_t k = 0; k < entries.size(); ++k) dict.jindex[k + 1] = entries[k];
  dict.indptr = static_cast<uint32_t>(entries.size());
}

inline std::vector<uint32_t> Entries(const DictState& dict) {
  return std::vector<uint32_t>(dict.jindex.begin() + 1, dict.jindex.begin() + 1 + dict.indptr);
}

// The two-line dictionary of 36 bytes whose index is worked through by hand.
inline std::string WorkedExample() {
  return "\xA4\xCD\xA4\xB3 /cat/the cat/\n\xA4\xA4\xA4\xCC /dog/a dog/\n";
}

}  // namespace zelk::test
