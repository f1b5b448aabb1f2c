// The answers that find a kanji without typing it: by components and
// stroke count, and by handwriting.
//
//   GET /api/components
//       every component: {"components": [{"c": "氵", "strokes": 3,
//       "also": ["汁", "⺡"]}, ...], "narrowing": [...every one...],
//       "kanji": [], "total": 0}
//   GET /api/components?c=犭田&strokes=11&limit=N
//       c: the components, one character each (spaces and commas between
//       them are dropped), at most 32; strokes: N or N-M (1 to 99). Gives
//       {"chosen": ["犭", "田"], "total": 1, "kanji": [{"kanji": "猫",
//       "strokes": 11, "on": [...], "kun": [...], "meanings": [first three]},
//       ...at most limit (default 200, at most 1000)], "narrowing": [the
//       components that would still leave a kanji]}; 400 with {"error"} for
//       a component that is not one and the like; 404 without KANJIDIC.
//   GET /api/handwriting
//       {"model": true|false, "note": why not, "limits": {"strokes": 64,
//       "points": 2048, "side": 10000, "candidates": 10}}
//   GET /api/handwriting?s=STROKES&w=300&h=300&n=10
//       s: strokes as x,y,x,y,... separated by ";" in a box of w x h
//       (default 300 x 300), within the limits above; n: candidates, 1 to
//       10. The request line's 8 KiB (web_server.h) bounds it first: at
//       most some 2,000 points of short numbers. Gives {"candidates":
//       [{"c": "十", "score": 0.79}, ...]} best first; 400 with {"error"} for strokes past the limits or not
//       numbers; 503 without a model.
#pragma once

#include "handlers.h"
#include "query_string.h"

namespace zelk {

constexpr std::size_t kComponentKanjiLimit = 200;  // kanji of an answer without limit=

WebResponse ComponentsAnswer(const ServeSite& site, const ParsedTarget& target);
WebResponse HandwritingAnswer(const ServeSite& site, const ParsedTarget& target);

}  // namespace zelk
