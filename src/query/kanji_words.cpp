// The words of each kanji, ranked once when the text is read.
#include "query/kanji_words.h"

#include <algorithm>
#include <tuple>

#include "query/entry_parts.h"
#include "query/kanjidic.h"

namespace zelk {

namespace {

// Only the line's start has to be stored, as its end is found again here; the constructor and
// Commonest thus cut lines alike.
std::string_view LineAt(std::string_view text, uint32_t at) {
  const std::size_t end = std::min(text.find('\n', at), text.size());
  std::string_view line = text.substr(at, end - at);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

KanjiWords::KanjiWords(std::string_view text) : text_(text) {
  // Each kanji's lines with their rank: not common, demoted, headword bytes, offset.
  using Ranked = std::tuple<bool, bool, uint32_t, uint32_t>;
  // The keys are views into text, not copies, which is why text has to outlive the object.
  std::unordered_map<std::string_view, std::vector<Ranked>> ranked;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const auto offset = static_cast<uint32_t>(at);
    const std::string_view line = LineAt(text, offset);
    at = end + 1;
    if (line.empty() || line[0] == '#' || line.starts_with("\xA1\xA1")) continue;
    EntryParts parts;
    ReadEntry(line, parts, [](const GlossPart&) {});
    if (parts.headword_count == 0) continue;
    const Span head = parts.headwords[0];
    // Tuples compare from the left and false sorts before true, so common is negated to come
    // first. The length is that of the first headword, even for a kanji found only in a later one.
    // The offset settles ties.
    const Ranked r{!parts.common, parts.demoted || parts.first_demoted, head.end - head.at, offset};
    for (int h = 0; h < parts.headword_count; ++h) {
      const Span s = parts.headwords[h];
      for (std::string_view k : KanjiOfWord(line.substr(s.at, s.end - s.at))) {
        std::vector<Ranked>& list = ranked[k];
        // A kanji may stand in several headwords of one line. Lines are read in order, so
        // comparing with the last offset is enough to list the line once.
        if (list.empty() || std::get<3>(list.back()) != offset) list.push_back(r);
      }
    }
  }
  for (auto& [kanji, list] : ranked) {
    std::sort(list.begin(), list.end());
    std::vector<uint32_t>& lines = lines_[kanji];
    lines.reserve(list.size());
    // Only the offsets are kept; the order now carries the rank.
    for (const Ranked& r : list) lines.push_back(std::get<3>(r));
  }
}

std::vector<std::string_view> KanjiWords::Commonest(std::string_view kanji, std::size_t most) const {
  std::vector<std::string_view> out;
  const auto it = lines_.find(kanji);
  if (it == lines_.end()) return out;
  for (uint32_t at : it->second) {
    if (out.size() >= most) break;
    out.push_back(LineAt(text_, at));
  }
  return out;
}

}  // namespace zelk
