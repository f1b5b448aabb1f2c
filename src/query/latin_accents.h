// English typed with the accents of the words it borrowed (café, naïve,
// résumé): the dictionary's glosses write such words without them.
#pragma once

#include <string>
#include <string_view>

namespace zelk {

// The plain ASCII letters of an EUC-JP word made of ASCII and accented
// Latin letters (JIS X 0212), "" for any other word or one with no accent:
// "café" gives "cafe", "Œuvre" "OEuvre", "tōkyō" "tokyo", "猫" "". *foreign
// says whether one of its accents is not one that romaji writes long
// vowels with (a macron or circumflex over a vowel, as in tōkyō or tôkyô).
std::string LatinWithoutAccents(std::string_view euc, bool* foreign);

}  // namespace zelk
