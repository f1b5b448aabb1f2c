// The text reader's characters: UTF-8 decoded, folded, keyed in EUC-JP.
#include "query/text_normalise.h"

#include "query/euc_utf8.h"
#include "query/utf8_of.h"
#include "query/text_reader.h"

namespace zelk {

namespace {

// Half-width katakana U+FF61 to U+FF9F as their full-width forms.
constexpr uint16_t kHalfWidth[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

bool IsZeroWidth(uint32_t cp) {
  return (cp >= 0x200B && cp <= 0x200D) || cp == 0x2060 || cp == 0xFEFF || cp == 0xAD;
}

// The kana that a voiced mark turns into its voiced form (か → が); the
// semi-voiced mark only the は row.
bool TakesVoicedMark(uint32_t cp) {
  const uint32_t k = cp >= 0x30A1 ? cp - 0x60 : cp;  // katakana as hiragana
  if (k >= 0x304B && k <= 0x3062) return k % 2 == 1;  // か to ぢ
  if (k >= 0x3064 && k <= 0x3069) return k % 2 == 0;  // つ to ど
  if (k >= 0x306F && k <= 0x307D) return (k - 0x306F) % 3 == 0;  // は to ほ
  return cp == 0x30A6 || cp == 0x3046;  // ウ → ヴ, う → ゔ
}
bool TakesSemiVoicedMark(uint32_t cp) {
  const uint32_t k = cp >= 0x30A1 ? cp - 0x60 : cp;
  return k >= 0x306F && k <= 0x307D && (k - 0x306F) % 3 == 0;
}
uint32_t Voiced(uint32_t cp) {
  if (cp == 0x30A6) return 0x30F4;
  if (cp == 0x3046) return 0x3094;
  return cp + 1;
}

TextCharClass ClassOf(uint32_t cp) {
  if ((cp >= 0x3041 && cp <= 0x3096) || (cp >= 0x309D && cp <= 0x309F))
    return TextCharClass::kHiragana;
  if ((cp >= 0x30A1 && cp <= 0x30FA) || (cp >= 0x30FC && cp <= 0x30FF) ||
      (cp >= 0x31F0 && cp <= 0x31FF))
    return TextCharClass::kKatakana;
  if ((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
      (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3FFFF) || cp == 0x3005 ||
      cp == 0x3006 || cp == 0x3007)
    return TextCharClass::kKanji;
  if ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') return TextCharClass::kLatin;
  if (cp >= '0' && cp <= '9') return TextCharClass::kDigit;
  if (cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n' || cp == '\f' || cp == '\v')
    return TextCharClass::kSpace;
  if (cp < 0x80 || (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0x2000 && cp <= 0x206F) ||
      (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0xA0 && cp <= 0xBF) || cp == 0x30FB)
    return TextCharClass::kPunct;
  return TextCharClass::kOther;
}

// The next code point of line at i, advancing i; throws on ill-formed UTF-8.
uint32_t Decode(std::string_view line, std::size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t at = i;
  const unsigned c = p[i];
  std::size_t len = 1;
  uint32_t cp = c, min = 0;
  if (c >= 0x80) {
    if (c >= 0xC2 && c <= 0xDF) cp = c & 0x1F, len = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) cp = c & 0x0F, len = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) cp = c & 0x07, len = 4, min = 0x10000;
    else len = 0;
  }
  bool ok = len > 0 && at + len <= line.size();
  for (std::size_t k = 1; ok && k < len; ++k) {
    ok = (p[at + k] & 0xC0) == 0x80;
    cp = cp << 6 | (p[at + k] & 0x3F);
  }
  if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    throw TextError{"the text is not valid UTF-8 at byte " + std::to_string(at + 1)};
  i = at + len;
  return cp;
}

// The EUC-JP key of a folded code point; letters and digits full-width.
std::string KeyOf(uint32_t cp) {
  if (cp == 0) return {};
  if (cp < 0x80) {
    const bool word = ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') || (cp >= '0' && cp <= '9');
    if (!word) return std::string(1, static_cast<char>(cp));
    cp += 0xFEE0;
  }
  // Empty for a character without an EUC-JP form, which the dictionary cannot hold.
  return Utf8ToEucDropping(Utf8Char(cp));
}

}  // namespace

std::string Utf8Char(uint32_t cp) { return Utf8Of(cp); }

std::vector<TextChar> NormaliseText(std::string_view line) {
  std::vector<TextChar> out;
  out.reserve(line.size() / 2 + 1);  // Japanese text is three bytes a character
  std::size_t i = 0;
  uint32_t index = 0;  // code points read
  while (i < line.size()) {
    const std::size_t at = i;
    uint32_t cp = Decode(line, i);
    const uint32_t cp_at = index++;
    const uint32_t bytes = static_cast<uint32_t>(i - at);
    auto extend_last = [&] {
      out.back().cp_len += 1;
      out.back().byte_len += bytes;
    };
    if (IsZeroWidth(cp)) {
      if (!out.empty()) extend_last();
      continue;
    }
    if (cp >= 0xFF61 && cp <= 0xFF9F) cp = kHalfWidth[cp - 0xFF61];
    else if (cp >= 0xFF01 && cp <= 0xFF5E && cp != 0xFF5E) cp -= 0xFEE0;
    else if (cp == 0x3000) cp = ' ';
    // A voiced mark joins the kana before it.
    const bool voiced = cp == 0x309B || cp == 0x3099;
    const bool semi = cp == 0x309C || cp == 0x309A;
    if ((voiced || semi) && !out.empty() &&
        (voiced ? TakesVoicedMark(out.back().cp) : TakesSemiVoicedMark(out.back().cp))) {
      TextChar& last = out.back();
      last.cp = voiced ? Voiced(last.cp) : last.cp + 2;
      last.key = KeyOf(last.cp);
      extend_last();
      continue;
    }
    TextChar c;
    c.cp = cp;
    c.cls = ClassOf(cp);
    c.key = KeyOf(cp);
    c.cp_at = cp_at;
    c.cp_len = 1;
    c.byte_at = static_cast<uint32_t>(at);
    c.byte_len = bytes;
    const TextChar* prev = out.empty() ? nullptr : &out.back();
    const bool after_kana = prev && IsKanaClass(prev->cls);
    if (cp == 0x30FC || ((cp == 0x301C || cp == 0xFF5E) && after_kana)) {
      if (after_kana) {
        c.cls = prev->cls;
        c.has_alt = true;  // the alt is no character at all
      }
    } else if (cp == 0x3005 && prev && prev->cls == TextCharClass::kKanji) {
      c.alt = prev->has_alt ? prev->alt : prev->key;
      c.has_alt = true;
    } else if (cp == 0x30F6 || cp == 0x30F5 ||
               (cp == 0x30B1 && prev &&
                (prev->cls == TextCharClass::kKanji || prev->cls == TextCharClass::kDigit))) {
      c.alt = KeyOf(0x304B);  // か
      c.has_alt = true;
      if (cp != 0x30B1) c.cls = TextCharClass::kKanji;  // a counter's joint, not katakana
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace zelk
