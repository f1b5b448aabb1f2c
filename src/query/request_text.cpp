// What a front end puts in a request for a word typed in UTF-8.
#include "input/half_width.h"
#include "query/euc_utf8.h"
#include "query/query.h"

namespace zelk {

std::string RequestTextOf(const std::string& word) {
  bool ascii = true;
  for (unsigned char c : word) ascii = ascii && c < 0x80;
  if (ascii) return word;
  std::string text = Utf8ToEuc(word);
  // A word of characters that fold to nothing (language tags, say) would
  // search for every entry.
  if (FoldHalfWidthKana(text).empty()) throw QueryError{"'" + word + "' gives no search key"};
  return text;
}

}  // namespace zelk
