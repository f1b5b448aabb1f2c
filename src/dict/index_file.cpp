// Reading and checking the index file.
//
// Layout: a sequence of unsigned 32-bit words, each little-endian whatever
// the host. Word 0 is the stamp, the dictionary file's length + 1 + kIver;
// words 1 to N are image offsets of word starts, ascending under Kstrcmp.
// No header, count or trailer: the file is 4 * (N + 1) bytes, and 1 to 3
// trailing bytes are ignored on reading.
//
// On reading, only an ordinary file (or a link to one) is an index; the
// stamp is read first, and the file is stale without reading further when
// word 0 is not the stamp of the image just loaded or the size gives more
// entries than the dictionary has bytes. Otherwise it is mapped (or read)
// whole and accepted when the record of a full check vouches for exactly
// these two files (check_record.h), or else when every entry is a word
// start inside the image (a word byte at 1 to dbyte - 1 whose predecessor
// is not one), every key collates at or after the one before it, and the
// entries are exactly those the build makes (index_complete.cpp); a full
// check that passes is recorded. Anything else is stale. The entries of a
// large index are checked in parts, side by side on several threads, each
// part also comparing its first key with the last key of the part before.
//
// Writing is in index_write.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dict/check_record.h"
#include "dict/dict_state.h"
#include "dict/indexed_word.h"
#include "dict/mapped_file.h"
#include "dict/parts.h"
#include "platform/exit_request.h"
#include "platform/ordinary_file.h"

namespace zelk {
namespace {

// Gives the table back to the system without writing it.
void ReleaseIndex(DictState& dict) {
  dict.jindex = IndexSlots();
  dict.indptr = 0;
}

// Reads n bytes; false when the file ends or fails first.
bool ReadAll(int fd, uint8_t* into, uint64_t n) {
  for (uint64_t got = 0; got < n;) {
    const ssize_t r = ::read(fd, into + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<uint64_t>(r);
  }
  return true;
}

}  // namespace

bool IndexHeadFits(uint64_t file_bytes, uint32_t stamp, uint32_t dbyte) {
  const uint64_t words = file_bytes / kIndexWordBytes;
  return words >= 1 && stamp == dbyte + kIver && words - 1 <= uint64_t{dbyte} - 1;
}

IndexRead ReadIndexFile(DictState& dict, const std::string& ZKXname) {
  ReleaseIndex(dict);
  // Anything but an ordinary file (a FIFO, a device) counts as missing.
  struct stat st{};
  const int fd = OpenOrdinaryFile(ZKXname, st);
  if (fd < 0) return IndexRead::kMissing;

  const uint64_t length = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  const uint64_t words = length / kIndexWordBytes;
  // The stamp and the size decide before anything else is read. A file of
  // fewer than 4 bytes holds no stamp and is stale; the entries are word
  // starts, so there cannot be more of them than the dictionary has bytes.
  uint8_t stamp[kIndexWordBytes] = {};
  if (words == 0 || !ReadAll(fd, stamp, sizeof stamp) ||
      !IndexHeadFits(length, DecodeIndexWord(stamp), dict.dbyte)) {
    ::close(fd);
    return IndexRead::kStale;
  }

  dict.index_file = IdentityOf(st);

  // M + 100 bytes as slots: the file mapped into them where files are
  // mapped, else read into them.
  const uint64_t slots = (length + kIndexTail + kIndexWordBytes - 1) / kIndexWordBytes;
  void* region = nullptr;
  std::size_t region_bytes = 0;
  uint8_t* mapped = MapsDataFiles() && slots <= SIZE_MAX / kIndexWordBytes
                        ? MapIntoZeroed(fd, length, 0, slots * kIndexWordBytes - length, ZKXname,
                                        region, region_bytes)
                        : nullptr;
  if (mapped) {
    dict.jindex = IndexSlots::Adopt(reinterpret_cast<uint32_t*>(mapped), slots, region, region_bytes);
    // The 1 to 3 bytes after the last whole word are not read.
    std::memset(mapped + words * kIndexWordBytes, 0, length - words * kIndexWordBytes);
  } else {
    if (!MakeZeroed(dict.jindex, slots)) {
      ::close(fd);
      EndProcess(0, "farcalloc() for index table failed.\n", Stream::kErr);
    }
    // The whole words go straight into the slots' fresh, zeroed storage; a
    // short read or an error leaves zero slots behind it.
    auto* into = reinterpret_cast<uint8_t*>(dict.jindex.data());
    std::memcpy(into, stamp, sizeof stamp);
    ReadAll(fd, into + kIndexWordBytes, (words - 1) * kIndexWordBytes);
  }
  ::close(fd);
  // Each slot holds its word's little-endian bytes: decode them in place
  // where the host orders bytes otherwise.
  uint32_t* slot = dict.jindex.data();
  if (std::endian::native != std::endian::little) {
    for (uint64_t k = 0; k < words; ++k) {
      uint8_t b[kIndexWordBytes];
      std::memcpy(b, &slot[k], kIndexWordBytes);
      slot[k] = DecodeIndexWord(b);
    }
  }
  dict.indptr = static_cast<uint32_t>(words - 1);

  // A record of a full check of exactly these files spares the check.
  if (CheckRecordVouches(ZKXname, dict.dict_file, dict.index_file)) return IndexRead::kLoaded;
  // The full check reads every page of both: map them all at once.
  if (dict.db.mapped()) PopulatePages(dict.db.data(), dict.db.size(), false);
  if (dict.jindex.mapped()) PopulatePages(dict.jindex.data(), dict.jindex.size() * kIndexWordBytes, false);
  if (IndexEntriesValid(dict, 0, true) && IndexEntriesComplete(dict)) {
    WriteCheckRecord(ZKXname, dict.dict_file, dict.index_file, dict.loaded_at);
    return IndexRead::kLoaded;
  }
  ReleaseIndex(dict);
  return IndexRead::kStale;
}

namespace {

// Fewer entries than this are checked faster than a thread starts.
constexpr uint32_t kEntriesPerWorker = 1 << 16;
constexpr unsigned kMaxWorkers = 16;  // the order check is worth more threads than the word check alone


#if defined(__SSE2__)
// A key's kKeyBytes bytes folded as Kstrcmp folds them, sixteen at a time:
// bytes 0 to 15 in head, 16 to 19 in the low bytes of tail (the rest zero),
// with bit i of zeros set when byte i is zero.
struct FoldedKey {
  __m128i head, tail;
  uint32_t zeros;
};

inline __m128i FoldBytes(__m128i v) {
  const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
  const __m128i a5 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xA5)));
  // A-Z gain 0x20; 0xA5 adds the all-ones byte, that is, loses one.
  return _mm_add_epi8(_mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8(0x20))), a5);
}

// text must have kKeyBytes readable bytes.
inline FoldedKey FoldKey(const uint8_t* text) {
  static_assert(kKeyBytes == 20);
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  int32_t last4;
  std::memcpy(&last4, text + 16, sizeof last4);
  const __m128i tail = _mm_cvtsi32_si128(last4);
  const __m128i zero = _mm_setzero_si128();
  const auto zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(head, zero))) |
                     (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(tail, zero))) & 0xF) << 16;
  return {FoldBytes(head), FoldBytes(tail), zeros};
}

// Bit i set when byte i of a and b differ, and in greater when a's is the larger.
inline uint32_t DifferentBytes(__m128i a, __m128i b, uint32_t& greater) {
  const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
  const uint32_t top = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(a, b), a)));
  greater = top & ~same;
  return ~same & 0xFFFF;
}

// Kstrcmp(a, b) > 0: the first position where the keys differ or either
// has a zero byte decides, and a zero there makes them equal.
inline bool KeyAfter(const FoldedKey& a, const FoldedKey& b) {
  uint32_t greater_head, greater_tail;
  const uint32_t differ = DifferentBytes(a.head, b.head, greater_head) |
                          (DifferentBytes(a.tail, b.tail, greater_tail) & 0xF) << 16;
  const uint32_t greater = greater_head | (greater_tail & 0xF) << 16;
  const uint32_t zeros = a.zeros | b.zeros;
  const int first = __builtin_ctz(differ | zeros | 1u << kKeyBytes);
  return ((greater & ~zeros) >> first) & 1;
}

// Whether the word start p, whose key is key and first byte first, is a
// word the build counts: its length and letters from the folded bytes.
inline bool IndexedKey(const IndexedWords& words, uint32_t p, uint8_t first, const FoldedKey& key) {
  // Folded, the Latin letters are a to z; every byte of 0x80 up stays so.
  const __m128i biased = _mm_add_epi8(key.head, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
  const auto letters = static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmplt_epi8(biased, _mm_set1_epi8(static_cast<char>(-128 + 26)))));
  const uint32_t word = letters | static_cast<uint32_t>(_mm_movemask_epi8(key.head));
  const int len = __builtin_ctz(~word | 0x10000u);
  const uint32_t run = len >= 16 ? 0xFFFFu : (1u << len) - 1;
  const auto first8 = static_cast<uint64_t>(_mm_cvtsi128_si64(key.head));
  return words.Judge(p, first < 0x80, len, (letters & run) == run, first8);
}
#endif

// Slots first to last - 1 are word starts inside 1 to end - 1, each key
// collating at or after the key of the slot before it (for the first slot,
// the last of the part before, slot 0 aside). Gives up early once another
// part has failed.
//
// Where the host has the vector instructions for it, each key is folded
// once, when its slot is checked, and compared with the folded key before
// it. That reads kKeyBytes bytes after every offset below end, which the
// image's zero tail holds; an image without that tail is compared through
// Kstrcmp.
bool PartValid(const DictState& dict, uint32_t first, uint32_t last,
               const std::atomic<bool>& failed, const IndexedWords* indexed) {
  const uint32_t* slot = dict.jindex.data();
  const uint8_t* db = dict.db.data();
  const uint32_t end = dict.dbyte;
  bool compare = first > 1;
#if defined(__SSE2__)
  const bool folded = dict.db.size() - end >= static_cast<std::size_t>(kKeyBytes);
  FoldedKey before{};
  if (compare && folded) {
    // An offset the part before must reject makes the index stale anyway.
    if (slot[first - 1] >= end) return false;
    before = FoldKey(db + slot[first - 1]);
  }
#else
  constexpr bool folded = false;
#endif
  // The entries point all over the image: ask for their bytes well ahead.
  constexpr uint32_t kAhead = 16;
  for (uint32_t k = first; k < last; ++k) {
    // The bytes at the entry and the last of its key, which may lie on the next line.
    if (last - k > kAhead && slot[k + kAhead] < end) {
      __builtin_prefetch(db + slot[k + kAhead]);
      __builtin_prefetch(db + slot[k + kAhead] + kKeyBytes - 1);
    }
    const uint32_t p = slot[k];
    if (p < 1 || p >= end || !IsWordByte(db[p]) || IsWordByte(db[p - 1])) return false;
    if (folded) {
#if defined(__SSE2__)
      const FoldedKey key = FoldKey(db + p);
      if (indexed && !IndexedKey(*indexed, p, db[p], key)) return false;
      if (compare && KeyAfter(before, key)) return false;
      before = key;
#endif
    } else {
      if (indexed && !indexed->At(p)) return false;
      if (compare && Kstrcmp(dict, slot[k - 1], p) > 0)
        return false;  // any offset is safe to compare, even one the part before rejects
    }
    compare = true;
    if ((k & 0x3FFF) == 0 && failed.load(std::memory_order_relaxed)) return false;
  }
  return true;
}

}  // namespace

bool IndexEntriesValid(const DictState& dict, unsigned workers, bool built_words) {
  if (dict.indptr >= dict.jindex.size() || dict.dbyte >= dict.db.size()) return false;
  const IndexedWords words(dict);
  const uint32_t entries = dict.indptr;
  if (workers == 0) {
    workers = std::min({UsableProcessors(), kMaxWorkers, entries / kEntriesPerWorker});
  }
  workers = std::clamp(std::min(workers, entries), 1u, kMaxWorkers);

  std::atomic<bool> failed{false};
  auto check = [&](unsigned part) {
    const auto first = static_cast<uint32_t>(1 + uint64_t{entries} * part / workers);
    const auto last = static_cast<uint32_t>(1 + uint64_t{entries} * (part + 1) / workers);
    if (!PartValid(dict, first, last, failed, built_words ? &words : nullptr))
      failed.store(true, std::memory_order_relaxed);
  };
  std::array<std::thread, kMaxWorkers> threads;
  for (unsigned part = 1; part < workers; ++part) {
    try {
      threads[part] = std::thread(check, part);
    } catch (const std::exception&) {
      check(part);  // no thread to be had: this one does the part
    }
  }
  check(0);
  for (std::thread& thread : threads)
    if (thread.joinable()) thread.join();
  return !failed.load();
}

}  // namespace zelk
