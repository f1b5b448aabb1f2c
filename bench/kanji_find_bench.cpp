// Finding a kanji without typing it, in process: the component search over
// the whole KANJIDIC (the core's, and zelk-serve's whole answer to it), and
// the recognition of one drawn character with Debian's handwriting model.
//
// KANJIDIC is ZELK_KANJIDIC or Debian's copy (package kanjidic); the model
// Debian's (package tegaki-zinnia-japanese). The drawings are those of the
// tests (tests/handwriting/strokes.tsv), in a box of 100 x 100.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "handlers.h"
#include "kanji_find_answer.h"
#include "query/handwriting.h"
#include "query/kanji_components.h"
#include "query/kanjidic.h"
#include "query_string.h"

namespace zelk {
namespace {

std::string KanjidicPath() {
  const char* path = std::getenv("ZELK_KANJIDIC");
  return path ? path : "/usr/share/edict/kanjidic";
}

struct Whole {
  Kanjidic kanjidic;
  KanjiComponents components;
  HandwritingRecognizer handwriting;
  Whole() {
    std::string error;
    if (!kanjidic.Load(KanjidicPath(), error) || !components.Read(KanjiComponentsText(), kanjidic, error) ||
        !handwriting.Open(kPackagedHandwritingModel, error))
      std::abort();
  }
};

const Whole& TheWhole() {
  static const Whole whole;
  return whole;
}

void BM_ComponentSearch(benchmark::State& state, const char* components, const char* strokes) {
  const KanjiComponents& c = TheWhole().components;
  ComponentQuery q;
  std::string error;
  SplitComponents(components, q.components, error);
  if (*strokes) ParseStrokeRange(strokes, q.strokes, error);
  ComponentAnswer a;
  for (auto _ : state) {
    c.Search(q, a, error);
    benchmark::DoNotOptimize(a.kanji.size());
  }
  state.counters["kanji"] = static_cast<double>(a.kanji.size());
}
BENCHMARK_CAPTURE(BM_ComponentSearch, dog_field, "犭田", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ComponentSearch, water, "氵", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ComponentSearch, one_most_kanji, "一", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ComponentSearch, strokes_only, "", "11")->Unit(benchmark::kMicrosecond);

// zelk-serve's whole answer: the query string read, the search, the JSON.
void BM_ComponentAnswer(benchmark::State& state, const char* target) {
  ServeSite site;
  site.components = &TheWhole().components;
  const ParsedTarget t = ParseTarget(target);
  for (auto _ : state) benchmark::DoNotOptimize(ComponentsAnswer(site, t).body.size());
}
BENCHMARK_CAPTURE(BM_ComponentAnswer, dog_field, "/api/components?c=%E7%8A%AD%E7%94%B0")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ComponentAnswer, water_200_kanji, "/api/components?c=%E6%B0%B5")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ComponentAnswer, nothing_chosen, "/api/components")->Unit(benchmark::kMicrosecond);

void BM_Recognize(benchmark::State& state, const char* strokes) {
  Drawing d;
  d.width = d.height = 100;
  std::string error;
  ParseStrokes(strokes, d.strokes, error);
  std::vector<Candidate> out;
  for (auto _ : state) {
    TheWhole().handwriting.Recognize(d, kMaxCandidates, out, error);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK_CAPTURE(BM_Recognize, ju_2_strokes, "10,45,90,45;50,10,50,90")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recognize, ishi_5_strokes,
                  "10,20,90,20;45,20,35,55,12,85;35,55,35,90;35,55,80,55,80,90;35,88,80,88")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recognize, me_5_strokes,
                  "28,10,28,90;28,10,72,10,72,90;28,37,72,37;28,63,72,63;28,88,72,88")
    ->Unit(benchmark::kMillisecond);

// zelk-serve's whole answer to a drawing of 10 strokes.
void BM_HandwritingAnswer(benchmark::State& state) {
  ServeSite site;
  site.handwriting = &TheWhole().handwriting;
  const ParsedTarget t = ParseTarget(
      "/api/handwriting?w=100&h=100&s=10,20,90,20;45,20,35,55,12,85;35,55,35,90;35,55,80,55,80,90;"
      "35,88,80,88;28,10,28,90;28,10,72,10,72,90;28,37,72,37;28,63,72,63;28,88,72,88");
  for (auto _ : state) benchmark::DoNotOptimize(HandwritingAnswer(site, t).body.size());
}
BENCHMARK(BM_HandwritingAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelk

BENCHMARK_MAIN();
