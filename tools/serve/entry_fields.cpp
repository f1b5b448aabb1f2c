// The split of an EDICT line into headword, reading, senses and tags.
#include "entry_fields.h"

#include <algorithm>

#include "entry_tags.h"

namespace zelk {

namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tags of one parenthesised group, when every comma-separated part is
// a known tag.
bool GroupTags(std::string_view group, std::vector<std::string_view>& tags) {
  std::vector<std::string_view> found;
  while (true) {
    const std::size_t comma = group.find(',');
    const std::string_view tag = group.substr(0, comma);
    if (!FindEntryTag(tag)) return false;
    found.push_back(tag);
    if (comma == std::string_view::npos) break;
    group.remove_prefix(comma + 1);
  }
  for (std::string_view t : found)
    if (std::find(tags.begin(), tags.end(), t) == tags.end()) tags.push_back(t);
  return true;
}

}  // namespace

EntryFields ParseEntryFields(std::string_view line) {
  EntryFields f;
  const std::size_t space = std::min(line.find(' '), line.size());
  std::size_t slash = line.find('/');
  const std::size_t head_end = std::min(space, slash == std::string_view::npos ? line.size() : slash);
  f.headword = {0, static_cast<uint32_t>(head_end)};
  const std::size_t open = line.find('[', head_end);
  if (open != std::string_view::npos && (slash == std::string_view::npos || open < slash)) {
    const std::size_t close = line.find(']', open);
    if (close != std::string_view::npos && (slash == std::string_view::npos || close < slash)) {
      f.has_reading = true;
      f.reading = {static_cast<uint32_t>(open + 1), static_cast<uint32_t>(close - open - 1)};
    }
  }
  if (slash == std::string_view::npos) return f;

  std::size_t at = slash + 1;
  while (at < line.size()) {
    std::size_t end = std::min(line.find('/', at), line.size());
    std::string_view seg = line.substr(at, end - at);
    std::size_t start = at;
    const std::size_t seg_end = end;
    at = end + 1;
    if (seg.empty()) continue;
    if (seg == "(P)") {
      f.common = true;
      continue;
    }
    if (seg.substr(0, 4) == "EntL" && end >= line.size() - 1) continue;  // EDICT2's entry number

    // The opening groups: tags and a sense number.
    std::vector<std::string_view> tags;
    bool numbered = false;
    while (start < seg_end && line[start] == '(') {
      const std::size_t close = line.find(')', start);
      if (close == std::string_view::npos || close >= seg_end) break;
      const std::string_view group = line.substr(start + 1, close - start - 1);
      if (AllDigits(group)) {
        numbered = true;
      } else if (!GroupTags(group, tags)) {
        break;
      }
      start = close + 1;
      while (start < seg_end && line[start] == ' ') ++start;
    }
    const bool new_sense = f.senses.empty() || numbered ||
                           (!tags.empty() && !f.senses.back().glosses.empty() &&
                            FindEntryTag(tags.front())->kind == TagKind::kPartOfSpeech);
    if (new_sense) f.senses.emplace_back();
    SenseFields& sense = f.senses.back();
    for (std::string_view t : tags)
      if (std::find(sense.tags.begin(), sense.tags.end(), t) == sense.tags.end())
        sense.tags.push_back(t);
    if (start < seg_end)
      sense.glosses.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(seg_end - start)});
  }
  // A sense of tags alone has nothing to show.
  f.senses.erase(std::remove_if(f.senses.begin(), f.senses.end(),
                                [](const SenseFields& s) { return s.glosses.empty(); }),
                 f.senses.end());
  return f;
}

FieldSpot LocateInFields(const EntryFields& fields, ByteRange match) {
  FieldSpot spot;
  auto inside = [&](ByteRange r) { return match.at >= r.at && match.at < r.end(); };
  auto clip = [&](ByteRange r, FieldPart part) {
    spot.part = part;
    spot.from = match.at - r.at;
    spot.to = std::min(match.end(), r.end()) - r.at;
  };
  if (inside(fields.headword)) {
    clip(fields.headword, FieldPart::kHeadword);
    return spot;
  }
  if (fields.has_reading && inside(fields.reading)) {
    clip(fields.reading, FieldPart::kReading);
    return spot;
  }
  for (std::size_t s = 0; s < fields.senses.size(); ++s) {
    const auto& glosses = fields.senses[s].glosses;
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

}  // namespace zelk
