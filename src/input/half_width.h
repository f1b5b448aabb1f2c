// Half-width katakana in a search key, folded to the full-width kana the
// dictionary is written in.
#pragma once

#include <string>
#include <string_view>

namespace zelk {

// key (EUC-JP) with every half-width katakana (0x8E and its byte) turned
// into its full-width form, a voiced or semi-voiced mark after a kana that
// takes it joined to that kana (ｶﾞ → ガ, ﾊﾟ → パ, ｳﾞ → ヴ); a mark after
// anything else stays a mark of its own (゛, ゜). Every other byte, JIS X 0212
// characters included, is kept as it is.
std::string FoldHalfWidthKana(std::string_view key);

}  // namespace zelk
