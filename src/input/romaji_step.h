// The step of romaji-to-kana conversion that the line editor takes after
// each key, shared by the editor (which draws the kana) and the whole-string
// conversion (which does not).
#pragma once

#include <cstddef>
#include <cstring>

namespace zelk {

// Syllable-final n and the first letter of a doubled consonant are rewritten
// to these keys of the kana table (ん and the small っ).
constexpr char kFinalN = 'q';
constexpr char kDoubled = '*';

// Letters after which an n still belongs to the next syllable.
inline bool StartsSyllableAfterN(char c) { return c != 0 && std::strchr("yaeiou'", c) != nullptr; }

// One step at position p of the typed romaji k, of which typed letters are
// held (p < typed; k[typed] is readable and 0): rewrites n and a doubled
// letter in place, then converts the chunk of 1, 2 or 3 letters at p with
// convert(p, length), true when that chunk was a table key. Returns the
// position after what was converted, or p when nothing was.
template <typename Convert>
std::size_t RomajiStep(char* k, std::size_t p, std::size_t typed, Convert&& convert) {
  if (k[p] == 'n' && k[p + 1] == 'n') k[p] = kFinalN;
  if (k[p] == 'n' && p + 1 < typed && !StartsSyllableAfterN(k[p + 1])) k[p] = kFinalN;
  if (convert(p, 1)) return p + 1;
  if (k[p] == k[p + 1]) {
    k[p] = kDoubled;
    convert(p, 1);
    return p + 1;
  }
  if (convert(p, 2)) return p + 2;
  if (convert(p, 3)) return p + 3;
  return p;
}

}  // namespace zelk
