// Romaji as learners type it, besides the editor's own spelling: the other
// spellings a typed word may stand for, most likely first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Vowels with a macron or circumflex (ā ī ū ē ō, â î û ê ô in EUC-JP, JIS X
// 0212) as the vowel doubled the way kana write them: ō and ô as "ou", ā
// as "aa" and so on. Other bytes are kept. ascii, when given, tells whether
// the result is ASCII only.
std::string RomajiWithoutMarks(std::string_view text, bool* ascii = nullptr);

// The spellings of the romaji word (ASCII, small letters) a learner may have
// meant, not the word itself, each at most once, at most limit of them:
//   - Hepburn m before b, m, p as n (shimbun: shinbun);
//   - nn before a vowel or y as one n' (konnya: kon'ya);
//   - a long o or u left out (kyodai: kyoudai, tokyo: toukyou, kuko: kuukou)
//     or written doubled (tookyoo: toukyou);
//   - a closing particle wa, e or o typed as it sounds (konnichiwa:
//     konnichiha).
// The spellings that change fewer vowels come first.
std::vector<std::string> RomajiVariants(std::string_view word, std::size_t limit = 32);

}  // namespace zelk
