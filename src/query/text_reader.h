// The text reader: a line of Japanese in, its dictionary words out, each
// with the entry the query engine ranks first for it where it stands.
//
// The line is first normalised (text_normalise.h): half-width katakana and
// full-width ASCII folded, zero-width characters dropped, and for a long
// vowel mark, 々 and ヶ/ケ a second spelling to look up. Then every span
// that the dictionary knows is an edge of a lattice over the line:
//   - a headword or reading equal to the span;
//   - a dictionary form of the span found by deinflection (its chain kept);
//   - a number with or without a counter (text_numbers.h);
//   - where nothing else starts, an unknown span: a run of katakana, of
//     Latin letters and digits, or one other character. Punctuation is
//     always a span of its own, so nothing known ever swallows it.
// The split is the cheapest path through the lattice (costs below, lower
// better), so a line is cut as a whole, never word by word.
//
// Costs of an edge (see EdgeCost in text_reader.cpp):
//   kWordCost           every word: fewer, longer words win
//   - kCommonBonus      the entry carries (P)
//   + chain cost / 2    a deinflected form: fewer inflection steps win (of
//                       two that cost the same, the one running text has more)
//   + kWrittenImperativeCost  an ichidan imperative in よ (居よ), rare in speech
//   + kKanaOfKanjiCost  a kana span matching only the reading of a word
//                       written in kanji and not marked (uk): はあり is は + あり,
//                       not 羽蟻
//   + kOneKanjiCost     a word of one kanji (その内容 is その + 内容)
//   + kOneKanaCost      a word of one kana that is no particle
//   kUnknownCost        an unknown span, per span
//   kNumberCost         a number (with its counter)
// A particle or auxiliary of its own is an ordinary word, so it is a word
// of its own unless a longer word (an inflected form, a compound that the
// dictionary has) covers it more cheaply.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "query/query.h"

namespace zelk {

// A line that is not well-formed UTF-8.
struct TextError {
  std::string message;
};

enum class TextWordKind : uint8_t {
  kWord,     // a dictionary word (maybe inflected)
  kNumber,   // a number, with its counter when it has one
  kUnknown,  // a span the dictionary does not know (no entries)
};

// A part of a word's surface and its reading, for furigana: offsets in
// code points within the surface. Only kanji parts have one.
struct TextRuby {
  uint32_t at = 0, length = 0;
  std::string reading;  // UTF-8 hiragana
};

struct TextWord {
  uint32_t start = 0, length = 0;  // code points within the line
  std::string surface;             // UTF-8, as the line has it
  TextWordKind kind = TextWordKind::kUnknown;
  std::string form;                // UTF-8: the dictionary form looked up
  std::string reading;             // UTF-8: the reading of the surface; empty when unknown
  std::vector<std::string> chain;  // deinflection rule names, outermost first
  std::string chain_text;          // "past of polite", empty when none
  std::vector<ChainStep> chain_steps;  // the chain as a learner reads it (ChainLine)
  std::vector<TextRuby> ruby;      // the readings of the surface's kanji parts
  // The entry chosen first, then the other entries that fit the same span,
  // in the engine's order; empty for an unknown span.
  std::vector<QueryHit> entries;
  bool found() const { return !entries.empty(); }
};

struct TextOptions {
  std::size_t other_entries = 8;  // entries kept beside the chosen one
};

struct TextCache;  // text_reader.cpp

class TextReader {
 public:
  // image and index as the engine takes them; all three outlive the reader.
  TextReader(std::string_view image, const QueryIndex& index, const QueryEngine& engine);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The words of one line (UTF-8, without its newline), in text order;
  // white space between words is in no word. Throws TextError when the
  // line is not well-formed UTF-8. A long line is read in pieces cut at
  // punctuation or space where it can be, so time and memory grow with
  // the line's length only. Lines may be read from several threads at once
  // (one at a time: what the reader learns of the dictionary it keeps for
  // the lines after).
  std::vector<TextWord> Read(std::string_view line, const TextOptions& options = {}) const;

 private:
  std::vector<TextWord> ReadHeld(std::string_view line, const TextOptions& options) const;

  std::string_view image_;
  const QueryIndex& index_;
  const QueryEngine& engine_;
  std::unique_ptr<TextCache> cache_;
  mutable std::mutex lock_;
};

// Whether some word of words was found in the dictionary (or is a number).
bool AnyWordFound(const std::vector<TextWord>& words);

// The line with readings after its kanji parts: 猫[ねこ]が魚[さかな]を食[た]べた.
// line is what words were read from.
std::string Furigana(std::string_view line, const std::vector<TextWord>& words);

}  // namespace zelk
