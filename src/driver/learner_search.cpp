// Learner search: the query engine's lines for the key, in rank order,
// shown by the lookup's list walk.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/zelk.h"

namespace zelk {
namespace {

// The engine, opened on the first learner search over the image in memory:
// its index from the .zkq file beside the dictionary when that fits, else
// built in memory for this run (nothing is written). Null, with the reason
// in z.query_error, when it cannot be had.
const QueryEngine* LearnerEngine(Zelk& z) {
  if (z.query && z.query->engine) return z.query->engine.get();
  if (!z.query_error.empty()) return nullptr;
  const auto* bytes = reinterpret_cast<const char*>(z.dict.db.data());
  const std::size_t size = std::size_t{z.dict.dbyte} + 1;
  if (z.dict.db.size() < size) {
    z.query_error = "no dictionary image";
    return nullptr;
  }
  try {
    z.query = OpenQueryImage(std::string_view(bytes, size), z.names.Dname,
                             QueryIndexName(z.names.Dname), true);
  } catch (const QueryError& e) {
    z.query_error = e.message;
    return nullptr;
  }
  if (!z.query || !z.query->engine) z.query_error = "the query engine could not be made";
  return z.query ? z.query->engine.get() : nullptr;
}

}  // namespace

int RunLearnerSearch(LookupContext& lookup, Zelk& z) {
  z.list.clear();
  const QueryEngine* engine = LearnerEngine(z);
  if (!engine) {
    // Nothing to search with: said where the lines would be, then "No Match Found".
    lookup.gr.outtextxy(kLeftMargin, kFirstRow, z.query_error.c_str());
    return RunListLookup(lookup, z.list);
  }
  if (!z.input.key_lost && z.input.sch[0] != 0) {
    QueryRequest request;
    request.text = z.input.sch;
    while (!request.text.empty() && request.text.back() == ' ') request.text.pop_back();
    request.all = z.drv.wild != 0;  // F1: the prefix matches too, after the others
    const QueryResult result = engine->Search(request);
    z.list.reserve(result.hits.size());
    for (const QueryHit& hit : result.hits) {
      ListEntry entry;
      entry.s = hit.line;
      entry.m = hit.line + hit.match_at;
      // A prefix match shows the word it begins, as the index walk does;
      // the others the word or phrase that matched.
      entry.word_len = hit.tier == QueryTier::kPrefix ? 0 : hit.match_len;
      if (hit.tier == QueryTier::kDeinflected && !hit.chain_steps.empty()) {
        const std::string& word = hit.romaji && !result.kana.empty() ? result.kana : request.text;
        entry.chain = ChainLine(word, hit.chain_steps);
      }
      z.list.push_back(std::move(entry));
    }
  }
  return RunListLookup(lookup, z.list);
}

}  // namespace zelk
