// EUC-JP to and from UTF-8, through tables generated from iconv when the
// library is built (see euc_tables.h), so that a run loads no iconv module.
// The program's one converter: the front ends that speak UTF-8 (zelk-find,
// zelk-serve) and the window's text from the desktop convert with these.
// The library that holds it links nothing else of the program.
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

// The EUC-JP form of a UTF-8 word, as iconv gives it: the strict call, for
// a word that must be searched as typed. Throws QueryError (query_error.h)
// saying "'WORD' is not valid UTF-8" when the word is not well-formed
// UTF-8, else naming the first character that has no EUC-JP form
// ("'😀' (U+1F600) has no EUC-JP form").
std::string Utf8ToEuc(std::string_view utf8);

// What the lenient call keeps of the EUC-JP forms.
enum class EucForms {
  kAll,       // every form: JIS X 0208, half-width kana (0x8E), JIS X 0212 (0x8F)
  kJisX0208,  // ASCII and the two bytes of JIS X 0208 (0xA1 to 0xFE each) only
};

// The EUC-JP form of UTF-8 text, character by character, as Utf8ToEuc
// gives it, but never failing: a character without a form among those
// kept (an emoji, say) is dropped, and so is each byte of malformed UTF-8.
// The lenient call, for text that arrives as the desktop sends it.
std::string Utf8ToEucDropping(std::string_view utf8, EucForms keep = EucForms::kAll);

}  // namespace zelk
