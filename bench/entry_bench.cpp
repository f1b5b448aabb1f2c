// The entry reader and the tag table over the whole EDICT, in process: the
// engine's ReadEntry, the front ends' ReadEntryLine, and one tag lookup.
//
// The file is ZELK_EDICT or Debian's copy (package edict).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "query/entry_line.h"
#include "query/entry_tags.h"

namespace zelk {
namespace {

const std::vector<std::string>& EdictLines() {
  static const std::vector<std::string> lines = [] {
    const char* path = std::getenv("ZELK_EDICT");
    std::ifstream in(path ? path : "/usr/share/edict/edict", std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }();
  return lines;
}

// Per line: what the index builder and the engine read.
void BM_ReadEntry(benchmark::State& state) {
  const auto& lines = EdictLines();
  if (lines.empty()) state.SkipWithError("no EDICT");
  std::size_t i = 0;
  for (auto _ : state) {
    EntryParts parts;
    uint32_t glosses = 0;
    ReadEntry(lines[i], parts, [&](const GlossPart& g) { glosses += g.body.end - g.body.at; });
    benchmark::DoNotOptimize(glosses);
    if (++i == lines.size()) i = 0;
  }
}
BENCHMARK(BM_ReadEntry);

// Per line: what a front end shows, senses and tags included, into one
// object reused as the server reuses it.
void BM_ReadEntryLine(benchmark::State& state) {
  const auto& lines = EdictLines();
  if (lines.empty()) state.SkipWithError("no EDICT");
  EntryLine e;
  std::size_t i = 0;
  for (auto _ : state) {
    ReadEntryLine(lines[i], e);
    benchmark::DoNotOptimize(e.tags.size());
    if (++i == lines.size()) i = 0;
  }
}
BENCHMARK(BM_ReadEntryLine);

// Per lookup, over every tag of the table and a word that is none.
void BM_FindEntryTag(benchmark::State& state) {
  std::vector<std::string_view> words;
  for (const EntryTag& t : EntryTags()) words.push_back(t.tag);
  words.push_back("someone");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindEntryTag(words[i]));
    if (++i == words.size()) i = 0;
  }
}
BENCHMARK(BM_FindEntryTag);

}  // namespace
}  // namespace zelk

BENCHMARK_MAIN();
