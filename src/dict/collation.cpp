// The key collation shared by the index sort and the lookup, and the sort.
//
// A key is the image text from a word start, at most kKeyBytes bytes, not
// cut at the word's end. Bytes compare as unsigned values after folding
// 0xA5 to 0xA4 (katakana row with hiragana row, wherever the byte stands)
// and A-Z to a-z; a zero byte on either side, tested before folding, ends
// the comparison as equal. The result is the difference of the first two
// folded bytes that differ, so it lies in -255..255.
//
// The sort may run on several threads with the same result: the two ranges
// a partition leaves are disjoint, so they can be sorted side by side, and
// the comparisons of one pass can all be made ahead of its swaps, since no
// slot moves before the pass reaches it.
#include <array>
#include <bit>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

#include "dict/dict_state.h"
#include "dict/parts.h"

namespace zelk {
namespace {

constexpr std::array<uint8_t, 256> MakeFold() {
  std::array<uint8_t, 256> fold{};
  for (int c = 0; c < 256; ++c) fold[c] = KeyFold(static_cast<uint8_t>(c));
  return fold;
}

constexpr std::array<uint8_t, 256> kFold = MakeFold();

// The comparison helpers stay inlined in unoptimised builds too, where the
// sort of a large index would otherwise spend its time in calls.
#define ZELK_HOT [[gnu::always_inline]] inline

// Compares n <= kKeyBytes bytes of a and b; a side shorter than kKeyBytes
// reads as zero after its n bytes, which ends the comparison as equal.
ZELK_HOT int CompareKeys(const uint8_t* a, const uint8_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned c1 = a[i];
    unsigned c2 = b[i];
    if (c1 == 0 || c2 == 0) return 0;
    c1 = kFold[c1];
    c2 = kFold[c2];
    if (c1 != c2) return static_cast<int>(c1) - static_cast<int>(c2);
  }
  return 0;
}

// Bytes of the image that a key at offset may read.
ZELK_HOT int KeyReach(const DictState& dict, uint32_t offset) {
  std::size_t size = dict.db.size();
  if (offset >= size) return 0;
  std::size_t left = size - offset;
  return left < static_cast<std::size_t>(kKeyBytes) ? static_cast<int>(left) : kKeyBytes;
}

ZELK_HOT uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  __builtin_memcpy(&v, p, sizeof(v));
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;  // byte i of the text is bits 8i to 8i + 7
}

// Index (0 to 8) of the first zero byte of v; 8 when there is none. Only
// the lowest flagged byte is exact, which is the one taken.
ZELK_HOT int FirstZero(uint64_t v) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  uint64_t flags = (v - kOnes) & ~v & kHighs;
  return flags ? __builtin_ctzll(flags) >> 3 : 8;
}

// The same result as CompareKeys over kKeyBytes bytes, eight bytes at a
// time while both sides agree byte for byte. Both sides must have
// kKeyBytes readable bytes.
ZELK_HOT int CompareFullKeys(const uint8_t* a, const uint8_t* b) {
  static_assert(kKeyBytes == 20);
  for (int i = 0; i < 16; i += 8) {
    const uint64_t x = Load8(a + i);
    const uint64_t y = Load8(b + i);
    if (x == y) {
      if (FirstZero(x) < 8) return 0;  // equal bytes, then a zero on both sides
      continue;
    }
    const int d = __builtin_ctzll(x ^ y) >> 3;  // first raw difference
    // Before d the bytes are equal, so a zero there is on both sides.
    if (FirstZero(x) <= d || FirstZero(y) <= d) return 0;
    const unsigned c1 = kFold[a[i + d]];
    const unsigned c2 = kFold[b[i + d]];
    if (c1 != c2) return static_cast<int>(c1) - static_cast<int>(c2);
    // Equal only after folding: go on byte by byte past it.
    const int from = i + d + 1;
    return CompareKeys(a + from, b + from, kKeyBytes - from);
  }
  return CompareKeys(a + 16, b + 16, kKeyBytes - 16);
}

}  // namespace

int Kstrcmp(const DictState& dict, uint32_t lhs, uint32_t rhs) {
  int reach = KeyReach(dict, lhs);
  int reach2 = KeyReach(dict, rhs);
  if (reach2 < reach) reach = reach2;
  const uint8_t* db = dict.db.data();
  if (reach == kKeyBytes) return CompareFullKeys(db + lhs, db + rhs);
  return CompareKeys(db + lhs, db + rhs, reach);
}

int Kstrcmp2(const DictState& dict, const char* sch, uint32_t it) {
  if (it >= dict.jindex.size()) return 0;
  uint32_t offset = dict.jindex[it];
  return CompareKey(sch, dict.db.data() + offset, KeyReach(dict, offset));
}

int CompareKey(const char* sch, const uint8_t* text, int reach) {
  const uint8_t* key = reinterpret_cast<const uint8_t*>(sch);
  // sch ends at its zero, so it is never read past that byte.
  return CompareKeys(key, text, reach < kKeyBytes ? reach : kKeyBytes);
}

namespace {

struct Range {
  int32_t lhs, rhs;
};

// Ranges handed between the threads of one sort. A thread takes a range,
// sorts it and may give back parts of it; the sort is over when no range
// waits and no thread holds one.
class SharedRanges {
 public:
  explicit SharedRanges(std::vector<Range> ranges) : waiting_(std::move(ranges)) {}

  void Give(Range r) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_.push_back(r);
    }
    wake_.notify_one();
  }

  // Waits for a range; false when the sort is over.
  bool Take(Range& r) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !waiting_.empty() || held_ == 0; });
    if (waiting_.empty()) return false;
    r = waiting_.back();
    waiting_.pop_back();
    ++held_;
    return true;
  }

  void Done() {
    bool over;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      over = --held_ == 0 && waiting_.empty();
    }
    if (over) wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Range> waiting_;
  int held_ = 0;
};

// Fewer entries than this are sorted faster than threads start.
constexpr int32_t kParallelEntries = 1 << 17;


// The sort's partition steps over slots of v under Kstrcmp; kWhole when
// every entry leaves a whole key before the image's end.
//
// Two shapes are finished with fewer comparisons than the steps make, with
// the same swaps. Equality is not transitive (a zero ends a key early: ab
// equals abc and abd), but it is among keys equal to a key k that is at
// least as long as each of them: each agrees with k up to its own end.
//   - A pass in which every entry equals its pivot leaves the rest of the
//     range to passes that make no move but the pivot's swap, once the keys
//     left are known to be equal to one another.
//   - A pass that puts nothing before its pivot p leaves a range of keys
//     that are p or after p. A later pivot q equal to p, with a key no
//     longer than p's, then finds nothing before it either: a key after p
//     is after q, or equal to it when q ends before their difference; a
//     key equal to p is equal to q. Such a pass is only the pivot's swap,
//     and one comparison with p tells whether the next pivot is such a one.
template <bool kWhole>
class Sorter {
 public:
  Sorter(const DictState& dict, uint32_t* v, int32_t shared_above = kSortSharedRange)
      : dict_(dict), db_(dict.db.data()), v_(v), shared_above_(shared_above) {}

  // Sorts r; with shared set, ranges of more than shared_above entries are
  // given to it instead of being sorted here.
  void Sort(Range r, SharedRanges* shared) {
    // After each partition the larger range waits and the smaller is sorted
    // first, so at most 32 ranges wait at once for any int32 range.
    Range pending[64];
    int waiting = 0;
    pending[waiting++] = r;
    while (waiting > 0) {
      r = pending[--waiting];
      while (r.lhs < r.rhs) {
        auto [left, right] = Pass(r);
        if (left.rhs - left.lhs > right.rhs - right.lhs) std::swap(left, right);
        if (shared && right.rhs - right.lhs >= shared_above_)
          shared->Give(right);
        else
          pending[waiting++] = right;
        r = left;
      }
    }
  }

  ZELK_HOT int Compare(uint32_t a, uint32_t b) const {
    return kWhole ? CompareFullKeys(db_ + a, db_ + b) : Kstrcmp(dict_, a, b);
  }

  // Bytes of the key at offset before its first zero, at most kKeyBytes.
  int KeyLength(uint32_t offset) const {
    const int reach = kWhole ? kKeyBytes : KeyReach(dict_, offset);
    int n = 0;
    while (n < reach && db_[offset + n] != 0) ++n;
    return n;
  }

  static int32_t Middle(int32_t lo, int32_t hi) {
    return static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
  }

  struct Split {
    Range left, right;
  };

  // One partition of r, and the passes that follow it when they can be
  // made here with fewer comparisons; returns the two ranges left to sort.
  Split Pass(Range r) {
    const int32_t lo = r.lhs;
    const int32_t hi = r.rhs;
    const std::size_t image = dict_.db.size();
    std::swap(v_[lo], v_[Middle(lo, hi)]);
    const uint32_t pivot = v_[lo];
    int32_t last = lo;
    int differs = 0;
    for (int32_t i = lo + 1; i <= hi; ++i) {
      // The keys ahead are scattered over the image; ask for them early.
      constexpr int32_t kAhead = 16;
      if (i + kAhead <= hi && v_[i + kAhead] < image) __builtin_prefetch(db_ + v_[i + kAhead]);
      // Entry i goes left of the pivot only when strictly before it:
      // swap slots last + 1 and i then, without a branch on the outcome.
      const uint32_t entry = v_[i];
      const int c = Compare(entry, pivot);
      differs |= c;
      const bool before = c < 0;
      const uint32_t next = v_[last + 1];
      v_[last + 1] = before ? entry : next;
      v_[i] = before ? next : entry;
      last += before;
    }
    return Finish(r, last, pivot, differs);
  }

  // The pivot of a pass over r, swapped to its first slot.
  uint32_t TakePivot(Range r) {
    std::swap(v_[r.lhs], v_[Middle(r.lhs, r.rhs)]);
    return v_[r.lhs];
  }

  // Compares slots from to to with pivot: bit k of bits (64 to a word) set
  // when slot first + k is strictly before it. Returns the results or'ed.
  int CompareBits(int32_t from, int32_t to, uint32_t pivot, int32_t first, uint64_t* bits) const {
    const std::size_t image = dict_.db.size();
    int differs = 0;
    for (int32_t i = from; i <= to; ++i) {
      constexpr int32_t kAhead = 16;
      if (i + kAhead <= to && v_[i + kAhead] < image) __builtin_prefetch(db_ + v_[i + kAhead]);
      const int c = Compare(v_[i], pivot);
      differs |= c;
      const int32_t k = i - first;
      bits[k >> 6] |= uint64_t{c < 0} << (k & 63);
    }
    return differs;
  }

  // The pass over r after TakePivot, with the comparisons made beforehand
  // (CompareBits from r.lhs + 1, first r.lhs + 1): slot i is untouched
  // until the pass reaches it, so its outcome is known ahead.
  // Only an entry before the pivot moves anything, so the pass visits the
  // set bits alone.
  Split PassByBits(Range r, uint32_t pivot, const uint64_t* bits, int differs) {
    const int32_t lo = r.lhs;
    const int64_t words = (int64_t{r.rhs} - lo + 63) / 64;
    int32_t last = lo;
    for (int64_t w = 0; w < words; ++w) {
      for (uint64_t set = bits[w]; set != 0; set &= set - 1) {
        const int32_t i = static_cast<int32_t>(lo + 1 + w * 64 + __builtin_ctzll(set));
        std::swap(v_[++last], v_[i]);
      }
    }
    return Finish(r, last, pivot, differs);
  }

 private:
  // The end of a pass over r that left last: the pivot's last swap, and the
  // shortened passes when nothing went before the pivot.
  Split Finish(Range r, int32_t last, uint32_t pivot, int differs) {
    const int32_t lo = r.lhs;
    const int32_t hi = r.rhs;
    std::swap(v_[lo], v_[last]);
    const Range none{lo, lo - 1};
    if (last != lo) return {{lo, last - 1}, {last + 1, hi}};
    // Nothing went before the pivot: the rest is lo + 1 to hi.
    if (differs == 0 && AllEqual(lo + 1, hi, pivot)) {
      FinishEqual(lo + 1, hi);
      return {none, none};
    }
    return {none, {Peel(lo + 1, hi, pivot), hi}};
  }

  // True when the keys of slots lo to hi, all equal to pivot, are equal to
  // one another. Keys equal to a key k whose length is the largest among
  // them are equal to one another: each agrees with k up to its own zero.
  bool AllEqual(int32_t lo, int32_t hi, uint32_t pivot) const {
    uint32_t longest = pivot;
    int length = KeyLength(pivot);
    for (int32_t i = lo; i <= hi && length < kKeyBytes; ++i) {
      const int n = KeyLength(v_[i]);
      if (n > length) {
        length = n;
        longest = v_[i];
      }
    }
    if (longest == pivot) return true;
    for (int32_t i = lo; i <= hi; ++i)
      if (Compare(v_[i], longest) != 0) return false;
    return true;
  }

  // The passes over lo to hi when all keys there are equal to one another:
  // each swaps its middle slot to the front and leaves the rest.
  void FinishEqual(int32_t lo, int32_t hi) {
    for (; lo < hi; ++lo) std::swap(v_[lo], v_[Middle(lo, hi)]);
  }

  // Slots from to hi are left by a pass of pivot p that put nothing before
  // it. Makes the following passes whose pivot q equals p with a key no
  // longer than p's, each of which only puts its pivot first, and returns
  // where the range left starts.
  int32_t Peel(int32_t from, int32_t hi, uint32_t p) {
    const int length = KeyLength(p);
    while (from < hi) {
      const int32_t m = Middle(from, hi);
      if (Compare(v_[m], p) != 0) break;
      if (length < kKeyBytes && KeyLength(v_[m]) > length) break;
      std::swap(v_[from], v_[m]);
      ++from;
    }
    return from;
  }

  const DictState& dict_;
  const uint8_t* db_;
  uint32_t* v_;
  int32_t shared_above_;
};


// The first partitions of whole, each with its comparisons made on up to
// workers threads, until the ranges are small enough for one thread each
// and many enough to keep the threads busy (and no larger than 4 times
// shared_above). Returns the ranges left.
template <bool kWhole>
std::vector<Range> SplitOnThreads(const DictState& dict, uint32_t* v, Range whole,
                                  unsigned workers, int32_t shared_above) {
  Sorter<kWhole> sorter(dict, v);
  const int64_t small = std::max<int64_t>(
      4 * int64_t{shared_above}, (int64_t{whole.rhs} - whole.lhs + 1) / int64_t{workers});
  std::vector<Range> big{whole}, left;
  std::vector<uint64_t> bits;
  while (!big.empty()) {
    const Range r = big.back();
    big.pop_back();
    if (int64_t{r.rhs} - r.lhs + 1 <= small) {
      if (r.lhs < r.rhs) left.push_back(r);
      continue;
    }
    const uint32_t pivot = sorter.TakePivot(r);
    const int32_t first = r.lhs + 1;
    const int32_t count = r.rhs - r.lhs;
    bits.assign((static_cast<std::size_t>(count) + 63) / 64, 0);
    // Parts of whole words of bits, so that no two threads write one word.
    const int32_t words = static_cast<int32_t>(bits.size());
    const int32_t per_part = (words + static_cast<int32_t>(workers) - 1) / static_cast<int32_t>(workers);
    std::vector<int> differs(workers, 0);
    RunParts(workers, [&](unsigned part) {
      const int64_t from = first + int64_t{per_part} * 64 * part;
      const int64_t to = std::min<int64_t>(r.rhs, from + int64_t{per_part} * 64 - 1);
      if (from <= to)
        differs[part] = sorter.CompareBits(static_cast<int32_t>(from), static_cast<int32_t>(to), pivot,
                                           first, bits.data());
    });
    int any = 0;
    for (int d : differs) any |= d;
    const auto split = sorter.PassByBits(r, pivot, bits.data(), any);
    big.push_back(split.left);
    big.push_back(split.right);
  }
  return left;
}

// Sorts lo to hi on up to workers threads, this one included.
template <bool kWhole>
void SortShared(const DictState& dict, uint32_t* v, Range whole, unsigned workers,
                int32_t shared_above) {
  SharedRanges shared(SplitOnThreads<kWhole>(dict, v, whole, workers, shared_above));
  auto work = [&dict, v, &shared, shared_above] {
    Sorter<kWhole> sorter(dict, v, shared_above);
    Range r;
    while (shared.Take(r)) {
      sorter.Sort(r, &shared);
      shared.Done();
    }
  };
  RunParts(workers, [&work](unsigned) { work(); });
}

template <bool kWhole>
void SortSlots(const DictState& dict, uint32_t* v, Range whole, unsigned workers,
               int32_t shared_above) {
  if (workers > 1)
    SortShared<kWhole>(dict, v, whole, workers, shared_above);
  else
    Sorter<kWhole>(dict, v).Sort(whole, nullptr);
}

// Entries of a built table all leave a whole key before the image's end;
// then no comparison needs the bounds test.
bool WholeKeys(const DictState& dict, int32_t lhs, int32_t rhs) {
  const std::size_t image = dict.db.size();
  if (image < static_cast<std::size_t>(kKeyBytes)) return false;
  for (int32_t i = lhs; i <= rhs; ++i)
    if (dict.jindex[i] > image - kKeyBytes) return false;
  return true;
}

void SortIndex(DictState& dict, int32_t lhs, int32_t rhs, unsigned workers,
               int32_t shared_above) {
  if (lhs < 0 || rhs < lhs || static_cast<std::size_t>(rhs) >= dict.jindex.size()) return;
  uint32_t* v = dict.jindex.data();
  if (WholeKeys(dict, lhs, rhs))
    SortSlots<true>(dict, v, {lhs, rhs}, workers, shared_above);
  else
    SortSlots<false>(dict, v, {lhs, rhs}, workers, shared_above);
}

}  // namespace

void jqsort(DictState& dict, int32_t lhs, int32_t rhs) {
  SortIndex(dict, lhs, rhs, 1, kSortSharedRange);
}

void JqsortParallel(DictState& dict, int32_t lhs, int32_t rhs, unsigned workers,
                    int32_t shared_above) {
  if (workers == 0) {
    const int64_t entries = int64_t{rhs} - lhs + 1;
    workers = entries < kParallelEntries ? 1 : UsableProcessors();
  }
  SortIndex(dict, lhs, rhs, workers, shared_above < 1 ? 1 : shared_above);
}

}  // namespace zelk
