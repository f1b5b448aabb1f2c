// Fuzzes DicLoad over a dictionary file and an index file, then compares keys of the index.
//
// Input: byte 0 holds flags (bit 0: build the index in memory when the file
// is refused, as a yes to the question would, without writing it; bit 1: give the
// index part the dictionary's stamp, bit 2: a small build table); bytes 1
// and 2 the dictionary part's length (little-endian, taken modulo what is
// left); then the dictionary part; the rest is the index file. The last
// bytes of the index part, up to 29, also serve as a search key.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "dict/dict_state.h"
#include "platform/exit_request.h"

namespace {

class OneKey : public zelk::Keyboard {
 public:
  explicit OneKey(int key) : key_(key) {}
  int getch() override { return key_; }

 private:
  int key_;
};

// One scratch directory per process, removed at exit.
const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelk-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) __builtin_trap();
    return pattern;
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)cleanup;
  return dir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) __builtin_trap();
  if (n) std::fwrite(data, 1, n, f);
  std::fclose(f);
}

bool WordStart(const zelk::DictState& dict, uint32_t p) {
  return p >= 1 && p < dict.dbyte && zelk::alphaoreuc(dict.db[p]) && !zelk::alphaoreuc(dict.db[p - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  size_t rest = size - 3;
  size_t dict_bytes = (data[1] | static_cast<size_t>(data[2]) << 8) % (rest + 1);
  const uint8_t* dict_part = data + 3;
  const uint8_t* index_part = dict_part + dict_bytes;
  size_t index_bytes = rest - dict_bytes;

  std::string index(reinterpret_cast<const char*>(index_part), index_bytes);
  if ((flags & 2) && index.size() >= 4) {
    const uint32_t stamp = static_cast<uint32_t>(dict_bytes) + 1 + zelk::kIver;
    for (int k = 0; k < 4; ++k) index[k] = static_cast<char>(stamp >> (8 * k));
  }

  zelk::FileNames names;
  names.Dname = ScratchDir() + "/d";
  names.ZKXname = ScratchDir() + "/d.zkx";
  WriteFile(names.Dname, dict_part, dict_bytes);
  WriteFile(names.ZKXname, reinterpret_cast<const uint8_t*>(index.data()), index.size());

  static std::FILE* null = std::fopen("/dev/null", "w");
  zelk::Console con{null, null};
  zelk::DictState dict;
  dict.capacity = (flags & 4) ? 8 : 4096;
  zelk::ExSet(dict);
  OneKey keys(zelk::kNoKey);
  try {
    zelk::DicLoad(dict, names, keys, con);
  } catch (const zelk::ExitRequest&) {
    // Refused or missing: the image is loaded, the question got no answer.
    if (!(flags & 1) || dict.db.empty()) return 0;
    try {
      zelk::BuildIndex(dict, con);
    } catch (const zelk::ExitRequest&) {
      return 0;  // the table overflowed
    }
  }

  // An index in use holds only word starts inside the image.
  if (dict.indptr >= dict.jindex.size()) __builtin_trap();
  for (uint32_t k = 1; k <= dict.indptr; ++k)
    if (!WordStart(dict, dict.jindex[k])) __builtin_trap();

  char sch[30] = {};
  size_t key_bytes = index_bytes < 29 ? index_bytes : 29;
  std::memcpy(sch, index_part + index_bytes - key_bytes, key_bytes);
  const uint32_t limit = dict.indptr < 4096 ? dict.indptr : 4096;
  int sink = 0;
  for (uint32_t it = 1; it <= limit; ++it) {
    sink += zelk::Kstrcmp2(dict, sch, it);
    if (it > 1) sink += zelk::Kstrcmp(dict, dict.jindex[it - 1], dict.jindex[it]);
  }
  // The bisection the lookup makes.
  uint32_t lo = 1, hi = dict.indptr;
  while (lo <= hi && hi >= 1) {
    uint32_t it = lo + (hi - lo) / 2;
    int res = zelk::Kstrcmp2(dict, sch, it);
    if (res == 0) break;
    if (res < 0) hi = it - 1; else lo = it + 1;
  }
  if (sink == 0x7FFFFFFF) std::fputc('.', null);
  return 0;
}
