// The words of a dictionary that use a kanji, commonest first: what a
// learner reads beside the kanji.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelk {

class KanjiWords {
 public:
  KanjiWords() = default;
  // Reads every line of text (EDICT's layout, EUC-JP), which must outlive
  // this object: each kanji of a line's headwords (KanjiOfWord) gets the
  // line. Lines that start with "#" or "　" (EDICT's header) are skipped.
  explicit KanjiWords(std::string_view text);

  // The lines (without newline) whose headword uses the kanji (EUC-JP), at
  // most `most`: common words (P) first, irregular spellings and words of
  // archaic or rare first senses last, then shorter headwords first, then
  // in the text's order.
  std::vector<std::string_view> Commonest(std::string_view kanji, std::size_t most) const;

 private:
  std::string_view text_;
  std::unordered_map<std::string_view, std::vector<uint32_t>> lines_;  // kanji -> line starts, ranked
};

}  // namespace zelk
