// Numbers and counters: the value of a run of numerals, its reading, and
// the sound changes where a counter joins it.
#include "query/text_numbers.h"

#include <cstdint>
#include <string_view>

namespace zelk {

namespace {

// A counter and how numbers join it.
struct Counter {
  std::u32string_view text;
  std::string_view reading;
  // The numbers whose last sound takes a small っ before the counter: bits
  // of 1, 6, 8, 10 and 100 (kGem1 ...).
  uint8_t gem;
  // After ん (さん, せん, まん, なん; also よん when four_n): 'b' or 'p' for a
  // counter of the は row (さんぼん, さんぷん), 'v' voices a か row one
  // (さんがい), 0 leaves it.
  char after_n;
  bool four_n;
  std::string_view four, seven, nine;  // the counter's reading of 4, 7, 9
  // Readings of whole numbers of the counter's own, "N:READING" by spaces.
  std::string_view special;
};

constexpr uint8_t kGem1 = 1, kGem6 = 2, kGem8 = 4, kGem10 = 8, kGem100 = 16;
constexpr uint8_t kGemAll = kGem1 | kGem6 | kGem8 | kGem10 | kGem100;
constexpr uint8_t kGemS = kGem1 | kGem8 | kGem10;  // the さ and た rows

// Longest first where one begins another (時間 before 時).
constexpr Counter kCounters[] = {
    {U"時間", "じかん", 0, 0, false, "よ", "しち", "く", ""},
    {U"週間", "しゅうかん", kGemS, 0, false, "よん", "なな", "きゅう", ""},
    {U"か月", "かげつ", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"ヶ月", "かげつ", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"ヵ月", "かげつ", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"カ月", "かげつ", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"ケ月", "かげつ", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"箇月", "かげつ", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"年生", "ねんせい", 0, 0, false, "よ", "なな", "きゅう", ""},
    {U"番目", "ばんめ", 0, 0, false, "よん", "なな", "きゅう", ""},
    {U"年間", "ねんかん", 0, 0, false, "よ", "なな", "きゅう", ""},
    {U"日間", "にちかん", 0, 0, false, "よん", "なな", "きゅう",
     "2:ふつかかん 3:みっかかん 4:よっかかん 5:いつかかん 6:むいかかん 7:なのかかん "
     "8:ようかかん 9:ここのかかん 10:とおかかん"},
    {U"本", "ほん", kGemAll, 'b', false, "よん", "なな", "きゅう", ""},
    {U"杯", "はい", kGemAll, 'b', false, "よん", "なな", "きゅう", ""},
    {U"匹", "ひき", kGemAll, 'b', false, "よん", "なな", "きゅう", ""},
    {U"分", "ふん", kGemAll, 'p', true, "よん", "なな", "きゅう", ""},
    {U"泊", "はく", kGemAll, 'p', true, "よん", "なな", "きゅう", ""},
    {U"発", "はつ", kGemAll, 'p', true, "よん", "なな", "きゅう", ""},
    {U"歩", "ほ", kGemAll, 'p', true, "よん", "なな", "きゅう", ""},
    {U"個", "こ", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"回", "かい", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"階", "かい", kGemAll, 'v', false, "よん", "なな", "きゅう", ""},
    {U"軒", "けん", kGemAll, 'v', false, "よん", "なな", "きゅう", ""},
    {U"件", "けん", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"曲", "きょく", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"点", "てん", kGemAll, 0, false, "よん", "なな", "きゅう", ""},
    {U"冊", "さつ", kGemS, 0, false, "よん", "なな", "きゅう", ""},
    {U"歳", "さい", kGemS, 0, false, "よん", "なな", "きゅう", "20:はたち"},
    {U"才", "さい", kGemS, 0, false, "よん", "なな", "きゅう", "20:はたち"},
    {U"通", "つう", kGemS, 0, false, "よん", "なな", "きゅう", ""},
    {U"足", "そく", kGemS, 'v', false, "よん", "なな", "きゅう", ""},
    {U"着", "ちゃく", kGemS, 0, false, "よん", "なな", "きゅう", ""},
    {U"週", "しゅう", kGemS, 0, false, "よん", "なな", "きゅう", ""},
    {U"頭", "とう", kGemS, 0, false, "よん", "なな", "きゅう", ""},
    {U"枚", "まい", 0, 0, false, "よん", "なな", "きゅう", ""},
    {U"台", "だい", 0, 0, false, "よん", "なな", "きゅう", ""},
    {U"度", "ど", 0, 0, false, "よん", "なな", "きゅう", ""},
    {U"番", "ばん", 0, 0, false, "よん", "なな", "きゅう", ""},
    {U"名", "めい", 0, 0, false, "よん", "なな", "きゅう", ""},
    {U"秒", "びょう", 0, 0, false, "よん", "なな", "きゅう", ""},
    {U"倍", "ばい", 0, 0, false, "よん", "なな", "きゅう", ""},
    {U"円", "えん", 0, 0, false, "よ", "なな", "きゅう", ""},
    {U"年", "ねん", 0, 0, false, "よ", "なな", "きゅう", ""},
    {U"人", "にん", 0, 0, false, "よ", "しち", "きゅう", "1:ひとり 2:ふたり"},
    {U"時", "じ", 0, 0, false, "よ", "しち", "く", ""},
    {U"月", "がつ", 0, 0, false, "し", "しち", "く", ""},
    {U"日", "にち", 0, 0, false, "よん", "しち", "く",
     "1:ついたち 2:ふつか 3:みっか 4:よっか 5:いつか 6:むいか 7:なのか 8:ようか 9:ここのか "
     "10:とおか 20:はつか"},
    {U"つ", "", 0, 0, false, "", "", "",
     "1:ひとつ 2:ふたつ 3:みっつ 4:よっつ 5:いつつ 6:むっつ 7:ななつ 8:やっつ 9:ここのつ 10:とお"},
};

constexpr std::string_view kDigitReading[] = {"ぜろ", "いち", "に", "さん", "よん",
                                              "ご", "ろく", "なな", "はち", "きゅう"};

int KanjiDigit(uint32_t cp) {
  switch (cp) {
    case U'〇': case U'零': return 0;
    case U'一': return 1;
    case U'二': return 2;
    case U'三': return 3;
    case U'四': return 4;
    case U'五': return 5;
    case U'六': return 6;
    case U'七': return 7;
    case U'八': return 8;
    case U'九': return 9;
    default: return -1;
  }
}
int KanjiUnit(uint32_t cp) {
  return cp == U'十' ? 10 : cp == U'百' ? 100 : cp == U'千' ? 1000 : 0;
}
unsigned long long BigUnit(uint32_t cp) {
  return cp == U'万' ? 10000ULL : cp == U'億' ? 100000000ULL : cp == U'兆' ? 1000000000000ULL : 0;
}

// The reading of 1 to 9999, with the sound changes inside it (さんびゃく, はっせん).
std::string GroupReading(unsigned n) {
  std::string r;
  const unsigned th = n / 1000, hu = n / 100 % 10, te = n / 10 % 10, on = n % 10;
  if (th) {
    if (th == 3) r += "さんぜん";
    else if (th == 8) r += "はっせん";
    else r += std::string(th == 1 ? "" : kDigitReading[th]) + "せん";
  }
  if (hu) {
    if (hu == 3) r += "さんびゃく";
    else if (hu == 6) r += "ろっぴゃく";
    else if (hu == 8) r += "はっぴゃく";
    else r += std::string(hu == 1 ? "" : kDigitReading[hu]) + "ひゃく";
  }
  if (te) r += std::string(te == 1 ? "" : kDigitReading[te]) + "じゅう";
  if (on) r += kDigitReading[on];
  return r;
}

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void ReplaceEnd(std::string& s, std::size_t bytes, std::string_view with) {
  s.replace(s.size() - bytes, bytes, with);
}

// The counter's reading with its first kana changed: 'p' half-voiced, 'b'
// and 'v' voiced.
std::string Mutated(std::string_view reading, char how) {
  // The は row and the か row are three bytes each in UTF-8: は U+306F.
  if (reading.size() < 3) return std::string(reading);
  const auto* p = reinterpret_cast<const unsigned char*>(reading.data());
  uint32_t cp = (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  const bool ha_row = cp >= 0x306F && cp <= 0x307D && (cp - 0x306F) % 3 == 0;
  const bool ka_row = cp >= 0x304B && cp <= 0x3062 && cp % 2 == 1;
  if (how == 'p' && ha_row) cp += 2;
  else if ((how == 'b' && ha_row) || (how == 'v' && ka_row)) cp += 1;
  else return std::string(reading);
  return Utf8Char(cp) + std::string(reading.substr(3));
}

// The reading of value read as a whole number before a counter.
std::string WithCounter(unsigned long long value, bool whole, const std::string& number,
                        const Counter& c) {
  if (whole) {
    // The counter's own readings first.
    std::string_view sp = c.special;
    while (!sp.empty()) {
      const std::size_t space = sp.find(' ');
      const std::string_view item = sp.substr(0, space);
      const std::size_t colon = item.find(':');
      if (std::to_string(value) == item.substr(0, colon)) return std::string(item.substr(colon + 1));
      sp = space == std::string_view::npos ? std::string_view() : sp.substr(space + 1);
    }
    if (c.reading.empty()) return {};  // a native counter without a reading of its own: no word
  }
  std::string r = number;
  if (!whole) return r + std::string(c.reading);
  const unsigned last = static_cast<unsigned>(value % 10);
  // Days keep the native よっか in every number ending in 4 (さんじゅうよっか),
  // though the other native day readings stop at 10.
  constexpr std::string_view kNichi = "にち";
  if (c.reading.substr(0, kNichi.size()) == kNichi && last == 4 && EndsWith(r, "よん"))
    return r.substr(0, r.size() - std::string_view("よん").size()) + "よっか" +
           std::string(c.reading.substr(kNichi.size()));
  const bool tens = value % 100 == 10 || (value % 10 == 0 && value % 100 != 0);
  // 4, 7, 9 as the counter reads them.
  if (last == 4 && EndsWith(r, "よん")) ReplaceEnd(r, std::string_view("よん").size(), c.four);
  if (last == 7 && EndsWith(r, "なな")) ReplaceEnd(r, std::string_view("なな").size(), c.seven);
  if (last == 9 && EndsWith(r, "きゅう")) ReplaceEnd(r, std::string_view("きゅう").size(), c.nine);
  std::string counter(c.reading);
  bool gem = false;
  if ((c.gem & kGem1) && last == 1 && EndsWith(r, "いち")) ReplaceEnd(r, 6, "いっ"), gem = true;
  else if ((c.gem & kGem6) && last == 6 && EndsWith(r, "ろく")) ReplaceEnd(r, 6, "ろっ"), gem = true;
  else if ((c.gem & kGem8) && last == 8 && EndsWith(r, "はち")) ReplaceEnd(r, 6, "はっ"), gem = true;
  else if ((c.gem & kGem10) && tens && EndsWith(r, "じゅう")) ReplaceEnd(r, 9, "じゅっ"), gem = true;
  else if ((c.gem & kGem100) && EndsWith(r, "ゃく")) ReplaceEnd(r, 6, "ゃっ"), gem = true;
  if (gem) {
    counter = Mutated(counter, 'p');
  } else if (c.after_n && EndsWith(r, "ん") && (c.four_n || !EndsWith(r, "よん"))) {
    counter = Mutated(counter, c.after_n);
  }
  return r + counter;
}

bool IsAsciiDigit(const TextChar& c) { return c.cls == TextCharClass::kDigit; }

}  // namespace

std::string NumberReading(unsigned long long value) {
  if (value == 0) return "ぜろ";
  static constexpr std::string_view kUnits[] = {"", "まん", "おく", "ちょう"};
  std::string r;
  for (int g = 3; g >= 0; --g) {
    unsigned long long scale = 1;
    for (int k = 0; k < g; ++k) scale *= 10000;
    const unsigned part = static_cast<unsigned>(value / scale % 10000);
    if (part == 0) continue;
    r += GroupReading(part);
    r += kUnits[g];
  }
  return r;
}

bool MatchNumber(const std::vector<TextChar>& chars, std::size_t at, std::size_t end,
                 NumberMatch& match) {
  std::size_t i = at;
  unsigned long long value = 0;
  std::string decimals;  // the digits after a decimal point, read one by one
  bool kanji = false;
  constexpr unsigned long long kMost = 10000000000000000ULL;
  if (i < end && IsAsciiDigit(chars[i])) {
    while (i < end) {
      if (IsAsciiDigit(chars[i])) {
        if (value >= kMost / 10) return false;
        value = value * 10 + (chars[i].cp - '0');
        ++i;
      } else if (chars[i].cp == ',' && i + 3 < end && IsAsciiDigit(chars[i + 1]) &&
                 IsAsciiDigit(chars[i + 2]) && IsAsciiDigit(chars[i + 3]) &&
                 (i + 4 >= end || !IsAsciiDigit(chars[i + 4]))) {
        ++i;  // a comma between groups of three
      } else {
        break;
      }
    }
    if (i + 1 < end && chars[i].cp == '.' && IsAsciiDigit(chars[i + 1])) {
      ++i;
      while (i < end && IsAsciiDigit(chars[i]) && decimals.size() < 12)
        decimals += static_cast<char>(chars[i++].cp);
    }
  } else {
    // Kanji numerals: 二十日, 三百五十, 一九九九.
    unsigned long long group = 0, digit = 0;
    bool any = false, positional = false;
    std::size_t digits_in_row = 0;
    while (i < end) {
      const int d = KanjiDigit(chars[i].cp);
      const int u = KanjiUnit(chars[i].cp);
      if (d >= 0) {
        if (digits_in_row > 0) positional = true;
        digit = digit * 10 + static_cast<unsigned>(d);
        if (digit >= kMost) return false;
        ++digits_in_row;
      } else if (u > 0) {
        if (positional) break;
        group += (digits_in_row ? digit : 1) * static_cast<unsigned>(u);
        digit = 0;
        digits_in_row = 0;
      } else {
        break;
      }
      any = true;
      ++i;
    }
    if (!any) return false;
    value = group + digit;
    kanji = true;
  }
  if (i == at) return false;
  // 万, 億, 兆 after the number: 25.1万, 三千万.
  std::string reading = NumberReading(value);
  if (value == 0 && decimals.empty() && !kanji) reading = "ぜろ";
  if (!decimals.empty()) {
    reading += "てん";
    for (char d : decimals) reading += kDigitReading[d - '0'];
  }
  bool whole = decimals.empty();
  if (i < end && BigUnit(chars[i].cp)) {
    reading += BigUnit(chars[i].cp) == 10000 ? "まん" : BigUnit(chars[i].cp) == 100000000 ? "おく" : "ちょう";
    whole = false;  // the counter then joins まん, おく, ちょう as they are
    ++i;
  }
  if (kanji && value == 0) return false;
  match = {};
  match.kanji = kanji;
  match.counter_at = i - at;
  match.length = i - at;
  match.reading = reading;
  // The longest counter that follows.
  for (const Counter& c : kCounters) {
    if (i + c.text.size() > end) continue;
    bool fits = true;
    for (std::size_t k = 0; fits && k < c.text.size(); ++k) fits = chars[i + k].cp == c.text[k];
    if (!fits) continue;
    const std::string joined = WithCounter(value, whole, reading, c);
    if (joined.empty()) continue;
    match.reading = joined;
    match.length = i - at + c.text.size();
    break;
  }
  return true;
}

}  // namespace zelk
