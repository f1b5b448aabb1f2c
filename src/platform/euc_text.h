// Text from the desktop (UTF-8) turned into the EUC-JP bytes the program reads as keys.
#pragma once

#include <string>
#include <string_view>

namespace zelk {

// The EUC-JP form of a UTF-8 text, character by character: ASCII as it is,
// a character of JIS X 0208 as its two bytes (0xA1 to 0xFE each). A
// character without such a form (half-width katakana and JIS X 0212
// included, which the program cannot draw) and malformed UTF-8 are
// dropped.
std::string Utf8ToEuc(std::string_view utf8);

}  // namespace zelk
