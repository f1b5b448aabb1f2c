// Hostile query indexes made from a sound one: the header still fits its
// dictionary (its check recomputed), the sections lie. Shared by the tests
// and the fuzzer, so that both attack the same ways.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "query/query_index.h"

namespace zelk::test {

enum class Attack {
  kOverlappingRanges,   // every other key spans all the postings
  kSameTextKeys,        // every key reads the text of key 0, each spanning all postings
  kRepeatedPostings,    // one key's postings all name one line
  kCyclicPostings,      // one key walks the lines over and over
  kHugeCounts,          // more lines and postings than the dictionary could hold
  kKeysOutOfOrder,      // the keys of a kind reversed
  kRangesPastTheEnd,    // the closing key claims more postings than there are
  kLinesInsideLines,    // a line starting inside another
};

inline constexpr Attack kAttacks[] = {
    Attack::kOverlappingRanges, Attack::kSameTextKeys, Attack::kRepeatedPostings,
    Attack::kCyclicPostings,    Attack::kHugeCounts,   Attack::kKeysOutOfOrder,
    Attack::kRangesPastTheEnd,  Attack::kLinesInsideLines};

// Word offsets of the header fields (query_index.h).
struct HostileIndex {
  std::vector<uint32_t> w;

  uint32_t lines() const { return w[9]; }
  uint32_t keys() const { return w[10]; }
  uint32_t postings() const { return w[11]; }
  uint32_t* key(uint32_t k) { return w.data() + w[13] + 2 * k; }

  // Appends n postings and makes room: the keys' ranges are moved by the
  // caller.
  void GrowPostings(uint32_t n, uint32_t posting) {
    w.insert(w.end(), n, posting);
    w[11] += n;
  }
  void Seal() { w[17] = QueryHeaderCheck(w.data()); }
};

// The sound index good attacked by attack; size grows the attack where it
// can (more postings, more repeats), so that an unbounded reader would pay
// for it.
inline std::vector<uint32_t> MakeHostile(const std::vector<uint32_t>& good, Attack attack,
                                         uint32_t size = 4096) {
  HostileIndex h{good};
  const uint32_t keys = h.keys();
  switch (attack) {
    case Attack::kOverlappingRanges: {
      h.GrowPostings(size, 0);
      for (uint32_t k = 0; k < keys; ++k)
        h.key(k)[1] = (h.key(k)[1] & 0xFF) | (k % 2 ? h.postings() : 0u) << 8;
      break;
    }
    case Attack::kSameTextKeys: {
      h.GrowPostings(size, 0);
      const uint32_t text = h.key(0)[0], len = h.key(0)[1] & 0xFF;
      for (uint32_t k = 0; k < keys; ++k) {
        h.key(k)[0] = text;
        h.key(k)[1] = len | (k % 2 ? h.postings() : 0u) << 8;
      }
      break;
    }
    case Attack::kRepeatedPostings:
    case Attack::kCyclicPostings: {
      // Key 0's range grows by size postings; every later range moves up.
      const uint32_t first_after = h.key(1)[1] >> 8;
      const std::size_t at = h.w[14] + first_after;
      std::vector<uint32_t> extra(size);
      for (uint32_t i = 0; i < size; ++i)
        extra[i] = attack == Attack::kRepeatedPostings ? 0 : i % std::max<uint32_t>(h.lines(), 1);
      h.w.insert(h.w.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
      h.w[11] += size;
      for (uint32_t k = 1; k <= keys; ++k) h.key(k)[1] += size << 8;
      break;
    }
    case Attack::kHugeCounts: {
      // Every line listed again, size times over (the folds table after
      // them as it was), and the postings with them.
      const uint32_t lines = h.lines();
      const auto lines_end = h.w.begin() + h.w[12] + 2 * lines;
      std::vector<uint32_t> table(h.w.begin() + h.w[12], lines_end);
      std::vector<uint32_t> more;
      for (uint32_t r = 0; r < size / std::max<uint32_t>(lines, 1) + 1; ++r)
        more.insert(more.end(), table.begin(), table.end());
      h.w.insert(h.w.begin() + h.w[12] + 2 * lines, more.begin(), more.end());
      const auto added = static_cast<uint32_t>(more.size() / 2);
      h.w[9] += added;
      h.w[13] += 2 * added;
      h.w[14] += 2 * added;
      break;
    }
    case Attack::kKeysOutOfOrder: {
      const uint32_t first = 0, last = h.w[15];
      for (uint32_t a = first, b = last - 1; a < b; ++a, --b) {
        std::swap(h.key(a)[0], h.key(b)[0]);
        const uint32_t la = h.key(a)[1] & 0xFF, lb = h.key(b)[1] & 0xFF;
        h.key(a)[1] = (h.key(a)[1] & ~0xFFu) | lb;
        h.key(b)[1] = (h.key(b)[1] & ~0xFFu) | la;
      }
      break;
    }
    case Attack::kRangesPastTheEnd:
      h.key(keys)[1] = (h.postings() + size) << 8;
      break;
    case Attack::kLinesInsideLines:
      if (h.lines() > 1) h.w[h.w[12] + 2] = h.w[h.w[12]] + 1;
      break;
  }
  h.Seal();
  return h.w;
}

}  // namespace zelk::test
