// The key collation shared by the index sort and the lookup, and the sort.
//
// A key is the image text from a word start, at most kKeyBytes bytes, not
// cut at the word's end. Bytes compare as unsigned values after folding
// 0xA5 to 0xA4 (katakana row with hiragana row, wherever the byte stands)
// and A-Z to a-z; a zero byte on either side, tested before folding, ends
// the comparison as equal. The result is the difference of the first two
// folded bytes that differ, so it lies in -255..255.
#include <array>
#include <bit>
#include <cstring>

#include "dict/dict_state.h"

namespace zelk {
namespace {

constexpr std::array<uint8_t, 256> MakeFold() {
  std::array<uint8_t, 256> fold{};
  for (int c = 0; c < 256; ++c) fold[c] = static_cast<uint8_t>(c);
  for (int c = 'A'; c <= 'Z'; ++c) fold[c] = static_cast<uint8_t>(c + 0x20);
  fold[0xA5] = 0xA4;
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

// The sort's partition steps over v[lhs..rhs] under Kstrcmp; kWhole when
// every entry leaves a whole key before the image's end.
template <bool kWhole>
void SortRanges(const DictState& dict, uint32_t* v, int32_t lhs, int32_t rhs) {
  const uint8_t* db = dict.db.data();
  const std::size_t image = dict.db.size();
  // After each partition the larger range waits and the smaller is sorted
  // first, so at most 32 ranges wait at once for any int32 range.
  struct Range {
    int32_t lhs, rhs;
  };
  Range pending[64];
  int waiting = 0;
  pending[waiting++] = {lhs, rhs};
  while (waiting > 0) {
    Range r = pending[--waiting];
    while (r.lhs < r.rhs) {
      const int32_t lo = r.lhs;
      const int32_t hi = r.rhs;
      const int32_t m = static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
      std::swap(v[lo], v[m]);
      const uint32_t pivot = v[lo];
      int32_t last = lo;
      for (int32_t i = lo + 1; i <= hi; ++i) {
        // The keys ahead are scattered over the image; ask for them early.
        constexpr int32_t kAhead = 16;
        if (i + kAhead <= hi && v[i + kAhead] < image) __builtin_prefetch(db + v[i + kAhead]);
        // Entry i goes left of the pivot only when strictly before it:
        // swap slots last + 1 and i then, without a branch on the outcome.
        const uint32_t entry = v[i];
        const bool before =
            (kWhole ? CompareFullKeys(db + entry, db + pivot) : Kstrcmp(dict, entry, pivot)) < 0;
        const uint32_t next = v[last + 1];
        v[last + 1] = before ? entry : next;
        v[i] = before ? next : entry;
        last += before;
      }
      std::swap(v[lo], v[last]);
      Range left{lo, last - 1};
      Range right{last + 1, hi};
      if (left.rhs - left.lhs > right.rhs - right.lhs) std::swap(left, right);
      pending[waiting++] = right;
      r = left;
    }
  }
}

}  // namespace

void jqsort(DictState& dict, int32_t lhs, int32_t rhs) {
  if (lhs < 0 || rhs < lhs || static_cast<std::size_t>(rhs) >= dict.jindex.size()) return;
  uint32_t* v = dict.jindex.data();
  const std::size_t image = dict.db.size();
  // Entries of a built table all leave a whole key before the image's end;
  // then no comparison needs the bounds test.
  bool whole = image >= static_cast<std::size_t>(kKeyBytes);
  for (int32_t i = lhs; whole && i <= rhs; ++i) whole = v[i] <= image - kKeyBytes;
  if (whole)
    SortRanges<true>(dict, v, lhs, rhs);
  else
    SortRanges<false>(dict, v, lhs, rhs);
}

}  // namespace zelk
