// How many slots a dictionary's index needs, for the line that follows an overflow.
#include <cstdint>
#include <string>

#include "dict/dict_state.h"

namespace zelk {

std::size_t IndexSlotsNeeded(const DictState& dict) {
  // No table: the scans only count, and no image holds enough words to
  // reach the first one's capacity.
  ScanState all;
  ScanWords(dict, all, dict.db.data(), dict.dbyte, 0, nullptr, UINT32_MAX);
  const std::size_t entries_and_stamp = all.indptr;
  // A stop word is counted before it is recognised, so one after the last
  // entry needs a slot more for the moment it is counted.
  ScanState exact;
  if (ScanWords(dict, exact, dict.db.data(), dict.dbyte, 0, nullptr, entries_and_stamp))
    return entries_and_stamp;
  return entries_and_stamp + 1;
}

std::string OverflowHint(const DictState& dict) {
  const std::string needed = std::to_string(IndexSlotsNeeded(dict));
  return "This build's index table has " + std::to_string(dict.capacity) +
         " slots and this dictionary needs " + needed + ": build ZELK with -DZELK_INDEX_SLOTS=" +
         needed + " or more, or make the index with zelk-mkindex --slots " + needed + ".\n";
}

}  // namespace zelk
