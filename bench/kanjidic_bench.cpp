// KANJIDIC's load and the learner's search over the whole file, in process.
//
// The file is ZELK_KANJIDIC or Debian's copy (package kanjidic).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "query/euc_utf8.h"
#include "query/kanjidic.h"

namespace zelk {
namespace {

std::string KanjidicPath() {
  const char* path = std::getenv("ZELK_KANJIDIC");
  return path ? path : "/usr/share/edict/kanjidic";
}

const Kanjidic& Whole() {
  static const Kanjidic k = [] {
    Kanjidic loaded;
    std::string error;
    if (!loaded.Load(KanjidicPath(), error)) std::abort();
    return loaded;
  }();
  return k;
}

void BM_Load(benchmark::State& state) {
  for (auto _ : state) {
    Kanjidic k;
    std::string error;
    if (!k.Load(KanjidicPath(), error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(k.entries().size());
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// One search; the query in UTF-8 as a front end receives it.
void BM_Search(benchmark::State& state, const char* utf8) {
  const Kanjidic& k = Whole();
  const std::string query = Utf8ToEuc(utf8);
  for (auto _ : state) benchmark::DoNotOptimize(k.Search(query).size());
}
BENCHMARK_CAPTURE(BM_Search, cat, "cat")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, taberu, "たべる")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, shoku, "ショク")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, ne_many_prefixes, "ね")->Unit(benchmark::kMicrosecond);

void BM_Find(benchmark::State& state) {
  const Kanjidic& k = Whole();
  const std::string neko = Utf8ToEuc("猫");
  for (auto _ : state) benchmark::DoNotOptimize(k.Find(neko));
}
BENCHMARK(BM_Find);

}  // namespace
}  // namespace zelk

BENCHMARK_MAIN();
