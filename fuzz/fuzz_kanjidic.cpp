// Fuzzes KANJIDIC's reader and search: any bytes as the file, and a query from them.
//
// Input: byte 0 the query's length (modulo 32 and what is left); the query;
// the rest is the KANJIDIC text. Every hit must point into its own line, and
// every entry's fields into the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "query/kanjidic.h"

namespace {

void Within(std::string_view part, std::string_view whole) {
  if (part.empty()) return;
  if (part.data() < whole.data() || part.data() + part.size() > whole.data() + whole.size())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t n = std::min<std::size_t>(data[0] % 32, size - 1);
  const std::string_view query = input.substr(1, n);
  const std::string_view text = input.substr(1 + n);

  const zelk::Kanjidic k(text);
  for (const zelk::KanjiEntry& e : k.entries()) {
    Within(e.line, text);
    Within(e.kanji, e.line);
    for (auto list : {&e.on, &e.kun, &e.nanori, &e.radical_names, &e.meanings, &e.other})
      for (std::string_view f : *list) Within(f, e.line);
    if (k.Find(e.kanji) == nullptr) std::abort();
    (void)zelk::RadicalOf(e.radical);
    (void)zelk::GradeText(e.grade);
  }
  for (const zelk::KanjiHit& h : k.Search(query)) Within(h.matched, h.entry->line);
  zelk::QueryRequest request;
  request.all = (data[0] & 0x80) != 0;
  zelk::QueryResult result;
  zelk::SearchKanjidic(k, {{std::string(query), false}}, request, result);
  for (const zelk::QueryHit& h : result.hits)
    if (h.line + h.text.size() > text.size() || h.match_at + h.match_len > h.text.size()) std::abort();
  for (std::string_view c : zelk::KanjiOfWord(query)) Within(c, query);
  (void)zelk::ReadingKey(query);
  (void)zelk::IsKanjidic(text);
  return 0;
}
