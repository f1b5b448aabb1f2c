// Index build, load and search on the full EDICT (ZELK_EDICT or Debian's copy).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "platform/exit_request.h"

namespace zelk {
namespace {

constexpr std::size_t kLargeCapacity = 2000000;

std::string EdictPath() {
  const char* path = std::getenv("ZELK_EDICT");
  return path ? path : "/usr/share/edict/edict";
}

Console Quiet() {
  static std::FILE* null = std::fopen("/dev/null", "w");
  return Console{null, null};
}

// The image of EDICT, loaded once, with the stop words.
const DictState& Edict() {
  static DictState* dict = [] {
    auto* d = new DictState;
    d->capacity = kLargeCapacity;
    ExSet(*d);
    Console con = Quiet();
    LoadImage(*d, EdictPath(), con);
    return d;
  }();
  return *dict;
}

// The built index of EDICT, and its file in a scratch directory.
const DictState& Built() {
  static DictState* dict = [] {
    auto* d = new DictState(Edict());
    Console con = Quiet();
    BuildIndex(*d, con);
    return d;
  }();
  return *dict;
}

double PeakMegabytes() {
  struct rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Runs first, so the peak figures are those of the image and the build alone.
void BM_BuildIndex(benchmark::State& state) {
  const double before = PeakMegabytes();
  DictState dict;
  dict.capacity = kLargeCapacity;
  ExSet(dict);
  Console con = Quiet();
  LoadImage(dict, EdictPath(), con);
  const double with_image = PeakMegabytes();
  for (auto _ : state) {
    BuildIndex(dict, con);
    benchmark::DoNotOptimize(dict.jindex.data());
  }
  state.counters["entries"] = dict.indptr;
  state.counters["image_MB"] = dict.db.size() / 1048576.0;
  state.counters["table_MB"] = dict.jindex.size() * 4 / 1048576.0;
  state.counters["peak_growth_MB"] = PeakMegabytes() - before;
  state.counters["build_growth_MB"] = PeakMegabytes() - with_image;
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// The scan alone, into a table of the large capacity.
void BM_Scan(benchmark::State& state) {
  const DictState& dict = Edict();
  std::vector<uint32_t> table(kLargeCapacity);
  for (auto _ : state) {
    ScanState st;
    ScanWords(dict, st, dict.db.data(), dict.dbyte, 0, table.data(), table.size());
    benchmark::DoNotOptimize(st.indptr);
  }
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

// The same scan in parts on the given number of threads (0: as the build
// chooses), into a table of the large capacity.
void BM_ScanImage(benchmark::State& state) {
  const DictState& dict = Edict();
  std::vector<uint32_t> table(kLargeCapacity);
  const auto workers = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    ScanState st;
    ScanImage(dict, st, table.data(), table.size(), workers);
    benchmark::DoNotOptimize(st.indptr);
  }
}
BENCHMARK(BM_ScanImage)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The scan's entries in scan order, for the two sorts.
std::vector<uint32_t> Unsorted() {
  const DictState& dict = Edict();
  std::vector<uint32_t> table(kLargeCapacity);
  ScanState st;
  ScanWords(dict, st, dict.db.data(), dict.dbyte, 0, table.data(), table.size());
  table.resize(st.indptr);
  return table;
}

void BM_Jqsort(benchmark::State& state) {
  DictState dict = Edict();
  const std::vector<uint32_t> unsorted = Unsorted();
  for (auto _ : state) {
    state.PauseTiming();
    dict.jindex.assign(unsorted.begin(), unsorted.end());
    state.ResumeTiming();
    jqsort(dict, 1, static_cast<int32_t>(unsorted.size() - 1));
  }
}
BENCHMARK(BM_Jqsort)->Unit(benchmark::kMillisecond);

// The same sort on the given number of threads (0: as the build chooses).
void BM_JqsortThreads(benchmark::State& state) {
  DictState dict = Edict();
  const std::vector<uint32_t> unsorted = Unsorted();
  const auto workers = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    dict.jindex.assign(unsorted.begin(), unsorted.end());
    state.ResumeTiming();
    JqsortParallel(dict, 1, static_cast<int32_t>(unsorted.size() - 1), workers);
  }
}
BENCHMARK(BM_JqsortThreads)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Dictionaries whose keys are mostly equal, with an index of every line
// start in the large table: state.range(0) lines, of which the given
// percentage are one and the same line, the rest numbered lines.
DictState SameLines(int lines, int percent_same, std::vector<uint32_t>& entries) {
  std::string file;
  entries.assign(1, 0);
  for (int k = 0; k < lines; ++k) {
    entries.push_back(static_cast<uint32_t>(file.size() + 1));
    if (k % 100 < percent_same)
      file += "neko /cat/\n";
    else
      file.append(1, 'w').append(std::to_string(k)).append(" /word/\n");
  }
  DictState dict;
  dict.capacity = kLargeCapacity;
  dict.db.assign(file.size() + kImageTail, 0);
  dict.db[0] = '\n';
  std::copy(file.begin(), file.end(), dict.db.begin() + 1);
  dict.db[file.size() + 1] = '\n';
  dict.dbyte = static_cast<uint32_t>(file.size() + 1);
  entries.resize(kLargeCapacity, 0);
  return dict;
}

// state.range(0) lines, state.range(1) percent of them identical, sorted
// on state.range(2) threads.
void BM_JqsortSameLines(benchmark::State& state) {
  std::vector<uint32_t> entries;
  const int lines = static_cast<int>(state.range(0));
  DictState dict = SameLines(lines, static_cast<int>(state.range(1)), entries);
  for (auto _ : state) {
    state.PauseTiming();
    dict.jindex.assign(entries.begin(), entries.end());
    state.ResumeTiming();
    JqsortParallel(dict, 1, lines, static_cast<unsigned>(state.range(2)));
  }
}
BENCHMARK(BM_JqsortSameLines)
    ->Args({1000000, 100, 1})
    ->Args({1000000, 100, 8})
    ->Args({1000000, 90, 1})
    ->Args({1000000, 50, 1})
    ->Args({1000000, 50, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const std::string& IndexFile();

// The build as the viewer makes it, scan, sort and file, on the build's
// own choice of threads.
void BM_BuildAndWriteIndex(benchmark::State& state) {
  DictState dict = Edict();
  const std::string& zkx = IndexFile();
  Console con = Quiet();
  for (auto _ : state) {
    BuildIndex(dict, con);
    WriteIndexFile(dict, zkx);
  }
}
BENCHMARK(BM_BuildAndWriteIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file alone: the built index written, synced and renamed.
void BM_WriteIndexFile(benchmark::State& state) {
  DictState dict = Built();
  const std::string& zkx = IndexFile();
  for (auto _ : state) WriteIndexFile(dict, zkx);
}
BENCHMARK(BM_WriteIndexFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library sort of the same offsets under the same comparison, for scale.
void BM_StdSortReference(benchmark::State& state) {
  const DictState& dict = Edict();
  const std::vector<uint32_t> unsorted = Unsorted();
  std::vector<uint32_t> v;
  for (auto _ : state) {
    state.PauseTiming();
    v = unsorted;
    state.ResumeTiming();
    std::sort(v.begin() + 1, v.end(),
              [&dict](uint32_t a, uint32_t b) { return Kstrcmp(dict, a, b) < 0; });
  }
}
BENCHMARK(BM_StdSortReference)->Unit(benchmark::kMillisecond);

// The built index written once to a scratch directory, removed at exit.
const std::string& IndexFile() {
  struct Scratch {
    std::string dir, zkx;
    ~Scratch() {
      if (!dir.empty()) std::filesystem::remove_all(dir);
    }
  };
  static Scratch scratch = [] {
    Scratch s;
    s.dir = (std::filesystem::temp_directory_path() / "zelk-bench-XXXXXX").string();
    if (!mkdtemp(s.dir.data())) {
      std::fprintf(stderr, "dict_bench: no scratch directory\n");
      std::exit(1);
    }
    s.zkx = s.dir + "/edict.zkx";
    DictState writer = Built();
    WriteIndexFile(writer, s.zkx);
    return s;
  }();
  return scratch.zkx;
}

// Large blocks come fresh from the system in every iteration, as in a
// process that loads once, instead of from memory the allocator kept.
const bool kFreshLargeBlocks = mallopt(M_MMAP_THRESHOLD, 1 << 20) && mallopt(M_TRIM_THRESHOLD, 1 << 20);

// The whole load as the viewer makes it: the image, then the index file
// with its checks.
void BM_LoadImageAndIndex(benchmark::State& state) {
  const std::string& zkx = IndexFile();
  Console con = Quiet();
  for (auto _ : state) {
    DictState dict;
    LoadImage(dict, EdictPath(), con);
    if (ReadIndexFile(dict, zkx) != IndexRead::kLoaded) state.SkipWithError("index not accepted");
    benchmark::DoNotOptimize(dict.indptr);
  }
}
BENCHMARK(BM_LoadImageAndIndex)->Unit(benchmark::kMillisecond);

void BM_LoadImage(benchmark::State& state) {
  Console con = Quiet();
  for (auto _ : state) {
    DictState dict;
    LoadImage(dict, EdictPath(), con);
    benchmark::DoNotOptimize(dict.db.data());
  }
}
BENCHMARK(BM_LoadImage)->Unit(benchmark::kMillisecond);

// The index file read and checked against an image loaded once.
void BM_ReadIndexFile(benchmark::State& state) {
  const std::string& zkx = IndexFile();
  DictState dict = Edict();
  for (auto _ : state) {
    if (ReadIndexFile(dict, zkx) != IndexRead::kLoaded) state.SkipWithError("index not accepted");
    benchmark::DoNotOptimize(dict.indptr);
  }
}
BENCHMARK(BM_ReadIndexFile)->Unit(benchmark::kMillisecond);

// The entry check alone, over the entries of the file as read, on the
// given number of threads (0: as the load chooses).
void BM_IndexEntriesValid(benchmark::State& state) {
  DictState dict = Edict();
  if (ReadIndexFile(dict, IndexFile()) != IndexRead::kLoaded) {
    state.SkipWithError("index not accepted");
    return;
  }
  const auto workers = static_cast<unsigned>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(IndexEntriesValid(dict, workers));
}
BENCHMARK(BM_IndexEntriesValid)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// One search as the lookup makes it: bisect until an entry begins with the
// key, then step back to the first such entry.
void BM_Kstrcmp2Search(benchmark::State& state) {
  const DictState& dict = Built();
  const char* keys[] = {"cat", "dog", "zebra", "abc", "\xA4\xCD\xA4\xB3", "\xB4\xC1\xBB\xFA", "qqqqq", "Japan"};
  std::size_t next = 0;
  for (auto _ : state) {
    const char* sch = keys[next++ % 8];
    uint32_t lo = 1, hi = dict.indptr, found = 0;
    while (lo <= hi) {
      uint32_t it = (lo + hi) / 2;
      int res = Kstrcmp2(dict, sch, it);
      if (res == 0) {
        found = it;
        break;
      }
      if (res < 0) hi = it - 1; else lo = it + 1;
    }
    while (found > 1 && Kstrcmp2(dict, sch, found - 1) == 0) --found;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Kstrcmp2Search)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelk

BENCHMARK_MAIN();
