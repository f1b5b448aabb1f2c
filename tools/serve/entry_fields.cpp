// The split of an EDICT line into headword, reading, senses and tags.
#include "entry_fields.h"

#include <algorithm>

#include "entry_tags.h"

namespace zelk {

namespace {

// Splits a line of the form "headword [reading] /(tags) gloss/gloss/" into byte ranges, and finds
// which of those fields a match falls in. ParseEntryFields collects tags and glosses in two flat
// lists and makes each sense a pair of spans into them. The tags are views of the line itself, so
// the line must outlive the fields, and the spans hold only while the lists are left alone.
// LocateInFields works on the finished ranges, with offsets counted from the start of the same
// line.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tags of one parenthesised group, when every comma-separated part is
// a known tag.
bool GroupTags(std::string_view group, std::vector<std::string_view>& tags) {
  // All the parts first: a group with one word that is no tag is text.
  for (std::string_view rest = group;;) {
    const std::size_t comma = rest.find(',');
    if (!FindEntryTag(rest.substr(0, comma))) return false;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  for (std::string_view rest = group;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view tag = rest.substr(0, comma);
    // A tag repeated across the groups of one segment is kept once, at its first place.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return true;
}

}  // namespace

EntryFields ParseEntryFields(std::string_view line) {
  EntryFields f;
  ParseEntryFields(line, f);
  return f;
}

// Refills f from scratch so that a caller can use one object for many lines. In "abc [de] /(n)
// dog/" the headword is bytes 0 to 2, the reading starts at 5 with length 2, and the gloss starts
// at 14 with length 3, given that n is a known tag.
void ParseEntryFields(std::string_view line, EntryFields& f) {
  f.headword = {};
  f.has_reading = false;
  f.reading = {};
  f.common = false;
  f.senses.clear();
  f.all_tags.clear();
  f.all_glosses.clear();
  // Each sense as index ranges into the lists while they grow: [tags, glosses).
  struct Open {
    uint32_t tags_at, tags_end, glosses_at, glosses_end;
  };
  // Indexes are used because a span taken now would dangle once a list reallocates.
  std::vector<Open> open;

  const std::size_t space = std::min(line.find(' '), line.size());
  const std::size_t slash = line.find('/');
  const std::size_t head_end = std::min(space, slash == std::string_view::npos ? line.size() : slash);
  f.headword = {0, static_cast<uint32_t>(head_end)};
  const std::size_t bracket = line.find('[', head_end);
  // Both brackets must come before the first slash, otherwise a bracket inside a gloss would pass
  // for a reading.
  if (bracket != std::string_view::npos && (slash == std::string_view::npos || bracket < slash)) {
    const std::size_t close = line.find(']', bracket);
    if (close != std::string_view::npos && (slash == std::string_view::npos || close < slash)) {
      f.has_reading = true;
      f.reading = {static_cast<uint32_t>(bracket + 1), static_cast<uint32_t>(close - bracket - 1)};
    }
  }
  if (slash == std::string_view::npos) return;

  std::vector<std::string_view> tags;
  std::size_t at = slash + 1;
  while (at < line.size()) {
    // The last segment may lack its closing slash; it then runs to the end of the line.
    const std::size_t end = std::min(line.find('/', at), line.size());
    const std::string_view seg = line.substr(at, end - at);
    std::size_t start = at;
    const std::size_t seg_end = end;
    at = end + 1;
    if (seg.empty()) continue;
    if (seg == "(P)") {
      f.common = true;
      continue;
    }
    // Only a segment that ends the line, with or without a closing slash, is skipped here;
    // elsewhere such text stays a gloss.
    if (seg.substr(0, 4) == "EntL" && end >= line.size() - 1) continue;  // EDICT2's entry number

    // The opening groups: tags and a sense number.
    tags.clear();
    bool numbered = false;
    while (start < seg_end && line[start] == '(') {
      const std::size_t close = line.find(')', start);
      // A parenthesis not closed within this segment belongs to the gloss.
      if (close == std::string_view::npos || close >= seg_end) break;
      const std::string_view group = line.substr(start + 1, close - start - 1);
      if (AllDigits(group)) {
        numbered = true;
      } else if (!GroupTags(group, tags)) {
        // start still points at the parenthesis, so a group that is not all tags stays in the
        // gloss with what follows it.
        break;
      }
      start = close + 1;
      while (start < seg_end && line[start] == ' ') ++start;
    }
    // A segment opens a sense when it is the first, carries a number, or begins with a
    // part-of-speech tag after a sense that already has a gloss. Other segments add to the current
    // sense. tags holds only names that FindEntryTag knew, so its result can be used directly.
    const bool new_sense = open.empty() || numbered ||
                           (!tags.empty() && open.back().glosses_end > open.back().glosses_at &&
                            FindEntryTag(tags.front())->kind == TagKind::kPartOfSpeech);
    if (new_sense) {
      // A sense's tags and glosses come one after the other in the lists:
      // a sense of tags alone is taken back.
      if (!open.empty() && open.back().glosses_end == open.back().glosses_at) {
        // all_glosses needs no such cut, because the dropped sense added nothing to it.
        f.all_tags.resize(open.back().tags_at);
        open.pop_back();
      }
      const auto t = static_cast<uint32_t>(f.all_tags.size());
      const auto g = static_cast<uint32_t>(f.all_glosses.size());
      open.push_back({t, t, g, g});
    }
    Open& sense = open.back();
    for (std::string_view t : tags) {
      // The search starts at this sense's own tags, so the same tag may appear again in another
      // sense.
      const auto first = f.all_tags.begin() + sense.tags_at;
      if (std::find(first, f.all_tags.end(), t) != f.all_tags.end()) continue;
      // Only the last sense grows, so each sense's tags stay together.
      f.all_tags.push_back(t);
      ++sense.tags_end;
    }
    // A segment of tags alone adds no gloss, and a following plain segment joins the same sense.
    if (start < seg_end) {
      f.all_glosses.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(seg_end - start)});
      ++sense.glosses_end;
    }
  }
  if (!open.empty() && open.back().glosses_end == open.back().glosses_at) open.pop_back();
  f.senses.reserve(open.size());
  for (const Open& o : open) {
    // The spans are made only now, when neither list will grow again.
    f.senses.push_back({std::span<const std::string_view>(f.all_tags).subspan(o.tags_at, o.tags_end - o.tags_at),
                        std::span<const ByteRange>(f.all_glosses).subspan(o.glosses_at, o.glosses_end - o.glosses_at)});
  }
}

FieldSpot LocateInFields(const EntryFields& fields, ByteRange match) {
  FieldSpot spot;
  // Only the start of the match decides the field; a match that runs past the field's end is cut
  // there.
  auto inside = [&](ByteRange r) { return match.at >= r.at && match.at < r.end(); };
  auto clip = [&](ByteRange r, FieldPart part) {
    spot.part = part;
    spot.from = match.at - r.at;
    // For a gloss at 14 with length 3, a match at 15 with length 5 gives from 1 and to 3.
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
  // A match that starts outside these fields, on a slash or in a tag for example, gets the default
  // spot.
  return spot;
}

}  // namespace zelk
