// Small builders shared by the dictionary tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "platform/exit_request.h"
#include "dict/file_names.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "support/captured_console.h"
#include "support/temp_dir.h"

namespace zelk::test {

// A state whose image holds file as DicLoad lays it out: LF, the bytes, LF, zeros.
inline DictState ImageOf(const std::string& file) {
  DictState dict;
  dict.db.assign(file.size() + kImageTail, 0);
  dict.db[0] = '\n';
  if (!file.empty()) std::memcpy(dict.db.data() + 1, file.data(), file.size());
  dict.db[file.size() + 1] = '\n';
  dict.dbyte = static_cast<uint32_t>(file.size() + 1);
  return dict;
}

// Sets the index entries (slot 0 stays zero) and indptr.
inline void SetEntries(DictState& dict, const std::vector<uint32_t>& entries) {
  dict.jindex.assign(entries.size() + 1, 0);
  for (std::size_t k = 0; k < entries.size(); ++k) dict.jindex[k + 1] = entries[k];
  dict.indptr = static_cast<uint32_t>(entries.size());
}

// Every slot of jindex, the stamp slot included.
inline std::vector<uint32_t> Slots(const DictState& dict) {
  return std::vector<uint32_t>(dict.jindex.begin(), dict.jindex.end());
}

inline std::vector<uint32_t> Entries(const DictState& dict) {
  return std::vector<uint32_t>(dict.jindex.begin() + 1, dict.jindex.begin() + 1 + dict.indptr);
}

// The two-line dictionary of 36 bytes whose index is worked through by hand.
inline std::string WorkedExample() {
  return "\xA4\xCD\xA4\xB3 /cat/the cat/\n\xA4\xA4\xA4\xCC /dog/a dog/\n";
}

// The key comparison written out byte by byte from its definition, as a
// yardstick for Kstrcmp. Bytes past the image read as zero.
inline int PlainCompare(const DictState& dict, uint32_t lhs, uint32_t rhs) {
  auto fold = [](unsigned c) { return c == 0xA5 ? 0xA4u : (c >= 'A' && c <= 'Z') ? c + 0x20 : c; };
  auto byte = [&dict](uint64_t p) -> unsigned { return p < dict.db.size() ? dict.db[p] : 0; };
  for (uint32_t i = 0; i < 20; ++i) {
    unsigned c1 = byte(uint64_t{lhs} + i), c2 = byte(uint64_t{rhs} + i);
    if (c1 == 0 || c2 == 0) return 0;
    c1 = fold(c1);
    c2 = fold(c2);
    if (c1 != c2) return static_cast<int>(c1) - static_cast<int>(c2);
  }
  return 0;
}

// The index sort as a plain recursion under PlainCompare, written out from
// its definition.
inline void ReferenceSort(const DictState& dict, std::vector<uint32_t>& v, int lhs, int rhs) {
  if (lhs >= rhs) return;
  std::swap(v[lhs], v[(lhs + rhs) / 2]);
  int last = lhs;
  for (int i = lhs + 1; i <= rhs; ++i)
    if (PlainCompare(dict, v[i], v[lhs]) < 0) std::swap(v[++last], v[i]);
  std::swap(v[lhs], v[last]);
  ReferenceSort(dict, v, lhs, last - 1);
  ReferenceSort(dict, v, last + 1, rhs);
}

// Hands out scripted answers, then kNoKey as at the end of input.
class ScriptedKeys : public Keyboard {
 public:
  explicit ScriptedKeys(std::string keys = {}) : keys_(std::move(keys)) {}
  int getch() override {
    ++reads_;
    if (next_ >= keys_.size()) return kNoKey;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  int reads() const { return reads_; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  int reads_ = 0;
};


// One DicLoad: the state it left, what it printed, and how it ended.
struct LoadRun {
  DictState dict;
  std::string out, err;
  std::optional<ExitRequest> exit;  // set when the process would end
  int keys_read = 0;
};

inline LoadRun RunDicLoad(const std::string& Dname, const std::string& ZKXname,
                          const std::string& keys = {}, std::size_t capacity = kIndexSlots) {
  LoadRun run;
  run.dict.capacity = capacity;
  ExSet(run.dict);
  FileNames names;
  names.Dname = Dname;
  names.ZKXname = ZKXname;
  ScriptedKeys scripted(keys);
  CapturedConsole console;
  try {
    DicLoad(run.dict, names, scripted, console.con);
  } catch (const ExitRequest& request) {
    run.exit = request;
  }
  run.out = console.Out();
  run.err = console.Err();
  run.keys_read = scripted.reads();
  return run;
}

// The little-endian bytes of 32-bit words, as an index file holds them.
inline std::string IndexBytes(const std::vector<uint32_t>& words) {
  std::string bytes;
  for (uint32_t w : words)
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((w >> shift) & 0xFF);
  return bytes;
}

}  // namespace zelk::test
