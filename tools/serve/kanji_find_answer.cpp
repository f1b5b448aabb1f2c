// The component search and the handwriting recogniser of the core, as JSON.
#include "kanji_find_answer.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "query/euc_utf8.h"
#include "query/handwriting.h"
#include "query/kanji_components.h"

namespace zelk {

namespace {

using Json = nlohmann::ordered_json;

// Serves two ways of finding a kanji, by its components and stroke count or by strokes drawn by
// hand, and writes what is found as JSON. Each handler first asks whether the site has the engine
// it needs, then reads its parameters one by one and returns an error at the first bad one. Only
// then does it run the search or the recogniser and copy the results into a JSON tree, which Dump
// turns into the body. ParseCount is shared by the count and size parameters of both handlers.
constexpr std::size_t kMeaningsShown = 3;

// Compact output on one line. The replace handler puts U+FFFD for bytes that are not UTF-8, where
// the library's default would throw in the middle of an answer.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The list holds EUC-JP, so each text is converted before it enters the tree; without most the
// whole list is taken. An empty list gives [] and not null, because out starts as an array.
Json Texts(const std::vector<std::string_view>& list, std::size_t most = SIZE_MAX) {
  Json out = Json::array();
  for (std::size_t i = 0; i < list.size() && i < most; ++i) out.push_back(Utf8FromEuc(list[i]));
  return out;
}

// A count from 1 to most; false when the text is not one.
bool ParseCount(const std::string& text, std::size_t most, std::size_t& n) {
  // Six digits at most keep v below 1,000,000, so the sum below cannot overflow. Leading zeros
  // count as digits: "0000005" is refused.
  if (text.empty() || text.size() > 6) return false;
  std::size_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::size_t>(c - '0');
  }
  if (v < 1 || v > most) return false;
  n = v;
  return true;
}

Json ComponentList(const KanjiComponents& components) {
  Json list = Json::array();
  for (const KanjiComponent& c : components.components()) {
    Json also = Json::array();
    // Starts at 1, so the first spelling is not repeated under "also"; a component with a single
    // spelling gets an empty array.
    for (std::size_t i = 1; i < c.spellings.size(); ++i) also.push_back(c.spellings[i]);
    list.push_back({{"c", c.shown}, {"strokes", c.strokes}, {"also", also}});
  }
  return list;
}

}  // namespace

WebResponse ComponentsAnswer(const ServeSite& site, const ParsedTarget& target) {
  if (!site.components) return JsonResponse(404, ErrorJson("no KANJIDIC beside the dictionary"));
  const KanjiComponents& components = *site.components;
  const std::string* c = Param(target, "c");
  const std::string* strokes = Param(target, "strokes");
  std::size_t limit = kComponentKanjiLimit;
  // An absent limit keeps the default of 200, but an empty one ("limit=") is refused, as
  // ParseCount takes no empty text. An empty strokes, below, counts as not given.
  if (const std::string* l = Param(target, "limit"); l && !ParseCount(*l, kMaxLimit, limit))
    return JsonResponse(400, ErrorJson("limit takes a count from 1 to " + std::to_string(kMaxLimit)));
  ComponentQuery query;
  std::string error;
  if (c && !SplitComponents(*c, query.components, error)) return JsonResponse(400, ErrorJson(error));
  if (strokes && !strokes->empty() && !ParseStrokeRange(*strokes, query.strokes, error))
    return JsonResponse(400, ErrorJson(error));
  if (query.components.empty() && query.strokes.any()) {
    // Nothing chosen yet: the components to choose from, all of them open.
    Json all = Json::array();
    for (const KanjiComponent& k : components.components()) all.push_back(k.shown);
    return JsonResponse(200, Dump({{"components", ComponentList(components)},
                                   {"chosen", Json::array()},
                                   {"total", 0},
                                   {"kanji", Json::array()},
                                   {"narrowing", all}}));
  }
  ComponentAnswer answer;
  if (!components.Search(query, answer, error)) return JsonResponse(400, ErrorJson(error));
  Json chosen = Json::array();
  // The answer names components by their index in components(), so this list and the search must
  // use the same KanjiComponents object.
  for (int i : answer.chosen) chosen.push_back(components.components()[static_cast<std::size_t>(i)].shown);
  Json kanji = Json::array();
  // The limit cuts only the kanji written out, while "total" below keeps the full count: 350
  // matches without limit= give 200 entries and a total of 350.
  for (std::size_t i = 0; i < answer.kanji.size() && i < limit; ++i) {
    const KanjiEntry& e = *answer.kanji[i];
    kanji.push_back({{"kanji", Utf8FromEuc(e.kanji)},
                     {"strokes", e.strokes},
                     {"on", Texts(e.on)},
                     {"kun", Texts(e.kun)},
                     {"meanings", Texts(e.meanings, kMeaningsShown)}});
  }
  Json narrowing = Json::array();
  // One flag for each component, at the same index as in components(); those set are written by
  // their shown form.
  for (std::size_t i = 0; i < answer.narrowing.size(); ++i)
    if (answer.narrowing[i]) narrowing.push_back(components.components()[i].shown);
  return JsonResponse(200, Dump({{"chosen", chosen},
                                 {"total", answer.kanji.size()},
                                 {"kanji", kanji},
                                 {"narrowing", narrowing}}));
}

WebResponse HandwritingAnswer(const ServeSite& site, const ParsedTarget& target) {
  const bool model = site.handwriting && site.handwriting->is_open();
  const std::string* s = Param(target, "s");
  // Without strokes the handler describes itself, with status 200 even when there is no model, so
  // a client can learn the limits and the reason before it sends a drawing.
  if (!s) {
    Json about = {{"model", model}};
    if (!model) about["note"] = site.handwriting_note.empty() ? "no handwriting model" : site.handwriting_note;
    about["limits"] = {{"strokes", kMaxStrokes},
                       {"points", kMaxPoints},
                       {"side", kMaxBoxSide},
                       {"candidates", kMaxCandidates}};
    return JsonResponse(200, Dump(about));
  }
  // Comes before the other parameters are read: without a model even a malformed w is answered
  // 503, not 400.
  if (!model)
    return JsonResponse(503, ErrorJson(site.handwriting_note.empty() ? "no handwriting model"
                                                                     : site.handwriting_note));
  Drawing drawing;
  // side is scratch space for w and then h; when either is absent, the Drawing keeps its own
  // default for it. best starts at the maximum, which is what a request without n gets.
  std::size_t side = 0, best = kMaxCandidates;
  if (const std::string* w = Param(target, "w")) {
    if (!ParseCount(*w, kMaxBoxSide, side))
      return JsonResponse(400, ErrorJson("w takes a width from 1 to " + std::to_string(kMaxBoxSide)));
    drawing.width = static_cast<int>(side);
  }
  if (const std::string* h = Param(target, "h")) {
    if (!ParseCount(*h, kMaxBoxSide, side))
      return JsonResponse(400, ErrorJson("h takes a height from 1 to " + std::to_string(kMaxBoxSide)));
    drawing.height = static_cast<int>(side);
  }
  if (const std::string* n = Param(target, "n"); n && !ParseCount(*n, kMaxCandidates, best))
    return JsonResponse(400, ErrorJson("n takes a count from 1 to " + std::to_string(kMaxCandidates)));
  std::string error;
  std::vector<Candidate> candidates;
  // The order matters: Recognize runs only on strokes that parsed, and error holds the reason of
  // whichever step failed.
  if (!ParseStrokes(*s, drawing.strokes, error) ||
      !site.handwriting->Recognize(drawing, best, candidates, error))
    return JsonResponse(400, ErrorJson(error));
  // Keeps the recogniser's order. A score of 0.7894 becomes 789.4, is rounded to 789 and is
  // written as 0.789.
  Json list = Json::array();
  for (const Candidate& c : candidates) {
    // The score to three places: enough to order them, and no float noise.
    list.push_back({{"c", c.character}, {"score", static_cast<double>(std::lround(c.score * 1000)) / 1000}});
  }
  return JsonResponse(200, Dump({{"candidates", list}}));
}

}  // namespace zelk
