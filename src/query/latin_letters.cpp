#include "query/latin_letters.h"

#include "query/euc_utf8.h"
#include "query/utf8_of.h"

namespace zelk {
namespace {

// The base letters of U+00C0 to U+017F, one code point each ('.' where
// the character is no letter, '~' where it stands for two letters).
constexpr std::string_view kLatin1 =
    "AAAAAA~CEEEEIIII"   // U+00C0: À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    "DNOOOOO.OUUUUY~~"   // U+00D0: Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    "aaaaaa~ceeeeiiii"   // U+00E0
    "dnooooo.ouuuuy~y";  // U+00F0: ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ
constexpr std::string_view kExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi~~JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo~~RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

std::string_view TwoLetters(char32_t cp) {
  switch (cp) {
    case 0xC6: return "AE";
    case 0xE6: return "ae";
    case 0xDE: return "Th";
    case 0xFE: return "th";
    case 0xDF: return "ss";
    case 0x132: return "IJ";
    case 0x133: return "ij";
    case 0x152: return "OE";
    case 0x153: return "oe";
    default: return "";
  }
}

// A vowel with a macron or circumflex: the long vowels of romaji.
bool IsRomajiMark(char32_t cp) {
  switch (cp) {
    case 0xC2: case 0xCA: case 0xCE: case 0xD4: case 0xDB:  // Â Ê Î Ô Û
    case 0xE2: case 0xEA: case 0xEE: case 0xF4: case 0xFB:  // â ê î ô û
    case 0x100: case 0x101: case 0x112: case 0x113: case 0x12A:
    case 0x12B: case 0x14C: case 0x14D: case 0x16A: case 0x16B:  // Ā ā Ē ē Ī ī Ō ō Ū ū
      return true;
    default:
      return false;
  }
}

// The letters a code point of U+00C0 to U+017F stands for, "" for another.
std::string_view BaseLetters(char32_t cp) {
  std::string_view one;
  if (cp >= 0xC0 && cp < 0x100) one = kLatin1.substr(cp - 0xC0, 1);
  if (cp >= 0x100 && cp < 0x180) one = kExtendedA.substr(cp - 0x100, 1);
  if (one == "~") return TwoLetters(cp);
  if (one == ".") return "";
  return one;
}

}  // namespace

std::string AsciiOfFullWidth(std::string_view euc) {
  if (euc.empty() || static_cast<unsigned char>(euc[0]) < 0x80) return "";
  std::string out;
  bool letter = false;
  for (const char32_t cp : CodePointsOf(Utf8FromEuc(euc))) {
    if (cp == 0x3000 || cp == 0x2212) {  // EUC-JP's full-width space and minus
      out += cp == 0x3000 ? ' ' : '-';
      continue;
    }
    if (cp < 0xFF01 || cp > 0xFF5E) return "";
    const char c = static_cast<char>(cp - 0xFEE0);
    letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    out += c;
  }
  return letter ? out : "";
}

std::string LatinWithoutAccents(std::string_view euc, bool* foreign) {
  bool any = false;
  for (char c : euc) any = any || static_cast<unsigned char>(c) == 0x8F;
  if (!any) return "";  // ASCII or Japanese: nothing borrowed to unmark
  std::string out;
  *foreign = false;
  for (const char32_t cp : CodePointsOf(Utf8FromEuc(euc))) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const std::string_view letters = BaseLetters(cp);
    if (letters.empty()) return "";
    *foreign = *foreign || !IsRomajiMark(cp);
    out += letters;
  }
  return out;
}

}  // namespace zelk
