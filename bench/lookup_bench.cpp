// The lookup and the drawing of its first page on the full EDICT, headless, in process.
//
// The font files are taken from ZELK_DATA_DIR (the quick-start data) and the
// dictionary from ZELK_EDICT or Debian's copy. bench/lookup_e2e.sh times the
// whole program against grep; this isolates what the search itself costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dict/dict_state.h"
#include "font/font_state.h"
#include "input/input_state.h"
#include "lookup/lookup.h"
#include "platform/headless_screen.h"

namespace zelk {
namespace {

std::string EdictPath() {
  const char* path = std::getenv("ZELK_EDICT");
  return path ? path : "/usr/share/edict/edict";
}

std::string DataDir() {
  const char* dir = std::getenv("ZELK_DATA_DIR");
  return dir ? std::string(dir) + "/" : std::string("data/");
}

Console Quiet() {
  static std::FILE* null = std::fopen("/dev/null", "w");
  return Console{null, null};
}

// Answers every paging prompt with "q": the walk ends at its first page.
class QuitKeys : public Keyboard {
 public:
  int getch() override { return 'q'; }
};

struct Viewer {
  DictState dict;
  FontState font;
  InputState input;
  ScreenState drv;
  LookupState look;
  TextCursor cur;
  HeadlessScreen screen{std::string(), -1};
  QuitKeys keys;
  LookupContext ctx{look, dict, input, drv, font, screen, keys, cur};

  Viewer() {
    Console con = Quiet();
    dict.capacity = 2000000;
    ExSet(dict);
    LoadImage(dict, EdictPath(), con);
    BuildIndex(dict, con);
    Read_kjfont(font, DataDir(), con);
    int driver = kDetect, mode = 0;
    screen.initgraph(&driver, &mode, "");
    drv.maxx = screen.getmaxx();
    drv.maxy = screen.getmaxy();
    drv.bline.resize(screen.imagesize(0, 0, drv.maxx - 20, 16));
    screen.getimage(0, 0, drv.maxx - 20, 16, drv.bline.data());
    drv.Heading = std::string(kHeadingText) + kSver;
  }
};

Viewer& TheViewer() {
  static Viewer* viewer = new Viewer;
  return *viewer;
}

void FirstPage(benchmark::State& state, const char* key) {
  Viewer& v = TheViewer();
  std::snprintf(v.input.sch, sizeof v.input.sch, "%s", key);
  for (auto _ : state) {
    v.screen.cleardevice();
    v.drv.resp = ' ';
    benchmark::DoNotOptimize(RunLookup(v.ctx));
  }
  state.counters["entries"] = v.dict.indptr;
  state.counters["shown_lines"] = v.look.hitind;
  state.counters["paged"] = v.drv.resp == 'q';
}

void BM_FirstPageCat(benchmark::State& state) { FirstPage(state, "cat"); }
BENCHMARK(BM_FirstPageCat)->Unit(benchmark::kMicrosecond);

void BM_FirstPageNihon(benchmark::State& state) { FirstPage(state, "\xC6\xFC\xCB\xDC"); }
BENCHMARK(BM_FirstPageNihon)->Unit(benchmark::kMicrosecond);

void BM_NoMatch(benchmark::State& state) { FirstPage(state, "qqqqzz"); }
BENCHMARK(BM_NoMatch)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelk

BENCHMARK_MAIN();
