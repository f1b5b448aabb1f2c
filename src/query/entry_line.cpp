// A line's senses, tags and glosses, gathered from ReadEntry's glosses.
#include "query/entry_line.h"

#include <algorithm>

namespace zelk {

// Gathers a dictionary line into flat lists of tags and glosses, with each sense holding index
// ranges into them, and answers questions about the result. ReadEntryLine must fill the EntryLine
// first; its text and spans refer to the caller's line, which has to outlive it.
std::vector<const EntryTag*> EntryLine::AllTags() const {
  std::vector<const EntryTag*> all;
  for (const EntryTag* t : tags)
    if (std::find(all.begin(), all.end(), t) == all.end()) all.push_back(t);
  return all;
}

std::string EntryLine::PartOfSpeechOf(std::size_t sense) const {
  // Walks back from the sense asked for to the nearest one that names a part of speech; a sense
  // past the end starts at the last.
  for (std::size_t s = std::min(sense + 1, senses.size()); s-- > 0;) {
    std::string words = PartOfSpeechWords(TagsOf(senses[s]));
    if (!words.empty()) return words;
  }
  return {};
}

void ReadEntryLine(std::string_view line, EntryLine& e) {
  e.text = line;
  e.parts = EntryParts{};
  e.senses.clear();
  e.tags.clear();
  e.glosses.clear();
  ReadEntry(line, e.parts, [&](const GlossPart& g) {
    // Only the last sense is compared, so a number that returns after another opens a new sense.
    // Its ranges start empty at the lists' present ends.
    if (e.senses.empty() || e.senses.back().number != g.sense) {
      const auto t = static_cast<uint32_t>(e.tags.size());
      const auto s = static_cast<uint32_t>(e.glosses.size());
      e.senses.push_back({g.sense, t, t, s, s});
    }
    EntrySense& sense = e.senses.back();
    // Only the last sense grows, so each sense's tags stay together.
    auto add = [&](const EntryTag& tag) {
      // The search starts at this sense's first tag, so a tag used by an earlier sense is still
      // added here. Tags are compared and kept by address.
      const auto first = e.tags.begin() + sense.tags_at;
      if (std::find(first, e.tags.end(), &tag) != e.tags.end()) return;
      e.tags.push_back(&tag);
      ++sense.tags_end;
    };
    ForEachTagOf(line, g, add);
    e.glosses.push_back(g.body);
    ++sense.glosses_end;
  });
}

FieldSpot LocateInEntry(const EntryLine& e, uint32_t at, uint32_t len) {
  FieldSpot spot;
  const uint32_t end = at + len;
  auto inside = [&](Span r) { return at >= r.at && at < r.end; };
  // The first byte alone picks the field, and the end is cut to it: at 12 with len 10 in a field
  // from 10 to 15 gives from 2 and to 5.
  auto clip = [&](Span r, FieldPart part) {
    spot.part = part;
    spot.field = r;
    spot.from = at - r.at;
    spot.to = std::min(end, r.end) - r.at;
  };
  if (inside(e.parts.headword_field)) {
    clip(e.parts.headword_field, FieldPart::kHeadword);
    return spot;
  }
  if (e.parts.has_reading && inside(e.parts.reading_field)) {
    clip(e.parts.reading_field, FieldPart::kReading);
    return spot;
  }
  for (std::size_t s = 0; s < e.senses.size(); ++s) {
    const std::span<const Span> glosses = e.GlossesOf(e.senses[s]);
    for (std::size_t g = 0; g < glosses.size(); ++g) {
      if (inside(glosses[g])) {
        clip(glosses[g], FieldPart::kGloss);
        spot.sense = s;
        spot.gloss = g;
        return spot;
      }
    }
  }
  return spot;
}

std::string_view FieldPartName(FieldPart part) {
  switch (part) {
    case FieldPart::kHeadword: return "headword";
    case FieldPart::kReading: return "reading";
    case FieldPart::kGloss: return "gloss";
    case FieldPart::kOther: return "other";
  }
  return "other";
}

}  // namespace zelk
