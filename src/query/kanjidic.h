// KANJIDIC, the kanji dictionary: its lines read into fields for a learner,
// lookup by kanji, and the learner's ranking of a search.
//
// The file is EUC-JP, one kanji a line, fields separated by single spaces;
// a line starting with "#" is a comment (the first line is the header):
//
//   猫 472D U732b B94 G8 S11 XJ15F25 F1702 J2 N2893 ... Ymao1 Wmyo ビョウ ねこ {cat}
//
// The fields read (the others are kept in `other` and not used):
//
//   field     form                 member      meaning
//   first     one kanji            kanji       the kanji itself
//   second    four hex digits      jis         its JIS X 0208 code (0x472D)
//   U         hex                  unicode     its Unicode scalar value (U+732B)
//   B         1 to 214             nelson_radical  the radical number of Nelson's
//                                              dictionary, the classical one for most kanji
//   C         1 to 214             radical     the classical (Kangxi) radical number,
//                                              given where it differs from B; radical
//                                              is B where there is no C (悪: B1, C61 心)
//   G         1-6, 8, 9, 10        grade       school grade 1-6; 8 the other jouyou
//                                              kanji, 9 and 10 jinmeiyou (names)
//   S         a count              strokes     the first S only: later ones are
//                                              common miscounts
//   F         1 to 2501            frequency   rank among the 2,501 kanji most used
//                                              in newspapers, 1 the most used
//   J         1 to 4               jlpt        level of the former four-level
//                                              Japanese-Language Proficiency Test, 4 easiest
//   katakana                       on          on readings
//   hiragana                       kun         kun readings: "." before the okurigana
//                                              (た.べる), "-" where it is a prefix or
//                                              suffix (みず-, -にく.い)
//   T1        marker               -           the readings after it are name readings
//   (reading)                      nanori      name readings (after T1)
//   T2        marker               -           the readings after it name the radical
//   (reading)                      radical_names
//   {...}     English, spaces in   meanings    one meaning between the braces
//
// A reading is on or kun by its first kana after any "-" (katakana: on).
// A number field whose value does not read as a number is kept in `other`.
// Absent numbers are 0.
//
// Every text member is a view into the text the line came from, EUC-JP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "query/query.h"

namespace zelk {

struct KanjiEntry {
  std::string_view line;  // the whole line without newline or carriage return
  uint32_t at = 0;        // the line's offset in the text it was read from
  std::string_view kanji;
  uint16_t jis = 0;
  uint32_t unicode = 0;
  int radical = 0;         // the classical radical: C, else B
  int nelson_radical = 0;  // B
  int grade = 0;
  int strokes = 0;
  int frequency = 0;
  int jlpt = 0;
  std::vector<std::string_view> on;
  std::vector<std::string_view> kun;
  std::vector<std::string_view> nanori;
  std::vector<std::string_view> radical_names;
  std::vector<std::string_view> meanings;  // without the braces
  std::vector<std::string_view> other;     // every other field, as it stands
};

// Reads one line (without its newline) into entry; false, entry untouched,
// for a comment, an empty line or a line that does not start with a kanji
// and its JIS code.
bool ParseKanjiLine(std::string_view line, KanjiEntry& entry);

// Whether text (a file's bytes, or an image with a newline before them)
// is KANJIDIC: its first line is KANJIDIC's header or its first line that
// is not a comment reads as a kanji line.
bool IsKanjidic(std::string_view text);

// The radical itself for a classical radical number (1 to 214), in UTF-8;
// empty for another number. Four radicals are given in the Japanese form
// of JIS X 0208 (戸 63, 青 174, 黄 201, 黒 203); five have no form there and
// are JIS X 0212 characters in EUC-JP (丨 2, 彐 58, 疒 104, 禸 114, 辵 162).
std::string_view RadicalOf(int number);

// What a grade (G) means, in words a learner reads: "grade 2 (taught in
// elementary school)" for 1 to 6, "secondary school (jōyō)" for 8 (the
// other jōyō kanji), "for names (jinmeiyō)" for 9 and 10; empty for 0
// (none); another number as "grade N".
std::string GradeText(int grade);

// The level of the former four-level test (J), never an N level of
// today's: "old JLPT level 2"; empty for 0.
std::string JlptText(int level);

// The frequency rank (F) among the newspapers' most used kanji:
// "328th most used of 2,500"; empty for 0.
std::string FrequencyText(int rank);

// The radical by number with its character: "94 犬"; empty for 0.
std::string RadicalText(int number);

// The kanji of an EUC-JP word, each once, in the order they first appear:
// the characters of the kanji rows of JIS X 0208 (and of JIS X 0212, three
// bytes from 0x8F). Kana, marks such as 々 and ASCII are not kanji.
std::vector<std::string_view> KanjiOfWord(std::string_view word);

// A reading as a search compares it: "." and "-" dropped, katakana as
// hiragana (ショク → しょく, た.べる → たべる).
std::string ReadingKey(std::string_view reading);

// Debian's KANJIDIC, from the kanjidic package.
constexpr char kPackagedKanjidic[] = "/usr/share/edict/kanjidic";

// Where a front end finds KANJIDIC: the file the user named (option) when
// given, else "kanjidic" in the dictionary's folder when there is one, else
// the packaged one when it is there; empty when there is none.
std::string KanjidicPath(const std::string& option, const std::string& dictionary,
                         const std::string& packaged = kPackagedKanjidic);

// One ranked kanji and why it matched.
struct KanjiHit {
  const KanjiEntry* entry = nullptr;
  QueryTier tier = QueryTier::kPrefix;
  QueryField field = QueryField::kHeadword;  // kReading for every kind of reading,
                                             // kGloss for a meaning
  std::string_view matched;                  // the matched field, within entry->line
};

class Kanjidic {
 public:
  Kanjidic() = default;
  Kanjidic(Kanjidic&&) = default;
  Kanjidic& operator=(Kanjidic&&) = default;

  // Reads every kanji line of text, which must outlive this object (the
  // engine's image). Offsets (KanjiEntry::at) are offsets in text.
  explicit Kanjidic(std::string_view text);

  // Reads the file path, which must be an ordinary file; false with a
  // one-line message naming the file when it cannot be read or holds no
  // kanji line.
  bool Load(const std::string& path, std::string& error);

  const std::vector<KanjiEntry>& entries() const { return entries_; }
  // The entry of one kanji (EUC-JP), or nullptr.
  const KanjiEntry* Find(std::string_view kanji) const;

  // Every kanji that matches query (EUC-JP), best first:
  //   kExact   1. the kanji itself
  //            2. a meaning equal to the query, or to "to QUERY" (letter case ignored)
  //            3. an on or kun reading equal to it (see ReadingKey: たべる and
  //               た.べる, しょく and ショク are equal)
  //   kWord    4. the query a whole word or phrase inside a meaning
  //            5. the stem of a kun reading, before its ".", equal to the query
  //            6. a name reading equal to it
  //   kPrefix  7. a reading (on, kun or name) beginning with the query
  //            8. a word of a meaning beginning with it
  // Each kanji comes once, at its best rule. Within a rule: the kanji whose
  // main field matched (its first meaning, its first on or first kun
  // reading: ショク of 食, not the rarer ショク of 続) before the others;
  // then by frequency rank (kanji without one after those with one), then
  // by grade (lower first, none last), then in the file's order.
  std::vector<KanjiHit> Search(std::string_view query) const;

 private:
  void Read(std::string_view text);

  std::unique_ptr<std::string> owned_;  // the file's bytes, when loaded from a file
  std::vector<KanjiEntry> entries_;
  std::unordered_map<std::string_view, uint32_t> by_kanji_;
};

// One form of what was typed, as the query engine looks it up: the text
// (EUC-JP) and whether it is the kana of letters typed as romaji.
struct KanjiQueryForm {
  std::string text;
  bool romaji = false;
};

// The query engine's search when its dictionary is KANJIDIC: every form's
// hits (Kanjidic::Search) in one list, each kanji once at its best place:
// by tier, the form as typed before its romaji kana, then each form's own
// order. As over EDICT, the prefix matches (kPrefix) come only with
// request.all, or when nothing ranks better (then result.prefix_only).
// Fills result's hits (QueryHit::line is the line's offset in the text
// the Kanjidic was read from, the engine's image) and total; leaves kana.
void SearchKanjidic(const Kanjidic& kanjidic, const std::vector<KanjiQueryForm>& forms,
                    const QueryRequest& request, QueryResult& result);

}  // namespace zelk
