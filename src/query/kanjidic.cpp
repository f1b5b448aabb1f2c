// KANJIDIC's lines into fields, the loaded file, lookup by kanji and the learner's ranking.
#include "query/kanjidic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <tuple>

#include "platform/ordinary_file.h"

namespace zelk {

namespace {

// EUC-JP lead bytes.
constexpr unsigned char kHiraganaRow = 0xA4;
constexpr unsigned char kKatakanaRow = 0xA5;
// This lead byte starts a two-byte half-width katakana.
constexpr unsigned char kHalfWidthLead = 0x8E;
// This one starts a three-byte character: the lead, then a row byte and a cell byte.
constexpr unsigned char kJisX0212Lead = 0x8F;
constexpr unsigned char kFirstKanjiRow = 0xB0;      // JIS row 16, the first of level 1
constexpr unsigned char kLastKanjiRow = 0xF4;       // JIS row 84, the last of level 2
constexpr unsigned char kLastKatakanaFold = 0xF3;   // ン: the last katakana with a hiragana

constexpr std::string_view kHeader = "# KANJIDIC";
constexpr char kBesideName[] = "kanjidic";  // KANJIDIC's name in the dictionary's folder
// The frequency ranks (F) count the 2,500 kanji most used in newspapers.
constexpr char kFrequencyRanked[] = "2,500";

// The radicals by classical number (index 0 unused).
constexpr std::array<std::string_view, 215> kRadicals = {
    "",
    "一", "丨", "丶", "丿", "乙", "亅", "二", "亠", "人", "儿",  // 1-10
    "入", "八", "冂", "冖", "冫", "几", "凵", "刀", "力", "勹",  // 11-20
    "匕", "匚", "匸", "十", "卜", "卩", "厂", "厶", "又", "口",  // 21-30
    "囗", "土", "士", "夂", "夊", "夕", "大", "女", "子", "宀",  // 31-40
    "寸", "小", "尢", "尸", "屮", "山", "巛", "工", "己", "巾",  // 41-50
    "干", "幺", "广", "廴", "廾", "弋", "弓", "彐", "彡", "彳",  // 51-60
    "心", "戈", "戸", "手", "支", "攴", "文", "斗", "斤", "方",  // 61-70
    "无", "日", "曰", "月", "木", "欠", "止", "歹", "殳", "毋",  // 71-80
    "比", "毛", "氏", "气", "水", "火", "爪", "父", "爻", "爿",  // 81-90
    "片", "牙", "牛", "犬", "玄", "玉", "瓜", "瓦", "甘", "生",  // 91-100
    "用", "田", "疋", "疒", "癶", "白", "皮", "皿", "目", "矛",  // 101-110
    "矢", "石", "示", "禸", "禾", "穴", "立", "竹", "米", "糸",  // 111-120
    "缶", "网", "羊", "羽", "老", "而", "耒", "耳", "聿", "肉",  // 121-130
    "臣", "自", "至", "臼", "舌", "舛", "舟", "艮", "色", "艸",  // 131-140
    "虍", "虫", "血", "行", "衣", "襾", "見", "角", "言", "谷",  // 141-150
    "豆", "豕", "豸", "貝", "赤", "走", "足", "身", "車", "辛",  // 151-160
    "辰", "辵", "邑", "酉", "釆", "里", "金", "長", "門", "阜",  // 161-170
    "隶", "隹", "雨", "青", "非", "面", "革", "韋", "韭", "音",  // 171-180
    "頁", "風", "飛", "食", "首", "香", "馬", "骨", "高", "髟",  // 181-190
    "鬥", "鬯", "鬲", "鬼", "魚", "鳥", "鹵", "鹿", "麥", "麻",  // 191-200
    "黄", "黍", "黒", "黹", "黽", "鼎", "鼓", "鼠", "鼻", "齊",  // 201-210
    "齒", "龍", "龜", "龠",                                      // 211-214
};

// The length of the EUC-JP character at text[i], clipped to the text.
std::size_t CharLength(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  // Lead bytes other than ASCII and the JIS X 0212 lead count as two bytes, the half-width
  // katakana lead among them.
  const std::size_t n = b < 0x80 ? 1 : b == kJisX0212Lead ? 3 : 2;
  // A character cut off at the end gives a shorter length, so callers that step by it stay inside
  // the text.
  return std::min(n, text.size() - i);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A whole field as a positive number (base 10 or 16); 0 when it is not one.
uint32_t NumberOf(std::string_view text, int base) {
  // Text left over after the digits, an empty field and a value too large for 32 bits all give 0,
  // so a real zero cannot be told from a failure. The fields read this way use 0 for "not given".
  uint32_t n = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, n, base);
  return ec == std::errc() && p == end ? n : 0;
}

// Only ASCII letters change, whatever the locale, so the bytes of EUC-JP characters pass through
// unharmed.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes from 0x80 up count as parts of a word, so a match next to an EUC-JP character is not at a
// word's edge.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Whether text at i starts with q (already lower case), letter case ignored.
bool StartsAt(std::string_view text, std::size_t i, std::string_view q) {
  // Only the text is lowered here; a capital in q would never match.
  if (i + q.size() > text.size()) return false;
  for (std::size_t k = 0; k < q.size(); ++k)
    if (Lower(text[i + k]) != q[k]) return false;
  return true;
}

bool EqualsFolded(std::string_view text, std::string_view q) {
  return text.size() == q.size() && StartsAt(text, 0, q);
}

// Where the meaning holds q starting a word: with a word end after it too
// when whole; npos when nowhere.
std::size_t WordIn(std::string_view meaning, std::string_view q, bool whole) {
  // With "water" in "cold water" the match is at 5, while "at" finds nothing there because a
  // letter stands before it. When whole is set, "wat" fails too, as "e" follows it. A failed place
  // does not end the search, since a later one may fit.
  for (std::size_t i = 0; i + q.size() <= meaning.size(); ++i) {
    if (i > 0 && IsWordChar(meaning[i - 1])) continue;
    if (!StartsAt(meaning, i, q)) continue;
    const std::size_t end = i + q.size();
    if (whole && end < meaning.size() && IsWordChar(meaning[end])) continue;
    return i;
  }
  return std::string_view::npos;
}

// The first kana of a reading after any "-": katakana makes it an on reading.
bool IsOnReading(std::string_view reading) {
  // A text of nothing but dashes has no first kana and counts as not on.
  const std::size_t i = reading.find_first_not_of('-');
  return i != std::string_view::npos && static_cast<unsigned char>(reading[i]) == kKatakanaRow;
}

// A field's letter prefix ("B" of B94, "DP" of DP651) and its value.
std::pair<std::string_view, std::string_view> PrefixAndValue(std::string_view field) {
  // Only capitals belong to the prefix, so a field that starts with anything else gets an empty
  // one, which ReadNumber refuses.
  std::size_t n = 0;
  while (n < field.size() && field[n] >= 'A' && field[n] <= 'Z') ++n;
  return {field.substr(0, n), field.substr(n)};
}

// Reads a numbered field into its member; false when it is not one of them
// (or already set, or its value does not read), so it goes to `other`.
bool ReadNumber(std::string_view prefix, std::string_view value, KanjiEntry& e) {
  // Longer prefixes such as "DP" are refused here, before their first letter could be taken for a
  // field of its own.
  if (prefix.size() != 1) return false;
  auto set = [&](auto& member, int base) {
    // The first value wins: with "S8 S9" the stroke count is 8 and "S9" goes to `other`.
    if (member != 0) return false;
    const uint32_t n = NumberOf(value, base);
    // The limit keeps the value from turning negative in a signed member.
    if (n == 0 || n > INT_MAX) return false;
    member = static_cast<std::remove_reference_t<decltype(member)>>(n);
    return true;
  };
  switch (prefix[0]) {
    // The code point is the one hexadecimal value: U4e9c is read in base 16, the rest in base 10.
    case 'U': return set(e.unicode, 16);
    case 'B': return set(e.nelson_radical, 10);
    case 'C': return set(e.radical, 10);
    case 'G': return set(e.grade, 10);
    case 'S': return set(e.strokes, 10);
    case 'F': return set(e.frequency, 10);
    case 'J': return set(e.jlpt, 10);
    default: return false;
  }
}

// The rules of the search, best first (see Kanjidic::Search).
enum Rule : int {
  // The values are compared as numbers here, in TierOf and in the search's sort, so a new rule has
  // to be placed by its rank, and the bounds in TierOf checked against it.
  kKanjiItself = 1,
  kMeaningEqual,
  kReadingEqual,
  kMeaningWord,
  kKunStem,
  kNameReading,
  kReadingPrefix,
  kMeaningPrefix,
  kNoRule,
};

// Ranges of the rule order give the tier: up to kReadingEqual exact, up to kNameReading a word,
// the rest a prefix. kNoRule would land among the prefixes, so Search drops it first.
QueryTier TierOf(int rule) {
  if (rule <= kReadingEqual) return QueryTier::kExact;
  if (rule <= kNameReading) return QueryTier::kWord;
  return QueryTier::kPrefix;
}

// The best rule by which one kanji matches, and the field it matched. A
// main field (the first meaning, the first on or kun reading) comes before
// the others within a rule.
struct Match {
  // Starting at the worst value lets the first offer win.
  int rule = kNoRule;
  int later = 0;  // 0: a main field, 1: another
  QueryField field = QueryField::kHeadword;
  std::string_view matched;
  // The rule is compared first and main or not second. The comparison is strict, so of two equal
  // offers the earlier one stays and the order of the calls matters.
  void Offer(int r, bool main, QueryField f, std::string_view m) {
    const int l = main ? 0 : 1;
    if (std::pair(r, l) < std::pair(rule, later)) rule = r, later = l, field = f, matched = m;
  }
};

Match MatchOf(const KanjiEntry& e, std::string_view query, std::string_view lower,
              std::string_view to_lower, std::string_view key) {
  Match m;
  // The kanji is compared with the query as typed, before any folding.
  if (e.kanji == query) m.Offer(kKanjiItself, true, QueryField::kHeadword, e.kanji);
  for (std::size_t i = 0; i < e.meanings.size(); ++i) {
    const std::string_view meaning = e.meanings[i];
    const bool main = i == 0;
    // Each meaning makes at most one offer, its best. For the query "eat", "to eat" is equal
    // because of to_lower, "eat up" holds the word, "eaten" only starts with it, and "beat" does
    // not match.
    if (EqualsFolded(meaning, lower) || EqualsFolded(meaning, to_lower))
      m.Offer(kMeaningEqual, main, QueryField::kGloss, meaning);
    else if (WordIn(meaning, lower, true) != std::string_view::npos)
      m.Offer(kMeaningWord, main, QueryField::kGloss, meaning);
    else if (WordIn(meaning, lower, false) != std::string_view::npos)
      m.Offer(kMeaningPrefix, main, QueryField::kGloss, meaning);
  }
  // A query of only dots and dashes has an empty key, and every reading would start with that.
  if (key.empty()) return m;
  auto readings = [&](const std::vector<std::string_view>& list, bool name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string_view r = list[i];
      const bool main = i == 0;
      // Readings are folded like the query's key, so hiragana finds on readings and the marks
      // inside a reading do not matter.
      const std::string k = ReadingKey(r);
      if (k == key) {
        m.Offer(name ? kNameReading : kReadingEqual, main, QueryField::kReading, r);
      } else if (k.starts_with(key)) {
        // For た.べる the query た equals the part before the dot and is a stem match; たべ goes past
        // the dot and is only a prefix. Name readings are kept out of the stem rule.
        const std::size_t dot = r.find('.');
        if (!name && dot != std::string_view::npos && ReadingKey(r.substr(0, dot)) == key)
          m.Offer(kKunStem, main, QueryField::kReading, r);
        else
          m.Offer(kReadingPrefix, main, QueryField::kReading, r);
      }
    }
  };
  // On comes before kun, so when the first reading of each matches by the same rule, the on
  // reading is the one reported.
  readings(e.on, false);
  readings(e.kun, false);
  readings(e.nanori, true);
  return m;
}

// Kanji without a frequency rank or a grade after those with one.
int RankOrLast(int n) { return n == 0 ? INT_MAX : n; }

}  // namespace

// The entry's fields are views into line, whose bytes must outlive it. On false the caller's entry
// is unchanged, because the fields are gathered in a local one.
bool ParseKanjiLine(std::string_view line, KanjiEntry& entry) {
  // A line that starts with an ASCII byte holds no kanji; this turns away "#" comments as well.
  if (line.empty() || static_cast<unsigned char>(line[0]) < 0x80) return false;
  KanjiEntry e;
  e.line = line;
  // This is the kind of reading that follows. T1 and T2 switch it, and it holds until the next
  // marker or the line's end.
  enum class Readings { kPlain, kName, kRadical } readings = Readings::kPlain;
  std::size_t i = 0;
  int field = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end;
    std::string_view text;
    // A meaning may contain spaces, so braces are looked for before the field is cut at the next
    // space.
    if (line[i] == '{') {
      end = line.find('}', i);
      // A brace that is never closed takes the rest of the line as its meaning.
      if (end == std::string_view::npos) end = line.size();
      e.meanings.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      ++field;
      continue;
    }
    end = std::min(line.find(' ', i), line.size());
    text = line.substr(i, end - i);
    i = end;
    ++field;
    if (field == 1) {
      // The first field must be exactly one character, of two or three bytes; a longer word means
      // that this is not a kanji line.
      if (CharLength(text, 0) != text.size()) return false;
      e.kanji = text;
      continue;
    }
    if (field == 2) {
      // The length is checked beside the digits, so the value is sure to fit the 16 bits of jis.
      if (text.size() != 4 || !std::all_of(text.begin(), text.end(), IsHexDigit)) return false;
      e.jis = static_cast<uint16_t>(NumberOf(text, 16));
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    // A reading may begin with a hyphen before its kana. The byte after the hyphen is tested so
    // that an ASCII field with a leading hyphen is not taken for one.
    if (lead >= 0x80 || (text[0] == '-' && text.size() > 1 &&
                         static_cast<unsigned char>(text[1]) >= 0x80)) {
      if (readings == Readings::kName) e.nanori.push_back(text);
      else if (readings == Readings::kRadical) e.radical_names.push_back(text);
      else if (IsOnReading(text)) e.on.push_back(text);
      else e.kun.push_back(text);
      continue;
    }
    // The markers are caught before the numbered fields, or they would end up in `other`.
    if (text == "T1") {
      readings = Readings::kName;
      continue;
    }
    if (text == "T2") {
      readings = Readings::kRadical;
      continue;
    }
    const auto [prefix, value] = PrefixAndValue(text);
    // What no member takes is kept as written, so no field of the line is lost.
    if (!ReadNumber(prefix, value, e)) e.other.push_back(text);
  }
  // C stands in for B only where it is given: "B7" alone makes both radicals 7, while "B1 C7"
  // keeps 1 and 7 apart. This has to wait until all fields are read, as it must not block a later
  // C.
  if (e.radical == 0) e.radical = e.nelson_radical;
  entry = std::move(e);
  return true;
}

bool IsKanjidic(std::string_view text) {
  std::size_t at = text.find_first_not_of('\n');
  while (at != std::string_view::npos && at < text.size()) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    // The header may stand on any of the leading "#" lines, as other comments are passed over.
    if (line.starts_with(kHeader)) return true;
    if (!line.starts_with('#')) {
      if (line.ends_with('\r')) line.remove_suffix(1);
      KanjiEntry e;
      // The first line that is no comment decides, so a large text of another kind is turned down
      // without reading it through.
      return ParseKanjiLine(line, e);
    }
    at = end + 1;
  }
  return false;
}

std::string_view RadicalOf(int number) {
  // Index 0 is only a filler that lets the classical numbers 1 to 214 index the table directly; it
  // is refused with the rest.
  if (number < 1 || number >= static_cast<int>(kRadicals.size())) return {};
  return kRadicals[static_cast<std::size_t>(number)];
}

// An unset grade gives an empty text, and a number without a wording of its own is shown bare.
std::string GradeText(int grade) {
  if (grade == 0) return {};
  if (grade >= 1 && grade <= 6) return "grade " + std::to_string(grade) + " (taught in elementary school)";
  if (grade == 8) return "secondary school (jōyō)";
  if (grade == 9 || grade == 10) return "for names (jinmeiyō)";
  return "grade " + std::to_string(grade);
}

std::string JlptText(int level) {
  return level == 0 ? std::string() : "old JLPT level " + std::to_string(level);
}

std::string FrequencyText(int rank) {
  if (rank == 0) return {};
  // The teens take "th" whatever their last digit: 112 gives 112th but 121 gives 121st. That is
  // why the last two digits are tested first.
  const int last2 = rank % 100;
  const char* suffix = last2 >= 11 && last2 <= 13 ? "th"
                       : rank % 10 == 1           ? "st"
                       : rank % 10 == 2           ? "nd"
                       : rank % 10 == 3           ? "rd"
                                                  : "th";
  std::string digits = std::to_string(rank);
  // Commas go in from the right, so the places still to come do not shift: 1234 has four digits,
  // at starts at 1 and gives "1,234". With three digits at starts at 0 and nothing is inserted.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits + suffix + " most used of " + kFrequencyRanked;
}

std::string RadicalText(int number) {
  if (number == 0) return {};
  const std::string_view r = RadicalOf(number);
  // 85 gives "85 水"; a number outside the table is still shown, without a radical.
  return r.empty() ? std::to_string(number) : std::to_string(number) + " " + std::string(r);
}

// The results are views into word, in the order of first use and without repeats.
std::vector<std::string_view> KanjiOfWord(std::string_view word) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < word.size()) {
    const std::size_t n = CharLength(word, i);
    const auto lead = static_cast<unsigned char>(word[i]);
    bool kanji = false;
    // Kana and symbols have lead bytes below the first kanji row. A three-byte character cut to
    // two keeps its 0x8F lead, which is below that row too, so it is not taken for a kanji.
    if (n == 2 && lead != kHalfWidthLead)
      kanji = lead >= kFirstKanjiRow && lead <= kLastKanjiRow &&
              static_cast<unsigned char>(word[i + 1]) >= 0xA1;
    else if (n == 3 && lead == kJisX0212Lead)
      kanji = static_cast<unsigned char>(word[i + 1]) >= kFirstKanjiRow &&
              static_cast<unsigned char>(word[i + 2]) >= 0xA1;
    const std::string_view c = word.substr(i, n);
    if (kanji && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    i += n;
  }
  return out;
}

// た.べる becomes たべる, and ショク and しょく get the same key. The key is a new string, so it can be
// compared with other keys but not used to find a place in the line.
std::string ReadingKey(std::string_view reading) {
  std::string key;
  key.reserve(reading.size());
  std::size_t i = 0;
  while (i < reading.size()) {
    const std::size_t n = CharLength(reading, i);
    const auto lead = static_cast<unsigned char>(reading[i]);
    if (n == 1) {
      // Only the ASCII dot and hyphen are dropped; other single bytes stay.
      if (reading[i] != '.' && reading[i] != '-') key += reading[i];
    } else if (n == 2 && lead == kKatakanaRow &&
               static_cast<unsigned char>(reading[i + 1]) <= kLastKatakanaFold) {
      // The two kana rows run in parallel, so changing the lead byte is enough: A5 A2 (ア) becomes
      // A4 A2 (あ). Katakana past ン have no hiragana at the same place and are kept as they are.
      key += static_cast<char>(kHiraganaRow);
      key += reading[i + 1];
    } else {
      key.append(reading.substr(i, n));
    }
    i += n;
  }
  return key;
}

std::string KanjidicPath(const std::string& option, const std::string& dictionary,
                         const std::string& packaged) {
  // A path given by option is returned without a look at the disk, so that a wrong one is reported
  // on opening and not quietly replaced by another file.
  if (!option.empty()) return option;
  const std::size_t slash = dictionary.rfind('/');
  // "dir/edict" gives "dir/kanjidic"; a dictionary path without a slash gives the bare name,
  // looked up in the working directory.
  const std::string beside =
      (slash == std::string::npos ? std::string() : dictionary.substr(0, slash + 1)) + kBesideName;
  struct stat st{};
  if (::stat(beside.c_str(), &st) == 0) return beside;
  if (::stat(packaged.c_str(), &st) == 0) return packaged;
  // An empty path means that neither place has the file.
  return {};
}

// The text is not copied: the entries point into it, so the caller must keep it for as long as
// this object is used. Load is the way that keeps its own.
Kanjidic::Kanjidic(std::string_view text) { Read(text); }

void Kanjidic::Read(std::string_view text) {
  entries_.clear();
  by_kanji_.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    KanjiEntry e;
    if (ParseKanjiLine(line, e)) {
      // The offset is that of the line's first byte, and later serves both as a tie-breaker and as
      // the line's identity in query results.
      e.at = static_cast<uint32_t>(at);
      // The first line of a kanji given twice is the one found.
      by_kanji_.emplace(e.kanji, static_cast<uint32_t>(entries_.size()));
      // The map holds the index taken just before this push and not a pointer, because entries_
      // may move its elements as it grows.
      entries_.push_back(std::move(e));
    }
    at = end + 1;
  }
}

bool Kanjidic::Load(const std::string& path, std::string& error) {
  struct stat st{};
  const int fd = OpenOrdinaryFile(path, st);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // Offsets are 32 bits, as in the dictionary image.
  if (st.st_size >= static_cast<off_t>(UINT32_MAX)) {
    ::close(fd);
    error = path + ": too large for a kanji dictionary";
    return false;
  }
  // The string lives on the heap so that handing it to owned_ moves only the pointer. Moving the
  // string itself could move a short text's bytes and leave the entries' views dangling.
  auto text = std::make_unique<std::string>(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text->size()) {
    const ssize_t n = ::read(fd, text->data() + done, text->size() - done);
    // A signal before any byte came is no error; the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is made before the close, which may change errno.
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;  // shorter than it was: what was read is the file
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The buffer was sized from the file's status, so its unread tail is cut off before parsing.
  // This must come before Read, whose views need the final buffer.
  text->resize(done);
  Read(*text);
  // When this fails there are no entries, so nothing points into the local text that is freed on
  // return.
  if (entries_.empty()) {
    error = path + ": not a KANJIDIC file (no kanji line)";
    return false;
  }
  // Any older text is released only now, after Read has dropped the entries that pointed into it.
  owned_ = std::move(text);
  return true;
}

// The pointer is into entries_ and stays good until the next Read or Load.
const KanjiEntry* Kanjidic::Find(std::string_view kanji) const {
  const auto it = by_kanji_.find(kanji);
  return it == by_kanji_.end() ? nullptr : &entries_[it->second];
}

std::vector<KanjiHit> Kanjidic::Search(std::string_view query) const {
  std::vector<KanjiHit> hits;
  if (query.empty()) return hits;
  std::string lower(query);
  for (char& c : lower) c = Lower(c);
  // This lets a plain verb such as "eat" match the meaning "to eat" as equal.
  const std::string to_lower = "to " + lower;
  const std::string key = ReadingKey(query);
  struct Ranked {
    // The rule comes first, then main or other field, frequency, grade and place in the file. The
    // place is different for each entry, so the order is fixed even with an unstable sort.
    std::tuple<int, int, int, int, std::size_t> order;
    KanjiHit hit;
  };
  std::vector<Ranked> ranked;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const KanjiEntry& e = entries_[i];
    const Match m = MatchOf(e, query, lower, to_lower, key);
    // A kanji without a match must go here, before TierOf would give it a tier.
    if (m.rule == kNoRule) continue;
    ranked.push_back({{m.rule, m.later, RankOrLast(e.frequency), RankOrLast(e.grade), i},
                      {&e, TierOf(m.rule), m.field, m.matched}});
  }
  std::sort(ranked.begin(), ranked.end(),
            [](const Ranked& a, const Ranked& b) { return a.order < b.order; });
  hits.reserve(ranked.size());
  for (const Ranked& r : ranked) hits.push_back(r.hit);
  return hits;
}

void SearchKanjidic(const Kanjidic& kanjidic, const std::vector<KanjiQueryForm>& forms,
                    const QueryRequest& request, QueryResult& result) {
  struct Placed {
    // A lower tier value comes first, whatever form it came from; within a tier, forms that are
    // not romaji lead, and then each form keeps its own ranking.
    std::tuple<int, bool, std::size_t> order;  // tier, romaji, place in its form's list
    std::size_t form;
    KanjiHit hit;
  };
  std::vector<Placed> placed;
  for (std::size_t f = 0; f < forms.size(); ++f) {
    const std::vector<KanjiHit> hits = kanjidic.Search(forms[f].text);
    for (std::size_t i = 0; i < hits.size(); ++i)
      placed.push_back({{static_cast<int>(hits[i].tier), forms[f].romaji, i}, f, hits[i]});
  }
  // Two forms can have hits with the same tier, romaji flag and place; stability then keeps them
  // in the order of forms.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.order < b.order; });
  bool better = false;
  for (const Placed& p : placed) better = better || p.hit.tier != QueryTier::kPrefix;
  // Prefix matches are shown only when asked for or when there is nothing better.
  const bool prefixes = request.all || !better;
  result.prefix_only = !better && !request.all && !placed.empty();
  result.hits.clear();
  result.total = 0;
  std::vector<const KanjiEntry*> shown;
  for (const Placed& p : placed) {
    if (p.hit.tier == QueryTier::kPrefix && !prefixes) continue;
    // One kanji may be found through several forms. The list is sorted best first, so the
    // placement kept is its best.
    if (std::find(shown.begin(), shown.end(), p.hit.entry) != shown.end()) continue;
    shown.push_back(p.hit.entry);
    ++result.total;
    // The loop goes on past the limit so that total counts every distinct kanji and not just those
    // returned.
    if (result.hits.size() >= request.limit) continue;
    const KanjiEntry& e = *p.hit.entry;
    QueryHit h;
    h.line = e.at;
    h.text = e.line;
    h.tier = p.hit.tier;
    h.field = p.hit.field;
    // matched is a view into the entry's own line, which makes the pointer difference a byte
    // offset. A rule that offered a copied string would break this.
    h.match_at = static_cast<uint32_t>(p.hit.matched.data() - e.line.data());
    h.match_len = static_cast<uint32_t>(p.hit.matched.size());
    h.form = forms[p.form].text;
    h.romaji = forms[p.form].romaji;
    result.hits.push_back(std::move(h));
  }
}

}  // namespace zelk
