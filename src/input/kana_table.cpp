// The romaji-kana table: 154 romaji keys, each with its hiragana and katakana.
#include "input/kana_table.h"

#include <cstddef>

namespace zelk {

namespace {

// One romaji key and the column bytes of its hiragana: every hiragana value
// lies in the EUC-JP row 0xA4, so only the second byte of each kana is kept.
// The katakana are derived from these, so the two halves cannot disagree.
struct KanaSource {
  const char* key;
  // EUC-JP bytes with the high bit set, so 0 can never be a real column. An entry that lists one
  // byte gets its second filled with 0 by the language, and that ends the value.
  unsigned char cols[2];  // 0 after the last kana
};

// Several spellings may share a kana (chi, cyi, ti and tyi all give 0xC1), but a key listed twice
// would only ever be found at its first row. The order of rows is otherwise free, because
// KanaLookup scans from the top for an exact match. The row count must equal kKanaPairs: an extra
// row does not compile, and a missing one leaves a null key that MakeKey cannot read during
// constant evaluation.
constexpr KanaSource kKanaSource[kKanaPairs] = {
    {"-", {0xA6}},
    {"xa", {0xA1}},
    {"a", {0xA2}},
    {"ba", {0xD0}},
    {"be", {0xD9}},
    {"bi", {0xD3}},
    {"bo", {0xDC}},
    {"bu", {0xD6}},
    {"bya", {0xD3, 0xE3}},
    {"byo", {0xD3, 0xE7}},
    {"cha", {0xC1, 0xE3}},
    {"che", {0xC1, 0xA7}},
    {"chi", {0xC1}},
    {"dzi", {0xC2}},
    {"cho", {0xC1, 0xE7}},
    {"chu", {0xC1, 0xE5}},
    {"cya", {0xC1, 0xE3}},
    {"cye", {0xC1, 0xA7}},
    {"cyi", {0xC1}},
    {"cyo", {0xC1, 0xE7}},
    {"cyu", {0xC1, 0xE5}},
    {"da", {0xC0}},
    {"de", {0xC7}},
    {"di", {0xC7, 0xA3}},
    {"do", {0xC9}},
    {"du", {0xC9, 0xA5}},
    {"xe", {0xA7}},
    {"e", {0xA8}},
    {"fa", {0xD5, 0xA1}},
    {"fe", {0xD5, 0xA7}},
    {"fi", {0xD5, 0xA3}},
    {"fo", {0xD5, 0xA9}},
    {"fu", {0xD5}},
    {"ga", {0xAC}},
    {"ge", {0xB2}},
    {"gi", {0xAE}},
    {"go", {0xB4}},
    {"gu", {0xB0}},
    {"gya", {0xAE, 0xE3}},
    {"gyo", {0xAE, 0xE7}},
    {"gyu", {0xAE, 0xE5}},
    {"ha", {0xCF}},
    {"he", {0xD8}},
    {"hi", {0xD2}},
    {"ho", {0xDB}},
    {"hu", {0xD5}},
    {"hya", {0xD2, 0xE3}},
    {"hye", {0xD2, 0xA7}},
    {"hyo", {0xD2, 0xE7}},
    {"hyu", {0xD2, 0xE5}},
    {"xi", {0xA3}},
    {"i", {0xA4}},
    {"ja", {0xB8, 0xE3}},
    {"je", {0xB8, 0xA7}},
    {"ji", {0xB8}},
    {"jo", {0xB8, 0xE7}},
    {"ju", {0xB8, 0xE5}},
    {"jya", {0xB8, 0xE3}},
    {"jye", {0xB8, 0xA7}},
    {"jyi", {0xB8}},
    {"jyo", {0xB8, 0xE7}},
    {"jyu", {0xB8, 0xE5}},
    {"ka", {0xAB}},
    {"ke", {0xB1}},
    {"ki", {0xAD}},
    {"ko", {0xB3}},
    {"ku", {0xAF}},
    {"kya", {0xAD, 0xE3}},
    {"kye", {0xAD, 0xA7}},
    {"kyo", {0xAD, 0xE7}},
    {"kyu", {0xAD, 0xE5}},
    {"ma", {0xDE}},
    {"me", {0xE1}},
    {"mi", {0xDF}},
    {"mo", {0xE2}},
    {"mu", {0xE0}},
    {"na", {0xCA}},
    {"ne", {0xCD}},
    {"ni", {0xCB}},
    {"no", {0xCE}},
    {"nu", {0xCC}},
    {"nya", {0xCB, 0xE3}},
    {"nye", {0xCB, 0xA7}},
    {"nyo", {0xCB, 0xE7}},
    {"nyu", {0xCB, 0xE5}},
    {"q", {0xF3}},
    {"n'", {0xF3}},
    {"xo", {0xA9}},
    {"o", {0xAA}},
    {"pa", {0xD1}},
    {"pe", {0xDA}},
    {"pi", {0xD4}},
    {"po", {0xDD}},
    {"pu", {0xD7}},
    {"pya", {0xD4, 0xE3}},
    {"pye", {0xD4, 0xA7}},
    {"pyo", {0xD4, 0xE7}},
    {"pyu", {0xD4, 0xE5}},
    {"ra", {0xE9}},
    {"re", {0xEC}},
    {"ri", {0xEA}},
    {"ro", {0xED}},
    {"ru", {0xEB}},
    {"rya", {0xEA, 0xE3}},
    {"rye", {0xEA, 0xA7}},
    {"ryo", {0xEA, 0xE7}},
    {"ryu", {0xEA, 0xE5}},
    {"sa", {0xB5}},
    {"se", {0xBB}},
    {"sha", {0xB7, 0xE3}},
    {"she", {0xB7, 0xA7}},
    {"shi", {0xB7}},
    {"sho", {0xB7, 0xE7}},
    {"shu", {0xB7, 0xE5}},
    {"si", {0xB7}},
    {"so", {0xBD}},
    {"su", {0xB9}},
    {"sya", {0xB7, 0xE3}},
    {"sye", {0xB7, 0xA7}},
    {"syi", {0xB7}},
    {"syo", {0xB7, 0xE7}},
    {"syu", {0xB7, 0xE5}},
    {"ta", {0xBF}},
    {"te", {0xC6}},
    {"ti", {0xC1}},
    {"to", {0xC8}},
    {"tsu", {0xC4}},
    {"t-", {0xC3}},
    {"*", {0xC3}},
    {"tu", {0xC4}},
    {"dzu", {0xC5}},
    {"tya", {0xC1, 0xE3}},
    {"tye", {0xC1, 0xA7}},
    {"tyi", {0xC1}},
    {"tyo", {0xC1, 0xE7}},
    {"tyu", {0xC1, 0xE5}},
    {"xu", {0xA5}},
    {"u", {0xA6}},
    {"wa", {0xEF}},
    {"we", {0xF1}},
    {"wi", {0xF0}},
    {"wo", {0xF2}},
    {"xya", {0xE3}},
    {"ya", {0xE4}},
    {"ye", {0xA8}},
    {"xyo", {0xE7}},
    {"yo", {0xE8}},
    {"xyu", {0xE5}},
    {"yu", {0xE6}},
    {"za", {0xB6}},
    {"ze", {0xBC}},
    {"zi", {0xBA, 0xA3}},
    {"zo", {0xBE}},
    {"zu", {0xBA}},
};

constexpr unsigned char kHiraganaRow = 0xA4;
constexpr unsigned char kKatakanaRow = 0xA5;
// "-" is the one key whose katakana is no raised hiragana: the long-vowel mark.
constexpr char kLongVowelKey[] = "-";
// Both bytes are kept because this mark lies in row 0xA1, so it cannot be built from kKatakanaRow
// and a column.
constexpr unsigned char kLongVowelMark[2] = {0xA1, 0xBC};

constexpr bool SameKey(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  // The loop stops at the first difference or at the end of a, so a mere prefix is unequal: "n"
  // against "n'" stops with zero against the apostrophe.
  return *a == *b;
}

// The field starts as all zeros, so a key of up to 4 characters keeps the terminating zero that
// KanaLookup tests for.
constexpr KanaField MakeKey(const char* key) {
  KanaField f{};
  for (std::size_t i = 0; key[i]; ++i) f[i] = key[i];
  return f;
}

// Puts the row byte before each column byte, as hiragana and katakana share their column numbers.
// For "kya" in the katakana row, 0xAD and 0xE3 become A5 AD A5 E3, which fills 4 of the 5 bytes
// and leaves the last as the zero.
constexpr KanaField MakeValue(const KanaSource& s, unsigned char row) {
  KanaField f{};
  if (row == kKatakanaRow && SameKey(s.key, kLongVowelKey)) {
    f[0] = static_cast<char>(kLongVowelMark[0]);
    f[1] = static_cast<char>(kLongVowelMark[1]);
    return f;
  }
  std::size_t n = 0;
  for (unsigned char col : s.cols) {
    if (col == 0) break;
    f[n++] = static_cast<char>(row);
    f[n++] = static_cast<char>(col);
  }
  return f;
}

// Interleaves keys and values in both halves. The key "a" is pair 2: its hiragana strings are 4
// and 5, its katakana strings 308 + 4 = 312 and 313.
constexpr std::array<KanaField, kKanatabStrings> BuildKanatab() {
  std::array<KanaField, kKanatabStrings> tab{};
  for (int k = 0; k < kKanaPairs; ++k) {
    tab[2 * k] = MakeKey(kKanaSource[k].key);
    tab[2 * k + 1] = MakeValue(kKanaSource[k], kHiraganaRow);
    tab[kKanaHalfStrings + 2 * k] = MakeKey(kKanaSource[k].key);
    tab[kKanaHalfStrings + 2 * k + 1] = MakeValue(kKanaSource[k], kKatakanaRow);
  }
  return tab;
}

// Compares plain ASCII ranges, so the locale has no effect and bytes of 0x80 or above pass through
// unchanged even where char is signed.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The extern declaration in the header gives this constant external linkage, which constexpr alone
// would not. It is built at compile time, so it is ready before any code runs.
constexpr std::array<KanaField, kKanatabStrings> kanatab = BuildKanatab();

// A linear scan of one half. The chunk needs no terminating zero, since only len characters are
// read. The result points into kanatab, so it stays valid for the whole run, and it is
// zero-terminated, as the strlen in AppendKana requires.
const char* KanaLookup(int mode, const char* chunk, std::size_t len) {
  if (mode != 1 && mode != 2) return nullptr;
  // The upper bound keeps key[len] below inside the 5-byte field.
  if (len == 0 || len >= kKanaFieldSize) return nullptr;
  const int first = (mode - 1) * kKanaHalfStrings;
  for (int k = 0; k < kKanaPairs; ++k) {
    const KanaField& key = kanatab[first + 2 * k];
    std::size_t i = 0;
    while (i < len && key[i] != 0 && key[i] == FoldCase(chunk[i])) ++i;
    // Both tests are needed: i == len says the whole chunk matched, and the zero says the key ends
    // there too. "ky" matches the start of "kya" but key[2] is 'a', so it is not accepted. A lone
    // "n" likewise finds nothing, and kanaconv then returns 0.
    if (i == len && key[len] == 0) return kanatab[first + 2 * k + 1].data();
  }
  return nullptr;
}

}  // namespace zelk
