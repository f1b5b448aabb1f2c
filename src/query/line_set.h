// The set of dictionary lines a word has printed, by their start offset.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelk {

// Offsets in one table, open addressing, kept at most half full; 0 marks a
// free slot and is held apart. One allocation, not one for each line.
class LineSet {
 public:
  LineSet() : slots_(64, 0) {}
  void clear() {
    std::fill(slots_.begin(), slots_.end(), 0);
    used_ = 0;
    has_zero_ = false;
  }
  // True when s was not in the set before.
  bool insert(uint32_t s) {
    if (s == 0) return !std::exchange(has_zero_, true);
    if (2 * (used_ + 1) > slots_.size()) Grow();
    uint32_t& slot = Find(slots_, s);
    if (slot == s) return false;
    slot = s;
    ++used_;
    return true;
  }

 private:
  static uint32_t& Find(std::vector<uint32_t>& slots, uint32_t s) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = static_cast<std::size_t>((s * 0x9E3779B97F4A7C15u) >> 32) & mask;
    while (slots[i] != 0 && slots[i] != s) i = (i + 1) & mask;
    return slots[i];
  }
  void Grow() {
    std::vector<uint32_t> bigger(2 * slots_.size(), 0);
    for (uint32_t s : slots_)
      if (s != 0) Find(bigger, s) = s;
    slots_.swap(bigger);
  }
  std::vector<uint32_t> slots_;  // a power of two of them
  std::size_t used_ = 0;
  bool has_zero_ = false;
};

}  // namespace zelk
