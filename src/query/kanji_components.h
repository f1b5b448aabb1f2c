// Finding a kanji by the components it is written with, and by its stroke
// count.
//
// The components come from the EDRDG's component file (RADKFILE), kept in
// the source as src/query/data/kanji-components.utf8 and compiled in
// (KanjiComponentsText). Its format, UTF-8, one item a line:
//
//   # ...              a comment (the file's header, with its licence)
//   $ 一 1             a component: "$", the component, its stroke count,
//   $ 汁 3 4653          and optionally the JIS code of a kanji or the name of
//   $ 艾 3 js03          an image that shows the component better
//   亜唖姶悪...        the kanji that contain the component above, any
//                      number of them a line, on any number of lines
//
// Where the file's character set has no form for a component, the file
// writes it as a kanji that contains it (汁 for 氵, 犯 for 犭, 艾 for 艹 ...;
// the lines with a JIS code or an image name mark most of them, and 邦 and
// 阡 stand for the two sides of 阝 unmarked). Here each such component is
// the radical itself: that is the spelling shown, and both it and the
// stand-in are accepted (kStandIns in the source lists them).
//
// A component that is a kanji itself is taken to contain itself, as the
// file mostly says (口 it lists under 囗 only).
//
// Only the kanji that KANJIDIC holds are found: the others have no stroke
// count to order them by nor anything to show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "query/kanjidic.h"

namespace zelk {

// The component file as compiled in (UTF-8).
std::string_view KanjiComponentsText();

// A query may name at most this many components (a kanji has far fewer).
constexpr std::size_t kMaxComponents = 32;
// Stroke counts a query may ask for: 1 to this.
constexpr int kMaxStrokeQuery = 99;

struct KanjiComponent {
  std::string shown;                   // UTF-8: the radical (氵), else the file's character
  std::string in_file;                 // UTF-8: the file's character (汁)
  int strokes = 0;                     // the file's stroke count of the component
  std::vector<std::string> spellings;  // every accepted spelling, shown first
};

// An inclusive range of stroke counts; low 0 means no range.
struct StrokeRange {
  int low = 0;
  int high = 0;
  bool any() const { return low == 0; }
};

// Reads "N" or "N-M" (1 <= N <= M <= kMaxStrokeQuery); false with a
// one-line reason otherwise.
bool ParseStrokeRange(std::string_view text, StrokeRange& range, std::string& error);

// The characters of UTF-8 text as separate spellings, spaces and commas
// (ASCII and ideographic) dropped: "犭田", "犭 田" and "犭,田" give 犭 and 田.
// False with a reason when the text is not UTF-8.
bool SplitComponents(std::string_view utf8, std::vector<std::string>& out, std::string& error);

struct ComponentQuery {
  std::vector<std::string> components;  // UTF-8 spellings, each one character
  StrokeRange strokes;
};

struct ComponentAnswer {
  std::vector<int> chosen;                // the components asked for, each once
  std::vector<const KanjiEntry*> kanji;   // the kanji that contain all of them, in order
  // For every component (by index), whether adding it to the query would
  // still leave a kanji (within the stroke range); false for the chosen ones.
  std::vector<bool> narrowing;
};

class KanjiComponents {
 public:
  // Reads the component file text against KANJIDIC, which must outlive
  // this object; false with a reason naming the line when the text is not
  // a component file.
  bool Read(std::string_view text, const Kanjidic& kanjidic, std::string& error);

  const std::vector<KanjiComponent>& components() const { return components_; }

  // The component spelled so (UTF-8, either spelling), or -1.
  int Find(std::string_view spelling) const;

  // The components of a kanji (EUC-JP), in the file's order; empty for a
  // kanji the file does not hold.
  std::vector<int> ComponentsOf(std::string_view kanji_euc) const;

  // The kanji that contain every component of the query, within its stroke
  // range, ordered by stroke count, then frequency (KANJIDIC's F, the kanji
  // without one after), then grade (none last), then code point. A query
  // without components lists the kanji of its stroke range. False with a
  // one-line reason for a spelling that is no component, more than
  // kMaxComponents, or neither a component nor a stroke range.
  bool Search(const ComponentQuery& query, ComponentAnswer& answer, std::string& error) const;

 private:
  using Bits = std::vector<uint64_t>;
  // The kanji of the range: every bit set from first to end (ids are in
  // the search's order, so a stroke range is a run of them).
  Bits RangeBits(const StrokeRange& range) const;

  std::vector<KanjiComponent> components_;
  std::unordered_map<std::string, int> by_spelling_;
  std::vector<const KanjiEntry*> kanji_;             // by id, in the search's order
  std::unordered_map<std::string_view, uint32_t> id_of_;  // EUC-JP kanji -> id
  std::vector<Bits> holders_;                        // by component: its kanji's ids
  std::vector<std::vector<uint16_t>> parts_;         // by kanji id: its components
};

}  // namespace zelk
