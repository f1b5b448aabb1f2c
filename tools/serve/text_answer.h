// /api/text: the words of a text, read by the core's text reader, with the
// entries of each as /api/search gives them.
//
//   GET /api/text?t=TEXT
// TEXT is UTF-8, at most kMaxTextChars characters (a longer one, an empty
// one, or one that is not UTF-8 is 400); its lines (cut at newlines) are
// read one by one. The answer:
//   {"text": TEXT, "lines": [{"words": [WORD, ...]}, ...], "tags": {...}}
// and each WORD
//   {"start": N, "length": N,     code points within its line
//    "surface": "食べた", "kind": "word" | "number" | "unknown",
//    "form": "食べる", "reading": "たべた",
//    "ruby": [{"start": 0, "length": 1, "reading": "た"}],   offsets in the surface
//    "chain": {"rules": [...], "text": "past"} or null,
//    "entries": [ENTRY, ...]}    the chosen entry first, then the others for
//                                the span; none for an unknown span
// An ENTRY is as in /api/search; "tags" names every tag of them.
#pragma once

#include "handlers.h"
#include "query_string.h"

namespace zelk {

constexpr std::size_t kMaxTextChars = 800;   // t longer than this: 400
constexpr std::size_t kTextOtherEntries = 4;  // entries beside the chosen one, at most

WebResponse TextAnswer(const ServeSite& site, const ParsedTarget& target);

// The JSON body of /api/text for text (well-formed UTF-8).
std::string TextJson(const ServeSite& site, std::string_view text);

}  // namespace zelk
