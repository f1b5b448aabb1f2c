// Which Japanese words an English-Japanese dictionary gives for an English
// word, and in what place: a sign of the word a learner means by it that
// compares across readings and parts of speech, which a word's frequency
// from IPAdic or an input method's candidates do not (station: 駅 is given,
// 牧場 is not; train: 列車, 電車, 汽車 in that order).
//
// The dictionary is read in the dictd format (a .index file of "headword
// TAB offset TAB length" lines, the numbers in dictd's base 64, and the
// text, gzip- or dictzip-compressed or plain). An entry's first line is its
// headword; each sense then has a line of translations separated by ", ",
// perhaps numbered ("3. 駅, 停留所, 停車場"), before its English definition.
// Debian's dict-freedict-eng-jpn (WikDict, from Wiktionary's translation
// tables) is such a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Where Debian installs the English-Japanese FreeDict dictionary.
constexpr char kPackagedEnglishJapanese[] = "/usr/share/dictd/freedict-eng-jpn";

class Translations {
 public:
  // Reads base.index and base.dict.dz (or base.dict). False when nothing
  // could be read; the translations then stay empty.
  bool ReadDictd(const std::string& base);

  // Takes word (EUC-JP) as a translation of english at place (0 the first
  // of its sense).
  void Add(std::string_view english, std::string_view word, uint32_t place);

  // Where word (EUC-JP) stands among the translations of english (letters
  // of either case; a leading "to " of a verb set aside), at best: 0 not
  // among them, 1 third or later in its sense, 2 second, 3 first.
  uint32_t Place(std::string_view english, std::string_view word) const;

  bool empty() const { return pairs_.empty(); }

 private:
  // A hash of each English word and translation, its low two bits holding
  // the place (as Place gives it); sorted.
  std::vector<uint64_t> pairs_;
};

}  // namespace zelk
