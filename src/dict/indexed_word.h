// Whether a word start is one the index build counts: the test shared by
// the entry check and the completeness check of a read index.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dict/dict_state.h"

namespace zelk {

constexpr int kLongestStopWord = 8;  // the list's longest word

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

  // key: the first len letters of a word, folded to lower case, as a
  // little-endian word with zeros above them.
  bool HoldsFolded(uint64_t key, int len) const {
    for (unsigned h = Hash(key, len);; h = (h + 1) % kSlots) {
      if (lens_[h] == 0) return false;
      if (lens_[h] == len && keys_[h] == key) return true;
    }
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

// The build's judgement of the word that starts at an image position: not
// one or two Latin letters, not a stop word, not the word that runs
// unended into the file's end.
class IndexedWords {
 public:
  explicit IndexedWords(const DictState& dict)
      : db_(dict.db.data()), size_(dict.db.size()), open_start_(OpenStart(dict)) {}

  // p is a word start inside the file's bytes.
  bool At(uint32_t p) const {
    if (p == open_start_) return false;
    if (db_[p] >= 0x80) return true;
    uint8_t text[kLongestStopWord + 1] = {};
    const std::size_t n = std::min<std::size_t>(sizeof text, size_ - p);
    std::memcpy(text, db_ + p, n);
    int len = 1;
    while (len <= kLongestStopWord && IsWordByte(text[len])) ++len;
    if (len <= 2) return false;
    if (len > kLongestStopWord || !((Stops().lengths() >> len) & 1)) return true;
    for (int i = 0; i < len; ++i)
      if (text[i] >= 0x80) return true;  // stop words are letters only
    return !Stops().Holds(text, len);
  }

  // The same for a word start p whose word is len bytes (at least, when
  // len is over kLongestStopWord), letters all Latin letters or not, and
  // first8 its first eight bytes as a little-endian word.
  bool Judge(uint32_t p, bool latin_first, int len, bool letters, uint64_t first8) const {
    if (p == open_start_) return false;
    if (!latin_first) return true;
    if (len <= 2) return false;
    if (len > kLongestStopWord || !letters || !((Stops().lengths() >> len) & 1)) return true;
    const uint64_t mask = len >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * len)) - 1;
    return !Stops().HoldsFolded((first8 | 0x2020202020202020ULL) & mask, len);
  }

  std::size_t open_start() const { return open_start_; }

  // The start of the word that reaches the file's last byte, else SIZE_MAX.
  static std::size_t OpenStart(const DictState& dict) {
    const uint32_t end = dict.dbyte;
    if (end < 2 || end >= dict.db.size() || !IsWordByte(dict.db[end - 1])) return SIZE_MAX;
    std::size_t s = end - 1;
    while (s > 1 && IsWordByte(dict.db[s - 1])) --s;
    return s;
  }

  static const StopWords& Stops() {
    static const StopWords stops;
    return stops;
  }

 private:
  const uint8_t* db_;
  std::size_t size_;
  std::size_t open_start_;
};

}  // namespace zelk
