// Learner search: the query engine's lines for the key, in rank order,
// shown by the lookup's list walk.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/zelk.h"
#include "query/euc_utf8.h"
#include "query/text_reader.h"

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
    QueryTrust trust;
    trust.record_of = z.names.ZKXname;
    trust.dictionary = z.dict.dict_file;
    trust.checked = z.dict.loaded_at;
    z.query = OpenQueryImage(std::string_view(bytes, size), z.names.Dname,
                             QueryIndexName(z.names.Dname), true, trust);
  } catch (const QueryError& e) {
    z.query_error = e.message;
    return nullptr;
  }
  if (!z.query || !z.query->engine) z.query_error = "the query engine could not be made";
  return z.query ? z.query->engine.get() : nullptr;
}

bool HasHighBytes(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return true;
  return false;
}

// The search line keeps kMaxTyped bytes and drops what is typed past them.
// A line with no room left for one more character may have been cut: its
// text may end in the first byte of a character whose rest was dropped.
bool LineFull(std::string_view typed) { return typed.size() + kKanaBytes > kMaxTyped; }

std::string_view WholeCharacters(std::string_view euc) {
  std::size_t i = 0;
  while (i < euc.size()) {
    const auto c = static_cast<unsigned char>(euc[i]);
    const std::size_t n = c < 0x80 ? 1 : c == 0x8F ? 3 : 2;  // 0x8F: three-byte JIS X 0212
    if (i + n > euc.size()) break;
    i += n;
  }
  return euc.substr(0, i);
}

// Said in the first word's row when the line was full: a learner pasting a
// sentence is told that only its start was read.
constexpr char kLineFullNote[] = "(the search line is full at 29 bytes: text past it was not read) ";
static_assert(kMaxTyped == 29, "kLineFullNote names the line's size");

// A line of Japanese with no match of its own: the chosen entry of each of
// its words in turn, each after a row naming the word ("猫 ← word 1 of 5",
// "食べた ← past of 食べる").
void AddTextWords(const QueryFiles& files, std::string_view typed, std::vector<ListEntry>& list) {
  const std::string euc(WholeCharacters(typed));
  std::vector<TextWord> words;
  try {
    words = TextReader(files.image, files.index, *files.engine).Read(Utf8FromEuc(euc));
  } catch (const TextError&) {
    return;  // the line as typed converts: it cannot be ill-formed
  }
  std::size_t found = 0;
  for (const TextWord& w : words) found += w.found();
  std::size_t n = 0;
  for (const TextWord& w : words) {
    if (!w.found()) continue;
    const QueryHit& hit = w.entries.front();
    ListEntry entry;
    entry.s = hit.line;
    entry.m = hit.line + hit.match_at;
    entry.word_len = hit.match_len;
    std::string surface;
    try {
      surface = Utf8ToEuc(w.surface);
    } catch (const QueryError&) {
      continue;
    }
    ++n;
    if (!w.chain_steps.empty()) {
      entry.chain = ChainLine(surface, w.chain_steps);
    } else {
      // Without a chain the row only names the word: 猫 ← word 1 of 5.
      entry.chain = surface + " \xA2\xAB word " + std::to_string(n) + " of " + std::to_string(found);
    }
    if (n == 1 && LineFull(typed)) entry.chain = kLineFullNote + entry.chain;
    list.push_back(std::move(entry));
  }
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
      // The viewer draws the line from the image: a hit that folds in the
      // lines of its other readings shows its own line.
      entry.m = hit.line + hit.line_match_at;
      // A prefix match shows the word it begins, as the index walk does;
      // the others the word or phrase that matched.
      entry.word_len = hit.tier == QueryTier::kPrefix ? 0 : hit.match_len;
      if (hit.tier == QueryTier::kDeinflected && !hit.chain_steps.empty()) {
        const std::string& word = hit.romaji && !result.kana.empty() ? result.kana : request.text;
        entry.chain = ChainLine(word, hit.chain_steps);
      }
      z.list.push_back(std::move(entry));
    }
    if (result.hits.empty() && HasHighBytes(request.text)) AddTextWords(*z.query, request.text, z.list);
  }
  return RunListLookup(lookup, z.list);
}

}  // namespace zelk
