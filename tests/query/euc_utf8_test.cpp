// The query library's conversions through their generated tables, against iconv
// itself: every one-, two- and three-byte EUC-JP code, random byte strings,
// and every Unicode scalar value the other way, errors included.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <clocale>
#include <cwchar>
#include <locale.h>
#include <cstdio>
#include <random>
#include <string>

#include "query/euc_utf8.h"
#include "query/query.h"
#include "query/utf8_of.h"
#include "support/euc.h"

namespace zelk::test {
namespace {

std::string Hex(std::string_view bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

// EUC-JP to UTF-8 as iconv does it, each byte that does not convert
// replaced by U+FFFD, runs of high bytes converted between the ASCII.
class IconvToUtf8 {
 public:
  IconvToUtf8() : cd_(iconv_open("UTF-8", "EUC-JP")) {}
  ~IconvToUtf8() { iconv_close(cd_); }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string operator()(std::string_view euc) {
    std::string out;
    std::size_t i = 0;
    while (i < euc.size()) {
      std::size_t j = i;
      while (j < euc.size() && static_cast<unsigned char>(euc[j]) < 0x80) ++j;
      out.append(euc.substr(i, j - i));
      i = j;
      while (j < euc.size() && static_cast<unsigned char>(euc[j]) >= 0x80) ++j;
      char* in = const_cast<char*>(euc.data() + i);
      std::size_t in_left = j - i;
      while (in_left > 0) {
        char buffer[256];
        char* to = buffer;
        std::size_t to_left = sizeof buffer;
        const std::size_t r = iconv(cd_, &in, &in_left, &to, &to_left);
        out.append(buffer, sizeof buffer - to_left);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG && in_left > 0) {
          out += "\xEF\xBF\xBD";
          ++in;
          --in_left;
          iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
      }
      i = j;
    }
    return out;
  }

 private:
  iconv_t cd_;
};

std::string Converted(std::string_view euc) {
  std::string out = "<";  // appends to what is there
  EucToUtf8().Append(euc, out);
  return out.substr(1);
}

TEST(EucToUtf8, ReadableCases) {
  static const struct Case {
    const char* euc;
    const char* utf8;
  } kCases[] = {
      {"cat /(n) cat/", "cat /(n) cat/"},
      {"\xC7\xAD [\xA4\xCD\xA4\xB3]", "猫 [ねこ]"},      // JIS X 0208
      {"\x8F\xB0\xA1", "丂"},                             // JIS X 0212
      {"\x8E\xB1\x8E\xDF", "ｱﾟ"},                         // half-width kana
      {"\x85", "\xC2\x85"},                               // a C1 control alone
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // no character
      {"a\xA4", "a\xEF\xBF\xBD"},                         // a lead byte at the end
      {"\xA4z\xA4\xB3", "\xEF\xBF\xBDzこ"},               // a lead byte before ASCII
      {"\x8F\xB0", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // JIS X 0212 cut short
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(Converted(c.euc), c.utf8) << Hex(c.euc);
}

TEST(EucToUtf8, AgreesWithIconvOnEveryCode) {
  IconvToUtf8 iconv_utf8;
  ASSERT_TRUE(iconv_utf8.ok());
  int checked = 0;
  auto check = [&](const std::string& euc) {
    // Alone, and between ASCII, which ends a multibyte character.
    for (const std::string& s : {euc, "a" + euc + "b", euc + euc}) {
      const std::string want = iconv_utf8(s);
      const std::string got = Converted(s);
      if (got != want) {
        ADD_FAILURE() << Hex(s) << ": " << Hex(got) << "not " << Hex(want);
        return;
      }
    }
    ++checked;
  };
  for (int a = 0x80; a <= 0xFF; ++a) {
    const std::string lead(1, static_cast<char>(a));
    check(lead);
    for (int b = 0x80; b <= 0xFF; ++b) check(lead + static_cast<char>(b));
  }
  for (int b = 0x80; b <= 0xFF; ++b)
    for (int c = 0x80; c <= 0xFF; ++c)
      check(std::string("\x8F") + static_cast<char>(b) + static_cast<char>(c));
  EXPECT_EQ(checked, 128 + 128 * 128 + 128 * 128);
}

TEST(EucToUtf8, AgreesWithIconvOnRandomBytes) {
  IconvToUtf8 iconv_utf8;
  ASSERT_TRUE(iconv_utf8.ok());
  std::mt19937 rng(12);
  // Mostly high bytes, some ASCII, lead bytes of every kind.
  const unsigned char kPool[] = {'a', ' ', '/', 0x80, 0x8E, 0x8F, 0x9F, 0xA0, 0xA1,
                                 0xA4, 0xB0, 0xC7, 0xDF, 0xE0, 0xF4, 0xFE, 0xFF};
  for (int n = 0; n < 20000; ++n) {
    std::string s(rng() % 24, '\0');
    for (char& c : s)
      c = static_cast<char>(rng() % 3 ? kPool[rng() % sizeof kPool] : 0x80 + rng() % 128);
    ASSERT_EQ(Hex(Converted(s)), Hex(iconv_utf8(s))) << Hex(s);
  }
}

// Whether text is well-formed UTF-8, as the C library's UTF-8 locale reads it.
bool WellFormed(const std::string& text) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (!utf8) return true;
  locale_t before = uselocale(utf8);
  std::mbstate_t state{};
  bool ok = true;
  for (std::size_t i = 0; ok && i < text.size();) {
    wchar_t wc;
    const std::size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    // The C library still reads the old forms beyond U+10FFFF; UTF-8 ends there.
    ok = n != static_cast<std::size_t>(-1) && n != static_cast<std::size_t>(-2) && n != 0 &&
         static_cast<uint32_t>(wc) <= 0x10FFFF;
    i += ok ? n : 0;
  }
  uselocale(before);
  freelocale(utf8);
  return ok;
}

// UTF-8 to EUC-JP as iconv does it: the bytes, or the error Utf8ToEuc gives.
std::string IconvToEuc(iconv_t cd, const std::string& utf8) {
  if (!WellFormed(utf8)) return "error: not UTF-8";
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[64];
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* to = buffer;
  std::size_t to_left = sizeof buffer;
  const std::size_t r = iconv(cd, &in, &in_left, &to, &to_left);
  if (r != static_cast<std::size_t>(-1)) return std::string(buffer, sizeof buffer - to_left);
  return "error: no form";
}

std::string OurEuc(const std::string& utf8) {
  try {
    return Utf8ToEuc(utf8);
  } catch (const QueryError& e) {
    if (e.message.find("has no EUC-JP form") != std::string::npos) return "error: no form";
    if (e.message == "'" + utf8 + "' is not valid UTF-8") return "error: not UTF-8";
    return "error: " + e.message;
  }
}


// Every value of the Basic Multilingual Plane and of the language tags
// (which convert to nothing), and a spread over the other planes (an
// error is slow to make; they have no EUC-JP form).
TEST(Utf8ToEuc, AgreesWithIconvOnTheScalarValues) {
  iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int with_form = 0;
  for (uint32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const bool tag = cp >= 0xE0000 && cp <= 0xE007F;
    if (cp > 0xFFFF && !tag && cp % 61 != 0 && (cp & 0xFFFF) != 0xFFFF) continue;
    const std::string utf8 = "a" + Utf8Of(cp);
    const std::string want = IconvToEuc(cd, utf8);
    const std::string got = OurEuc(utf8);
    if (got != want) {
      ADD_FAILURE() << "U+" << std::hex << cp << ": " << Hex(got) << "not " << Hex(want);
      break;
    }
    with_form += want.rfind("error", 0) != 0;
  }
  iconv_close(cd);
  EXPECT_GT(with_form, 127 + 6879 + 5801);  // ASCII, JIS X 0208, most of JIS X 0212
}

TEST(Utf8ToEuc, IllFormedWordsAreNotValidUtf8) {
  iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (const char* s : {"\xC0\x80", "\xC1\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE3\x81",
                        "\x80", "a\xFF" "b", "ねこ\xE3", "\xF8\x88\x80\x80\x80", "\xE3\x81\x41",
                        "\xF0\x9F\x98\x80", "ねこ"}) {
    EXPECT_EQ(OurEuc(s), IconvToEuc(cd, s)) << Hex(s);
  }
  iconv_close(cd);
  // The character without a form is named.
  try {
    Utf8ToEuc("ab\xF0\x9F\x98\x80");
    ADD_FAILURE() << "no error";
  } catch (const QueryError& e) {
    EXPECT_NE(e.message.find("U+1F600"), std::string::npos) << e.message;
  }
}

// Well-formedness at each boundary of the encoding.
TEST(IsUtf8, TakesEveryScalarValueAndNothingElse) {
  const struct {
    const char* bytes;
    bool well_formed;
  } cases[] = {
      {"", true},
      {"cat", true},
      {"\x7F", true},
      {"\xC2\x80", true},                 // U+0080, the first two-byte form
      {"食べる 𠮟", true},
      {"\xED\x9F\xBF", true},             // U+D7FF, below the surrogates
      {"\xEE\x80\x80", true},             // U+E000, above them
      {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
      {"\xC0\x80", false},                // overlong U+0000
      {"\xC1\xBF", false},                // overlong U+007F
      {"\xE0\x9F\xBF", false},            // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", false},        // overlong U+FFFF
      {"\xED\xA0\x80", false},            // a surrogate
      {"\xF4\x90\x80\x80", false},        // past U+10FFFF
      {"\xF5\x80\x80\x80", false},        // a lead byte never used
      {"\x80", false},                    // a lone continuation byte
      {"\xE3\x81", false},                // cut short
      {"ねこ\xE3", false},                 // cut short at the end
      {"\xE3\x81\x41", false},            // ASCII inside a sequence
      {"a\xFF" "b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.well_formed) << Hex(c.bytes);
}

// The lenient call: text as the desktop's input method sends it, where a
// character without a form kept is dropped and the rest goes on.
TEST(Utf8ToEucDropping, KeepsWhatHasAFormAndDropsTheRest) {
  const struct {
    std::string utf8;
    std::string all;    // EucForms::kAll
    std::string jis;    // EucForms::kJisX0208: what the viewer's search line takes
  } cases[] = {
      {"cat", "cat", "cat"},
      {"", "", ""},
      {"ねこ", Euc("ねこ"), Euc("ねこ")},
      {"ネコ猫", Euc("ネコ猫"), Euc("ネコ猫")},
      {"a漢b", "a" + Euc("漢") + "b", "a" + Euc("漢") + "b"},
      {"〜ー", Euc("〜ー"), Euc("〜ー")},
      {"x😀y", "xy", "xy"},                       // no EUC-JP form at all
      {"ね😀こ😺", Euc("ねこ"), Euc("ねこ")},
      {"ｱ", "\x8E\xB1", ""},                     // half-width katakana: a single-shift form
      {"é", "\x8F\xAB\xB1", ""},                // only in JIS X 0212, three bytes
      {"\xE3\x81", "", ""},                      // cut-off sequence
      {"\xE3\x81\x41", "A", "A"},               // ASCII inside a sequence
      {"a\xFF" "b\x80" "c", "abc", "abc"},       // bytes that start no sequence
      {"\xED\xA0\x80z", "z", "z"},              // a surrogate
      {"\xC0\xAFz", "z", "z"},                   // an overlong slash
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Utf8ToEucDropping(c.utf8)), Hex(c.all)) << "text " << c.utf8;
    EXPECT_EQ(Hex(Utf8ToEucDropping(c.utf8, EucForms::kJisX0208)), Hex(c.jis)) << "text " << c.utf8;
  }
  EXPECT_EQ(Utf8ToEucDropping("ねこ", EucForms::kJisX0208), "\xA4\xCD\xA4\xB3");
}

// On every scalar value of the Basic Multilingual Plane the lenient call
// gives what the strict one gives, or nothing where that one reports.
TEST(Utf8ToEucDropping, AgreesWithTheStrictCall) {
  for (uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8Of(cp);
    std::string strict;
    try {
      strict = Utf8ToEuc(utf8);
    } catch (const QueryError&) {
      strict.clear();
    }
    const std::string lenient = Utf8ToEucDropping(utf8);
    if (lenient != strict) {
      ADD_FAILURE() << "U+" << std::hex << cp << ": " << Hex(lenient) << "not " << Hex(strict);
      break;
    }
  }
}

}  // namespace
}  // namespace zelk::test
