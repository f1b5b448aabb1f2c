// The index build: the stop-word list, the word scan and the sort.
//
// A word is a maximal run of word bytes (Latin letters, bytes 0x80 and
// above). Its first byte's image position becomes an entry unless the word
// is one or two bytes starting with a Latin letter, or a stop word (Latin
// words only, case ignored). A word still open at the end of the scanned
// bytes is never counted.
//
// A large image is scanned in parts on several threads. Each part starts
// at a line start, where the one-thread scan stands outside any word with
// nothing carried, so a part scanned from a fresh state finds the entries
// the one-thread scan finds there. The parts are counted first, then each
// is scanned again straight into its place in the table, in file order.
// A table too small for all the entries leaves the decision to the
// one-thread scan.
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dict/dict_state.h"
#include "dict/parts.h"
#include "platform/exit_request.h"

namespace zelk {
namespace {

constexpr std::array<uint8_t, 256> MakeWordBytes() {
  std::array<uint8_t, 256> word{};
  for (int c = 0; c < 256; ++c) word[c] = IsWordByte(static_cast<unsigned char>(c));
  return word;
}

constexpr std::array<uint8_t, 256> kWordBytes = MakeWordBytes();

constexpr uint8_t FoldCase(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }

bool IsStopWord(const DictState& dict, const uint8_t* word, int len) {
  for (int i = 0; i <= dict.excount; ++i) {
    if (dict.exlens[i] != len) continue;
    const uint8_t* stop = reinterpret_cast<const uint8_t*>(dict.exlist[i]);
    int k = 0;
    while (k < len && FoldCase(word[k]) == FoldCase(stop[k])) ++k;
    if (k == len) return true;
  }
  return false;
}

}  // namespace

void ExSet(DictState& dict) {
  std::memcpy(dict.exbuf, kStopWordText, sizeof(kStopWordText));
  int slot = 0;
  char* word = dict.exbuf;
  for (char* p = dict.exbuf;; ++p) {
    if (*p == ' ' || *p == '\0') {
      bool last = *p == '\0';
      *p = '\0';
      dict.exlist[slot] = word;
      dict.exlens[slot] = static_cast<int>(p - word);
      ++slot;
      word = p + 1;
      if (last || slot == kStopWordSlots) break;
    }
  }
  dict.excount = slot - 1;
}

int alphaoreuc(unsigned char x) { return kWordBytes[x]; }

bool ScanWords(const DictState& dict, ScanState& st, const uint8_t* text, std::size_t n,
               uint32_t first, uint32_t* table, std::size_t capacity) {
  uint32_t indptr = st.indptr;
  std::size_t k = 0;

  // Judges a complete word of len bytes whose first bytes are at w (at most
  // kWordBuffer - 1 of them are looked at). False when it overflows.
  auto judge = [&](const uint8_t* w, std::size_t len) {
    if (len <= 2 && w[0] < 0x7F) return true;  // one or two Latin bytes
    ++indptr;
    if (indptr > capacity) return false;
    if (w[0] < 0x80 && IsStopWord(dict, w, static_cast<int>(len < kWordBuffer ? len : kWordBuffer)))
      --indptr;  // the recorded start is given up
    return true;
  };

  // A word left open by the previous bytes continues in the buffer.
  if (st.inword) {
    for (; k < n && kWordBytes[text[k]]; ++k) {
      if (st.len < kWordBuffer - 1) st.word[st.len] = text[k];
      if (st.len < kWordBuffer) ++st.len;
    }
    if (k == n) return true;
    st.inword = false;
    if (!judge(st.word, static_cast<std::size_t>(st.len))) {
      st.indptr = indptr;
      return false;
    }
  }

  while (k < n) {
    while (k < n && !kWordBytes[text[k]]) ++k;
    if (k == n) break;
    const std::size_t start = k;
    if (table && indptr < capacity) table[indptr] = first + static_cast<uint32_t>(start);
    while (k < n && kWordBytes[text[k]]) ++k;
    const std::size_t len = k - start;
    if (k == n) {
      // Open at the end of these bytes: keep what the tests need.
      const std::size_t kept = len < kWordBuffer - 1 ? len : kWordBuffer - 1;
      std::memcpy(st.word, text + start, kept);
      st.len = static_cast<int>(len < kWordBuffer ? len : kWordBuffer);
      st.inword = true;
      break;
    }
    if (!judge(text + start, len)) {
      st.indptr = indptr;
      return false;
    }
  }
  st.indptr = indptr;
  return true;
}

namespace {



// The start of the last word in positions 0 to end - 1 (a word byte at 0
// or after a separator), or -1 when there is none.
int64_t LastWordStart(const uint8_t* db, uint32_t end) {
  int64_t p = static_cast<int64_t>(end) - 1;
  while (p >= 0 && !kWordBytes[db[p]]) --p;
  if (p < 0) return -1;
  while (p > 0 && kWordBytes[db[p - 1]]) --p;
  return p;
}

// One part of the image.
struct ScanPart {
  uint32_t from = 0, to = 0;  // image positions from to to - 1
  ScanState st;               // after the counting scan: st.indptr - 1 entries
  bool scanned = false;
};

}  // namespace

bool ScanImage(const DictState& dict, ScanState& st, uint32_t* table, std::size_t capacity,
               unsigned workers) {
  const uint8_t* db = dict.db.data();
  const uint32_t end = dict.dbyte;
  if (workers == 0)
    workers = std::clamp<unsigned>(end / kScanBytesPerWorker, 1, std::min(UsableProcessors(), kScanMaxWorkers));
  workers = std::clamp(workers, 1u, kScanMaxWorkers);
  auto one_thread = [&] {
    st = ScanState();
    return ScanWords(dict, st, db, end, 0, table, capacity);
  };
  // The parts take two scans of 1 / workers each (counted, then written
  // into place), so two threads gain nothing over one.
  if (workers < kScanMinWorkers || !table) return one_thread();

  // Cut after the first LF at or after each nominal edge; empty parts go.
  std::vector<ScanPart> parts;
  uint32_t from = 0;
  for (unsigned k = 1; k <= workers && from < end; ++k) {
    uint32_t to = end;
    const auto nominal = static_cast<uint32_t>(uint64_t{end} * k / workers);
    if (k < workers && nominal > from) {
      const void* lf = std::memchr(db + nominal - 1, '\n', end - (nominal - 1));
      to = lf ? static_cast<uint32_t>(static_cast<const uint8_t*>(lf) - db) + 1 : end;
    }
    if (to <= from) continue;
    parts.emplace_back();
    parts.back().from = from;
    parts.back().to = to;
    from = to;
  }
  if (parts.size() < 2) return one_thread();

  // The first part is the beginning of the one-thread scan itself, so it
  // goes straight into table: what it writes there, even when it stops at
  // an overflow, is what the one-thread scan writes. The others are only
  // counted, so the scan needs no memory beyond the table.
  RunParts(static_cast<unsigned>(parts.size()), [&](unsigned k) {
    ScanPart& part = parts[k];
    const uint32_t n = part.to - part.from;
    part.scanned = ScanWords(dict, part.st, db + part.from, n, part.from,
                             k == 0 ? table : nullptr, k == 0 ? capacity : SIZE_MAX);
  });

  std::vector<uint32_t> first_slot(parts.size());
  uint64_t entries = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (!parts[k].scanned) return one_thread();
    first_slot[k] = static_cast<uint32_t>(1 + entries);
    entries += parts[k].st.indptr - 1;
  }
  // Full or overflowing: whether and where it overflows is the one-thread
  // scan's to say (a counted stop word past the last entry overflows too).
  if (entries + 1 >= capacity) return one_thread();

  // Each later part scanned again into its own run of slots. Its table ends
  // after its last entry, so no part writes a slot of the next: a word
  // start noted past the last entry, or a stop word that then seems to
  // overflow, falls outside it and ends that scan with nothing left to write.
  RunParts(static_cast<unsigned>(parts.size()), [&](unsigned k) {
    if (k == 0) return;
    const ScanPart& part = parts[k];
    ScanState again;
    ScanWords(dict, again, db + part.from, part.to - part.from, part.from,
              table + first_slot[k] - 1, part.st.indptr);
  });
  // The one-thread scan records every word start in the slot the next
  // entry takes; after the last entry, the last start stays there.
  const auto n = static_cast<uint32_t>(entries);
  const int64_t last_start = LastWordStart(db, end);
  if (last_start >= 0 && (n == 0 || static_cast<uint32_t>(last_start) != table[n]))
    table[n + 1] = static_cast<uint32_t>(last_start);

  st = parts.back().st;  // a word open at the image's end is open in the last part
  st.indptr = n + 1;
  return true;
}

void BuildIndex(DictState& dict, Console& con) {
  const std::size_t slots = dict.capacity > 0 ? dict.capacity : 1;
  if (!MakeZeroed(dict.jindex, slots))
    EndProcess(0, "farcalloc() for index table failed.\n", Stream::kErr);
  std::fputs("Parsing.... ", con.out);
  std::fflush(con.out);

  ScanState st;
  if (!ScanImage(dict, st, dict.jindex.data(), dict.capacity))
    EndProcess(0, "Index table overflow. Dictionary too large?\n", Stream::kOut, OverflowHint(dict));
  dict.indptr = st.indptr - 1;

  std::fprintf(con.out, "Index entries: %d  \nSorting ......", static_cast<int>(dict.indptr));
  std::fflush(con.out);
  JqsortParallel(dict, static_cast<int32_t>(dict.lone), static_cast<int32_t>(dict.indptr));
  std::fputs("Sorted\n", con.out);
  std::fflush(con.out);
}

}  // namespace zelk
