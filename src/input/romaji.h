// Romaji to kana as one whole string, by the search line editor's own rules.
#pragma once

#include <string>
#include <string_view>

namespace zelk {

// The key the search line editor leaves in sch when romaji is typed, one
// byte a key, in kana mode (1 hiragana, 2 katakana), then Enter: the line's
// limits included (29 typed characters, a key of whole kana cut to 28
// bytes). Bytes below 0x21 are keys that type nothing. EUC-JP.
std::string RomajiKey(std::string_view romaji, int mode);

// The same conversion without the line's limits: every byte typed, every
// kana kept. complete, when given, tells whether every letter converted.
std::string RomajiToKana(std::string_view romaji, int mode, bool* complete = nullptr);

}  // namespace zelk
