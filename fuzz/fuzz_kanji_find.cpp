// Fuzzes what finds a kanji from outside input: the strokes' wire form and
// the drawing's limits, the component query (split, stroke range, search
// over the compiled-in component file), a component file of any bytes, and
// a kanji's words over a dictionary of any bytes.
//
// Input: byte 0 picks what the rest is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "query/handwriting.h"
#include "query/kanji_components.h"
#include "query/kanji_words.h"
#include "query/kanjidic.h"

namespace {

const zelk::Kanjidic& SmallKanjidic() {
  // 猫 and 海 in EUC-JP.
  static const std::string text =
      "\xC7\xAD 472D U732b B94 G8 S11 F1702 J2 {cat}\n\xB3\xA4 3324 U6d77 B85 G2 S9 F200 J3 {sea}\n";
  static const zelk::Kanjidic k(text);
  return k;
}

const zelk::KanjiComponents& Components() {
  static const zelk::KanjiComponents c = [] {
    zelk::KanjiComponents read;
    std::string error;
    if (!read.Read(zelk::KanjiComponentsText(), SmallKanjidic(), error)) std::abort();
    return read;
  }();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  switch (data[0] % 4) {
    case 0: {
      std::vector<zelk::PenStroke> strokes;
      if (zelk::ParseStrokes(rest, strokes, error)) {
        std::size_t points = 0;
        for (const auto& s : strokes) points += s.size();
        if (strokes.empty() || strokes.size() > zelk::kMaxStrokes || points > zelk::kMaxPoints) std::abort();
        zelk::Drawing d{zelk::kMaxBoxSide, zelk::kMaxBoxSide, strokes};
        (void)zelk::CheckDrawing(d, error);
      } else if (!strokes.empty() || error.empty()) {
        std::abort();
      }
      break;
    }
    case 1: {
      zelk::ComponentQuery q;
      const std::size_t cut = rest.find('|');
      if (!zelk::SplitComponents(rest.substr(0, cut), q.components, error)) break;
      if (cut != std::string_view::npos && !zelk::ParseStrokeRange(rest.substr(cut + 1), q.strokes, error)) break;
      zelk::ComponentAnswer a;
      if (Components().Search(q, a, error)) {
        if (a.narrowing.size() != Components().components().size()) std::abort();
        for (const zelk::KanjiEntry* e : a.kanji)
          if (!e || (!q.strokes.any() && (e->strokes < q.strokes.low || e->strokes > q.strokes.high))) std::abort();
      }
      break;
    }
    case 2: {
      zelk::KanjiComponents c;
      if (c.Read(rest, SmallKanjidic(), error))
        for (const zelk::KanjiEntry& e : SmallKanjidic().entries())
          for (int i : c.ComponentsOf(e.kanji))
            if (i < 0 || static_cast<std::size_t>(i) >= c.components().size()) std::abort();
      break;
    }
    default: {
      const zelk::KanjiWords words(rest);
      for (const zelk::KanjiEntry& e : SmallKanjidic().entries())
        for (std::string_view line : words.Commonest(e.kanji, 10))
          if (line.data() < rest.data() || line.data() + line.size() > rest.data() + rest.size()) std::abort();
      break;
    }
  }
  return 0;
}
