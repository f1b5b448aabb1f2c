// A dictionary line in EDICT's layout split into what the page shows:
//   HEADWORD [READING] /(pos) (1) gloss/gloss/(pos) (2) gloss/(P)/
// Each "/"-separated gloss may open with tags in parentheses ("(v1,vt)",
// "(uk)") and a sense number "(2)"; a number starts a new sense, and the
// glosses without one belong to the sense before them. "(P)", a gloss of
// its own, marks a common word. Only the tags of the table in entry_tags.h
// are tags: any other opening parenthesis is the gloss's own text. The
// split works on the line's EUC-JP bytes, whose multibyte characters never
// hold ASCII bytes, so the ranges can be matched with the engine's.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zelk {

struct ByteRange {
  uint32_t at = 0;
  uint32_t len = 0;
  uint32_t end() const { return at + len; }
};

struct SenseFields {
  std::span<const std::string_view> tags;  // in the order written, each once
  std::span<const ByteRange> glosses;      // the text after the tags
};

// The senses view the two lists below, so that a line costs a few
// allocations, none when the fields are parsed again into the same object.
// Moving keeps the views; copying would not, so it is not allowed.
struct EntryFields {
  EntryFields() = default;
  EntryFields(EntryFields&&) = default;
  EntryFields& operator=(EntryFields&&) = default;
  EntryFields(const EntryFields&) = delete;
  EntryFields& operator=(const EntryFields&) = delete;

  ByteRange headword;
  bool has_reading = false;
  ByteRange reading;
  std::vector<SenseFields> senses;
  bool common = false;  // a "(P)" gloss

  std::vector<std::string_view> all_tags;
  std::vector<ByteRange> all_glosses;
};

EntryFields ParseEntryFields(std::string_view line);
// The same into fields, whose lists keep their room from line to line.
void ParseEntryFields(std::string_view line, EntryFields& into);

// Where in the fields a byte range of the line lies.
enum class FieldPart { kHeadword, kReading, kGloss, kOther };
struct FieldSpot {
  FieldPart part = FieldPart::kOther;
  std::size_t sense = 0, gloss = 0;  // for kGloss
  uint32_t from = 0, to = 0;         // the range clipped to the field, as offsets in it
};
FieldSpot LocateInFields(const EntryFields& fields, ByteRange match);

}  // namespace zelk
