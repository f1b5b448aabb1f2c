// Whether a read index whose entries are all words the build counts
// (IndexEntriesValid with built_words) holds each of them once, and all.
//
// The entries are marked in bitmaps of pairs of image positions (two word
// starts are never neighbours), one bitmap for each part of the slots, so
// that threads never share a word; a position outside 1 to dbyte - 1, or
// one marked twice, fails. The image is then scanned 64 positions at a
// time, in parts on threads, for its word starts: each mark must lie on
// one, in one bitmap only, and each start not marked must be of a word the
// build does not count (one or two Latin letters, found by the scan
// itself, or a stop word or the word left open at the file's end).
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "dict/dict_state.h"
#include "dict/indexed_word.h"
#include "dict/mapped_file.h"
#include "dict/parts.h"

namespace zelk {
namespace {

constexpr std::size_t kChunk = 64;                // image positions a mask covers
constexpr unsigned kMaxParts = 16;
constexpr unsigned kMarkParts = 4;                // bitmaps, one for each part of the slots

// Bit i of word: byte i of the 64 at text is a word byte; of latin: a Latin letter.
struct ChunkMasks {
  uint64_t word = 0, latin = 0;
};

ChunkMasks MasksOf(const uint8_t* text) {
  ChunkMasks m;
#if defined(__SSE2__)
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part));
    const auto high = static_cast<uint32_t>(_mm_movemask_epi8(v));
    // (v | 0x20) - 'a' below 26, in signed bytes biased by 0x80.
    const __m128i biased = _mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)),
                                        _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
    const auto latin = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmplt_epi8(biased, _mm_set1_epi8(static_cast<char>(-128 + 26)))));
    m.latin |= uint64_t{latin} << (16 * part);
    m.word |= uint64_t{latin | high} << (16 * part);
  }
#else
  for (std::size_t i = 0; i < kChunk; ++i) {
    const uint8_t c = text[i];
    const bool latin = c < 0x80 && IsWordByte(c);
    m.latin |= uint64_t{latin} << i;
    m.word |= uint64_t{IsWordByte(c)} << i;
  }
#endif
  return m;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The masks of n chunks at text, 32 bytes at a time, where the processor can.
__attribute__((target("avx2"))) void MasksOfChunksAvx2(const uint8_t* text, std::size_t n,
                                                       ChunkMasks* out) {
  const __m256i lower = _mm256_set1_epi8(0x20);
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80 - 'a'));
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(-128 + 26));
  for (std::size_t c = 0; c < n; ++c) {
    uint64_t word = 0, latin = 0;
    for (int half = 0; half < 2; ++half) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + kChunk * c + 32 * half));
      const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(v));
      const __m256i biased = _mm256_add_epi8(_mm256_or_si256(v, lower), bias);
      const auto letters = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(limit, biased)));
      latin |= uint64_t{letters} << (32 * half);
      word |= uint64_t{letters | high} << (32 * half);
    }
    out[c] = {word, latin};
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
bool HasAvx2() { return false; }
void MasksOfChunksAvx2(const uint8_t*, std::size_t, ChunkMasks*) {}
#endif

// The masks of n whole chunks at text.
void MasksOfChunks(const uint8_t* text, std::size_t n, ChunkMasks* out) {
  if (HasAvx2()) return MasksOfChunksAvx2(text, n, out);
  for (std::size_t c = 0; c < n; ++c) out[c] = MasksOf(text + kChunk * c);
}

// Bit i: bit i + k of the 128 bits next:x.
inline uint64_t Ahead(uint64_t x, uint64_t next, int k) { return (x >> k) | (next << (64 - k)); }

// The image as the scan reads it: 64 positions from any multiple of 64,
// with the bytes past the block read as zero.
class ImageChunks {
 public:
  explicit ImageChunks(const DictState& dict) : db_(dict.db.data()), size_(dict.db.size()) {}

  ChunkMasks At(std::size_t chunk) const {
    const std::size_t base = chunk * kChunk;
    if (base + kChunk <= size_) return MasksOf(db_ + base);
    uint8_t tail[kChunk] = {};
    if (base < size_) std::memcpy(tail, db_ + base, size_ - base);
    return MasksOf(tail);
  }
  // The masks of chunks first to first + n - 1 into out.
  void Masks(std::size_t first, std::size_t n, ChunkMasks* out) const {
    const std::size_t whole = size_ / kChunk;  // chunks wholly inside the block
    const std::size_t direct = first < whole ? std::min(n, whole - first) : 0;
    MasksOfChunks(db_ + first * kChunk, direct, out);
    for (std::size_t c = direct; c < n; ++c) out[c] = At(first + c);
  }
  // Eight bytes from p, zero past the block.
  void Eight(std::size_t p, uint8_t* into) const {
    if (p + 8 <= size_) {
      std::memcpy(into, db_ + p, 8);
      return;
    }
    std::memset(into, 0, 8);
    if (p < size_) std::memcpy(into, db_ + p, size_ - p);
  }
  bool WordByteAt(std::size_t p) const { return p < size_ && IsWordByte(db_[p]); }

 private:
  const uint8_t* db_;
  std::size_t size_;
};

// Bits 0, 2, 4, ... of x as bits 0 to 31.
inline uint64_t EvenBits(uint64_t x) {
  x &= 0x5555555555555555ULL;
  x = (x | (x >> 1)) & 0x3333333333333333ULL;
  x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0FULL;
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FFULL;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFULL;
  return (x | (x >> 16)) & 0x00000000FFFFFFFFULL;
}

// The word starts among positions 64 * chunk onward that are not of one
// or two Latin letters, given that chunk's masks and the next one's, and
// whether the position before holds a word byte.
uint64_t LongStarts(const ChunkMasks& m, const ChunkMasks& next, bool word_before) {
  const uint64_t starts = m.word & ~((m.word << 1) | uint64_t{word_before});
  const uint64_t two_ahead = Ahead(m.word, next.word, 1) & Ahead(m.word, next.word, 2);
  return starts & ~(starts & m.latin & ~two_ahead);
}

}  // namespace

bool IndexEntriesComplete(const DictState& dict, unsigned workers) {
  if (dict.indptr >= dict.jindex.size() || dict.dbyte >= dict.db.size()) return false;
  const uint32_t end = dict.dbyte;  // entries lie in 1 to end - 1
  const std::size_t chunks = (std::size_t{end} + kChunk - 1) / kChunk;
  const std::size_t words = (chunks + 1) / 2;  // a bitmap word: 128 positions, one bit a pair
  const uint32_t entries = dict.indptr;

  if (workers == 0)
    workers = std::clamp<unsigned>(end / kScanBytesPerWorker, 1, std::min(UsableProcessors(), kMaxParts));
  workers = std::clamp<unsigned>(workers, 1, kMaxParts);
  workers = static_cast<unsigned>(std::clamp<std::size_t>(workers, 1, words));
  const unsigned markers = std::min(workers, kMarkParts);

  // One bitmap for each part of the slots. Two word starts are never
  // neighbours, so a pair of positions holds at most one of them.
  // All in one block, its pages made at once rather than by faults from
  // several threads.
  ZeroedVector<uint64_t> block;
  // A check that cannot have its memory cannot say the index is stale.
  if (!MakeZeroed(block, words * markers)) throw std::bad_alloc();
  PopulatePages(block.data(), block.size() * sizeof(uint64_t), true);
  std::array<uint64_t*, kMarkParts> marks{};
  for (unsigned m = 0; m < markers; ++m) marks[m] = block.data() + words * m;

  const IndexedWords counted(dict);
  const ImageChunks image(dict);
  const uint32_t* slot = dict.jindex.data();
  std::atomic<bool> failed{false};

  // Each part of the slots marks its own bitmap; a position outside the
  // file's bytes, or one marked twice in a part, fails.
  RunParts(markers, [&](unsigned part) {
    const auto first = static_cast<uint32_t>(1 + uint64_t{entries} * part / markers);
    const auto last = static_cast<uint32_t>(1 + uint64_t{entries} * (part + 1) / markers);
    uint64_t* mark = marks[part];
    uint64_t twice = 0, outside = 0;
    constexpr uint32_t kAhead = 32;
    for (uint32_t k = first; k < last; ++k) {
      // The marks' words lie all over the bitmap: ask for them well ahead.
      if (last - k > kAhead) __builtin_prefetch(mark + (slot[k + kAhead] / 2) % (words * 64) / 64, 1);
      const uint32_t p = slot[k];
      const bool inside = p - 1 < end - 1;
      outside |= !inside;
      const uint32_t pair = (inside ? p : 0) / 2;  // pair 0 holds no entry of a valid index
      const uint64_t bit = uint64_t{1} << (pair % 64);
      twice |= mark[pair / 64] & bit;
      mark[pair / 64] |= bit;
    }
    if (twice | outside) failed.store(true, std::memory_order_relaxed);
  });
  if (failed.load()) return false;

  // Each part of the image, two chunks a bitmap word: the marks, each in
  // one bitmap only, lie on word starts, and every start not marked is a
  // word the build does not count.
  RunParts(workers, [&](unsigned part) {
    const std::size_t first = words * part / workers * 2;
    const std::size_t last = std::min(chunks, words * (part + 1) / workers * 2);
    if (first >= last) return;
    bool word_before = first > 0 && image.WordByteAt(first * kChunk - 1);
    // The masks a block of chunks at a time, and the chunk after it.
    constexpr std::size_t kBlock = 32;
    ChunkMasks masks[kBlock + 1];
    for (std::size_t c = first; c < last; ++c) {
      const std::size_t in_block = (c - first) % kBlock;
      if (in_block == 0) image.Masks(c, std::min(kBlock, last - c) + 1, masks);
      const ChunkMasks& m = masks[in_block];
      const ChunkMasks& next = masks[in_block + 1];
      uint64_t starts = LongStarts(m, next, word_before);
      const uint64_t base = c * kChunk;
      if (base + kChunk > end) starts &= (uint64_t{1} << (end - base)) - 1;  // the file's bytes only
      uint64_t have = 0, twice = 0;
      for (unsigned b = 0; b < markers; ++b) {
        const uint64_t half = (marks[b][c / 2] >> (32 * (c % 2))) & 0xFFFFFFFFULL;
        twice |= have & half;
        have |= half;
      }
      const uint64_t pairs = EvenBits(starts | (starts >> 1));
      bool fine = !twice && !(have & ~pairs);
      for (uint64_t missing = pairs & ~have; fine && missing; missing &= missing - 1) {
        const int j = std::countr_zero(missing);
        const int i = (starts >> (2 * j)) & 1 ? 2 * j : 2 * j + 1;
        // The word's bytes from i on, from this chunk's masks and the next one's.
        const uint64_t word = i == 0 ? m.word : (m.word >> i) | (next.word << (64 - i));
        const uint64_t latin = i == 0 ? m.latin : (m.latin >> i) | (next.latin << (64 - i));
        const int len = std::countr_one(word);
        const uint64_t run = len >= 64 ? ~uint64_t{0} : (uint64_t{1} << len) - 1;
        uint8_t first8[8];
        image.Eight(base + static_cast<uint64_t>(i), first8);
        uint64_t bytes;
        std::memcpy(&bytes, first8, sizeof bytes);
        fine = !counted.Judge(static_cast<uint32_t>(base + static_cast<uint64_t>(i)), latin & 1, len,
                              (latin & run) == run, bytes);
      }
      if (!fine) {
        failed.store(true, std::memory_order_relaxed);
        return;
      }
      word_before = m.word >> 63;
      if ((c & 0xFFF) == 0 && failed.load(std::memory_order_relaxed)) return;
    }
  });
  return !failed.load();
}

}  // namespace zelk
