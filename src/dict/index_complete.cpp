// Whether a read index holds exactly the entries the build would make.
//
// The entries are marked in bitmaps of image positions (one bit a byte),
// one bitmap for each part of the slots, so that threads never share a
// word; a position outside 1 to dbyte - 1, or one marked twice, fails. The
// image is then scanned 64 positions at a time, in parts on threads, for
// the starts the build records and counts: a word start (a word byte after
// a separator), not of one or two Latin letters, not a stop word, and not
// the word that runs unended into the end of the file. Each 64 positions'
// starts must be exactly the bits marked there, each in one bitmap only.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dict/dict_state.h"
#include "dict/parts.h"

namespace zelk {
namespace {

constexpr std::size_t kChunk = 64;                // image positions a mask covers
constexpr int kLongestStopWord = 8;               // the list's longest word
constexpr unsigned kMaxParts = 16;
constexpr unsigned kMarkParts = 4;                // bitmaps, one for each part of the slots

constexpr int LongestWord(const char* text) {
  int longest = 0, len = 0;
  for (; *text; ++text) {
    len = *text == ' ' ? 0 : len + 1;
    longest = std::max(longest, len);
  }
  return longest;
}
static_assert(LongestWord(kStopWordText) <= kLongestStopWord);

// The stop words of three to eight letters, folded to lower case, as
// little-endian words of their bytes with their lengths; a small open table.
class StopWords {
 public:
  // The program's list, as ExSet makes it for every build.
  StopWords() {
    const char* word = kStopWordText;
    for (const char* p = kStopWordText;; ++p) {
      if (*p != ' ' && *p != '\0') continue;
      Add(word, static_cast<int>(p - word));
      if (*p == '\0') break;
      word = p + 1;
    }
  }

  // Bit len: some stop word has len letters.
  unsigned lengths() const { return lengths_; }
  // Whether some stop word begins with the two letters at text.
  bool MayBegin(const uint8_t* text) const {
    const unsigned pair = (text[0] & 0x1F) * 32u + (text[1] & 0x1F);
    return (pairs_[pair / 64] >> (pair % 64)) & 1;
  }

  // The len letters at text (followed by readable bytes up to 8) are a stop word.
  bool Holds(const uint8_t* text, int len) const {
    uint64_t key;
    std::memcpy(&key, text, sizeof key);
    key = Fold(key, len);
    for (unsigned h = Hash(key, len);; h = (h + 1) % kSlots) {
      if (lens_[h] == 0) return false;
      if (lens_[h] == len && keys_[h] == key) return true;
    }
  }

 private:
  static constexpr unsigned kSlots = 64;  // well over the 27 words

  // Letters only: setting 0x20 is the fold of A-Z to a-z.
  static uint64_t Fold(uint64_t key, int len) {
    const uint64_t mask = len >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * len)) - 1;
    return (key | 0x2020202020202020ULL) & mask;
  }
  static unsigned Hash(uint64_t key, int len) {
    return static_cast<unsigned>(((key + static_cast<uint64_t>(len)) * 0x9E3779B97F4A7C15ULL) >> 58);
  }
  void Add(const char* word, int len) {
    if (len < 3 || len > kLongestStopWord) return;  // shorter ones never reach the test
    uint64_t key = 0;
    std::memcpy(&key, word, static_cast<std::size_t>(len));
    Insert(Fold(key, len), len);
    lengths_ |= 1u << len;
    const unsigned pair = (word[0] & 0x1F) * 32u + (word[1] & 0x1F);
    pairs_[pair / 64] |= uint64_t{1} << (pair % 64);
  }

  void Insert(uint64_t key, int len) {
    unsigned h = Hash(key, len);
    while (lens_[h] != 0 && !(lens_[h] == len && keys_[h] == key)) h = (h + 1) % kSlots;
    keys_[h] = key;
    lens_[h] = static_cast<uint8_t>(len);
  }

  std::array<uint64_t, kSlots> keys_{};
  std::array<uint8_t, kSlots> lens_{};
  std::array<uint64_t, 16> pairs_{};  // the first two letters, five bits each
  unsigned lengths_ = 0;
};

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

// The starts the build records among positions 64 * chunk onward, given
// that chunk's masks and the next one's, and whether the position before
// holds a word byte.
uint64_t EntryStarts(const ImageChunks& image, const StopWords& stops, std::size_t chunk,
                     const ChunkMasks& m, const ChunkMasks& next, bool word_before) {
  const uint64_t starts = m.word & ~((m.word << 1) | uint64_t{word_before});
  const uint64_t latin_starts = starts & m.latin;
  const uint64_t two_ahead = Ahead(m.word, next.word, 1) & Ahead(m.word, next.word, 2);
  uint64_t entries = starts & ~(latin_starts & ~two_ahead);  // one or two Latin letters dropped

  // Words of 3 to 8 letters that may be stop words.
  uint64_t letters = latin_starts & Ahead(m.latin, next.latin, 1);
  std::array<uint64_t, kLongestStopWord + 1> of_length{};
  for (int len = 2; len < kLongestStopWord; ++len) {
    letters &= Ahead(m.latin, next.latin, len);
    of_length[len + 1] = letters & ~Ahead(m.word, next.word, len + 1);
  }
  for (int len = 3; len <= kLongestStopWord; ++len) {
    if (!((stops.lengths() >> len) & 1)) continue;
    for (uint64_t bits = of_length[len]; bits; bits &= bits - 1) {
      const int i = std::countr_zero(bits);
      uint8_t text[8];
      image.Eight(chunk * kChunk + static_cast<std::size_t>(i), text);
      if (stops.MayBegin(text) && stops.Holds(text, len)) entries &= ~(uint64_t{1} << i);
    }
  }
  return entries;
}

}  // namespace

bool IndexEntriesComplete(const DictState& dict, unsigned workers) {
  if (dict.indptr >= dict.jindex.size() || dict.dbyte >= dict.db.size()) return false;
  const uint32_t end = dict.dbyte;  // entries lie in 1 to end - 1
  const std::size_t chunks = (std::size_t{end} + kChunk - 1) / kChunk;
  const uint32_t entries = dict.indptr;

  if (workers == 0)
    workers = std::clamp<unsigned>(end / kScanBytesPerWorker, 1, std::min(UsableProcessors(), kMaxParts));
  workers = std::clamp<unsigned>(workers, 1, kMaxParts);
  workers = static_cast<unsigned>(std::clamp<std::size_t>(workers, 1, chunks));
  const unsigned markers = std::min(workers, kMarkParts);

  // One bitmap for each part of the slots.
  std::array<ZeroedVector<uint64_t>, kMarkParts> marks;
  for (unsigned m = 0; m < markers; ++m)
    if (!MakeZeroed(marks[m], chunks)) return false;

  // The word that reaches the file's last byte is never counted.
  std::size_t open_start = SIZE_MAX;
  if (end >= 2 && IsWordByte(dict.db[end - 1])) {
    open_start = end - 1;
    while (open_start > 1 && IsWordByte(dict.db[open_start - 1])) --open_start;
  }

  static const StopWords stops;
  const ImageChunks image(dict);
  const uint32_t* slot = dict.jindex.data();
  std::atomic<bool> failed{false};

  // Each part of the slots marks its own bitmap; a position outside the
  // file's bytes, or one marked twice in a part, fails.
  RunParts(markers, [&](unsigned part) {
    const auto first = static_cast<uint32_t>(1 + uint64_t{entries} * part / markers);
    const auto last = static_cast<uint32_t>(1 + uint64_t{entries} * (part + 1) / markers);
    uint64_t* mark = marks[part].data();
    uint64_t twice = 0, outside = 0;
    for (uint32_t k = first; k < last; ++k) {
      const uint32_t p = slot[k];
      const bool inside = p - 1 < end - 1;
      outside |= !inside;
      const uint32_t at = inside ? p : 0;  // position 0 is never an entry's
      const uint64_t bit = uint64_t{1} << (at % kChunk);
      twice |= mark[at / kChunk] & bit;
      mark[at / kChunk] |= bit;
    }
    if (twice | outside) failed.store(true, std::memory_order_relaxed);
  });
  if (failed.load()) return false;

  // Each part of the image: its starts exactly the marks of all the
  // bitmaps, no position in two of them.
  RunParts(workers, [&](unsigned part) {
    const std::size_t first = chunks * part / workers, last = chunks * (part + 1) / workers;
    if (first >= last) return;
    ChunkMasks m = image.At(first);
    bool word_before = first > 0 && image.WordByteAt(first * kChunk - 1);
    for (std::size_t c = first; c < last; ++c) {
      const ChunkMasks next = image.At(c + 1);
      uint64_t want = EntryStarts(image, stops, c, m, next, word_before);
      const uint64_t base = c * kChunk;
      if (base + kChunk > end) want &= (uint64_t{1} << (end - base)) - 1;  // the file's bytes only
      if (open_start - base < kChunk) want &= ~(uint64_t{1} << (open_start - base));
      uint64_t have = 0, twice = 0;
      for (unsigned b = 0; b < markers; ++b) {
        twice |= have & marks[b][c];
        have |= marks[b][c];
      }
      if (want != have || twice) {
        failed.store(true, std::memory_order_relaxed);
        return;
      }
      word_before = m.word >> 63;
      m = next;
      if ((c & 0xFFF) == 0 && failed.load(std::memory_order_relaxed)) return;
    }
  });
  return !failed.load();
}

}  // namespace zelk
