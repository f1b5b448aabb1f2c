// EUC-JP to and from UTF-8, through tables generated from iconv when the
// library is built (see euc_tables.h), so that a run loads no iconv module.
// The front ends that speak UTF-8 (zelk-find, zelk-serve) convert with these.
#pragma once

#include <string>
#include <string_view>

namespace zelk {

// EUC-JP (JIS X 0208, half-width kana, JIS X 0212) to UTF-8, as iconv
// converts it. A byte that does not convert becomes U+FFFD and the
// conversion goes on after it; a multibyte character never spans ASCII.
class EucToUtf8 {
 public:
  void Append(std::string_view euc, std::string& out) const;
};

// The UTF-8 form of EUC-JP text, as EucToUtf8 makes it.
std::string Utf8FromEuc(std::string_view euc);

// Whether text is well-formed UTF-8: no overlong form, no surrogate,
// nothing past U+10FFFF, no sequence cut short.
bool IsUtf8(std::string_view text);

// The EUC-JP form of a UTF-8 word, as iconv gives it. Throws QueryError
// (query.h) saying "'WORD' is not valid UTF-8" when the word is not
// well-formed UTF-8, else naming the first character that has no EUC-JP
// form ("'😀' (U+1F600) has no EUC-JP form").
std::string Utf8ToEuc(std::string_view utf8);

}  // namespace zelk
