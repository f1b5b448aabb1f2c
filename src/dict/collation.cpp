// The key collation shared by the index sort and the lookup, and the sort.
//
// A key is the image text from a word start, at most kKeyBytes bytes, not
// cut at the word's end. Bytes compare as unsigned values after folding
// 0xA5 to 0xA4 (katakana row with hiragana row, wherever the byte stands)
// and A-Z to a-z; a zero byte on either side, tested before folding, ends
// the comparison as equal. The result is the difference of the first two
// folded bytes that differ, so it lies in -255..255.
#include <array>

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

// Compares n <= kKeyBytes bytes of a and b; a side shorter than kKeyBytes
// reads as zero after its n bytes, which ends the comparison as equal.
inline int CompareKeys(const uint8_t* a, const uint8_t* b, int n) {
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
inline int KeyReach(const DictState& dict, uint32_t offset) {
  std::size_t size = dict.db.size();
  if (offset >= size) return 0;
  std::size_t left = size - offset;
  return left < static_cast<std::size_t>(kKeyBytes) ? static_cast<int>(left) : kKeyBytes;
}

}  // namespace

int Kstrcmp(const DictState& dict, uint32_t lhs, uint32_t rhs) {
  int reach = KeyReach(dict, lhs);
  int reach2 = KeyReach(dict, rhs);
  if (reach2 < reach) reach = reach2;
  return CompareKeys(dict.db.data() + lhs, dict.db.data() + rhs, reach);
}

int Kstrcmp2(const DictState& dict, const char* sch, uint32_t it) {
  if (it >= dict.jindex.size()) return 0;
  uint32_t offset = dict.jindex[it];
  int reach = KeyReach(dict, offset);
  const uint8_t* key = reinterpret_cast<const uint8_t*>(sch);
  // sch ends at its zero, so it is never read past that byte.
  return CompareKeys(key, dict.db.data() + offset, reach);
}

void jqsort(DictState& dict, int32_t lhs, int32_t rhs) {
  if (lhs < 0 || rhs < lhs || static_cast<std::size_t>(rhs) >= dict.jindex.size()) return;
  uint32_t* v = dict.jindex.data();
  const std::size_t image = dict.db.size();
  const uint8_t* db = dict.db.data();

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
      int32_t lo = r.lhs;
      int32_t hi = r.rhs;
      int32_t m = static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
      std::swap(v[lo], v[m]);
      const uint32_t pivot = v[lo];
      int32_t last = lo;
      for (int32_t i = lo + 1; i <= hi; ++i) {
        // The keys ahead are scattered over the image; ask for them early.
        constexpr int32_t kAhead = 12;
        if (i + kAhead <= hi && v[i + kAhead] < image) __builtin_prefetch(db + v[i + kAhead]);
        if (Kstrcmp(dict, v[i], pivot) < 0) {
          ++last;
          std::swap(v[last], v[i]);
        }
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

}  // namespace zelk
