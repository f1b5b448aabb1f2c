// A dictionary line read whole, as the front ends show it: its headword and
// reading fields, its senses with their tags and glosses, (P) and EntL. The
// reading is ReadEntry's (entry_parts.h), the one the ranking uses, so what
// a front end shows of a line is what the engine searched in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "query/entry_parts.h"
#include "query/entry_tags.h"

namespace zelk {

// One sense: its tags (each once, in the order written) and its glosses, as
// ranges of the line's lists below.
struct EntrySense {
  uint32_t number = 1;  // as written, "(2)"; 1 when the line numbers none
  uint32_t tags_at = 0, tags_end = 0;
  uint32_t glosses_at = 0, glosses_end = 0;
};

// A line's reading. Reading another line into the same object keeps the
// lists' room, so a run of lines costs no allocation once it has grown.
struct EntryLine {
  std::string_view text;
  EntryParts parts;  // headword and reading fields, (P), EntL, the ranking's marks
  std::vector<EntrySense> senses;
  std::vector<const EntryTag*> tags;
  std::vector<Span> glosses;

  std::string_view Text(Span s) const { return text.substr(s.at, s.end - s.at); }
  std::span<const EntryTag* const> TagsOf(const EntrySense& s) const {
    return std::span<const EntryTag* const>(tags).subspan(s.tags_at, s.tags_end - s.tags_at);
  }
  std::span<const Span> GlossesOf(const EntrySense& s) const {
    return std::span<const Span>(glosses).subspan(s.glosses_at, s.glosses_end - s.glosses_at);
  }
  // The tags of the whole line, each once, in the order written.
  std::vector<const EntryTag*> AllTags() const;
  // The words of a sense's parts of speech ("Godan verb, intransitive"),
  // which hold for the senses after it until one names its own.
  std::string PartOfSpeechOf(std::size_t sense) const;
};

// Reads line (EUC-JP or UTF-8, without its newline) into into.
void ReadEntryLine(std::string_view line, EntryLine& into);

// Where in the line's fields a byte range of it lies.
enum class FieldPart { kHeadword, kReading, kGloss, kOther };
struct FieldSpot {
  FieldPart part = FieldPart::kOther;
  std::size_t sense = 0, gloss = 0;  // for kGloss: the sense, and the gloss within it
  uint32_t from = 0, to = 0;         // the range clipped to the field, as offsets in it
  Span field;                        // the field itself, for any part but kOther
};
FieldSpot LocateInEntry(const EntryLine& entry, uint32_t at, uint32_t len);

std::string_view FieldPartName(FieldPart part);

}  // namespace zelk
