// Latin letters as a learner may type them and as the dictionary's
// glosses write them: without the accents of borrowed words (café, naïve,
// résumé), and in ASCII where an input method gave full-width forms.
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

// The ASCII form of an EUC-JP word written wholly in full-width ASCII
// letters, digits and signs (and ideographic spaces), with at least one
// letter: "ｎｅｋｏ" gives "neko", "Ｔ−ｓｈｉｒｔ" "T-shirt"; "" for any
// other word ("Ｔシャツ", "１２３").
std::string AsciiOfFullWidth(std::string_view euc);

}  // namespace zelk
