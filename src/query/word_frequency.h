// How common a Japanese word is in running text, from the word costs of
// IPAdic, the morphological dictionary Debian ships for MeCab (package
// mecab-ipadic: CSV files in EUC-JP, one word form a row: surface, two
// connection ids, the cost, parts of speech, conjugation, base form,
// reading in katakana, pronunciation).
//
// A word's cost was estimated from a tagged newspaper corpus: the lower,
// the more often the word was seen. The costs of one part of speech
// compare well; across parts of speech they compare only roughly, which
// is why the level is one feature among others of the ranking (query.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "query/translations.h"

namespace zelk {

// Where Debian installs IPAdic's CSV files.
constexpr char kPackagedIpadic[] = "/usr/share/mecab/dic/ipadic";

class WordFrequency {
 public:
  // Takes the cost of a word written word (EUC-JP) and read reading (EUC-JP
  // kana of either kind); the lowest cost of a word and reading counts.
  void Add(std::string_view word, std::string_view reading, int cost);

  // Reads every *.csv of dir but those of proper nouns; rows of conjugated forms other than the base
  // form are left out. False when no file could be read.
  bool ReadIpadic(const std::string& dir);

  // 0 when the word with that reading is unknown, else 1 (rarely seen) to
  // 31 (among the most often seen).
  uint32_t Level(std::string_view word, std::string_view reading) const;

  bool empty() const {
    return cost_.empty() && kanji_rank_.empty() && skk_line_.empty() && translations_.empty();
  }

  // Reads KANJIDIC (EUC-JP, one kanji a line): each kanji's place among the
  // 2,500 most frequent in newspapers (its F field). False when unreadable.
  bool ReadKanjidic(const std::string& file);

  // How common the rarest kanji of word is, from KANJIDIC's newspaper
  // ranks: 0 when word has no kanji KANJIDIC knows, else 1 (a kanji outside
  // the 2,500) to 15 (every kanji among the first hundred or so).
  uint32_t KanjiLevel(std::string_view word) const;

  // Reads an SKK dictionary (EUC-JP; "reading /candidate/candidate;note/"
  // a line, okurigana as one romaji letter after the reading): an input
  // method's candidates for each reading, the most used first.
  bool ReadSkk(const std::string& file);

  // Where the input method puts word among the candidates of its reading
  // (a verb or adjective by its stem and okurigana): 0 when that cannot be
  // told (a word of kana only, no input method read), 1 not a candidate,
  // 2 a later candidate, 3 the first.
  uint32_t InputOrder(std::string_view word, std::string_view reading) const;

  // An English-Japanese dictionary's translations (query/translations.h):
  // where word stands among those of the English gloss english, 0 (not
  // among them) to 3 (the first of a sense).
  Translations& translations() { return translations_; }
  uint32_t TranslationPlace(std::string_view english, std::string_view word) const {
    return translations_.Place(english, word);
  }
  bool HasTranslations() const { return !translations_.empty(); }

 private:
  Translations translations_;
  std::unordered_map<uint64_t, int> cost_;  // by a hash of the folded word and reading
  std::unordered_map<uint32_t, uint16_t> kanji_rank_;  // EUC-JP code → F rank (9999 for none)
  std::string skk_;  // the SKK file's bytes
  // The offsets in skk_ of the lines' keys, sorted by key; each key ends
  // at " /".
  std::vector<uint32_t> skk_line_;
  std::string_view SkkKey(uint32_t at) const;
};

// Where Debian installs the input method SKK's large dictionary.
constexpr char kPackagedSkk[] = "/usr/share/skk/SKK-JISYO.L";

// The levels cut the costs into steps of this many, from kFrequencyTopCost down.
constexpr int kFrequencyTopCost = 1500;
constexpr int kFrequencyStep = 250;

// IPAdic, KANJIDIC, SKK and the English-Japanese FreeDict dictionary as
// Debian installs them (or the folder in ZELK_IPADIC, the files in
// ZELK_KANJIDIC and ZELK_SKK, the dictd files named by ZELK_ENGLISH_JAPANESE
// without their .index and .dict.dz), read once on the first call; each
// part empty when not installed.
const WordFrequency& PackagedWordFrequency();

// The frequency an index of a dictionary image is built with: the packaged
// one, or none for a dictionary smaller than kFrequencyLeastBytes, whose
// index would take longer to read IPAdic for than to build.
constexpr std::size_t kFrequencyLeastBytes = 256 * 1024;
const WordFrequency* FrequencyFor(std::string_view image);

}  // namespace zelk
