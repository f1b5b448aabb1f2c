// The zeroed arrays of the image and the index: std::vector behaviour, zeros past the end, failures.
#include "dict/zeroed_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelk {
namespace {

// Every element from size() up to capacity() reads as zero.
template <class T>
std::size_t FirstNonZeroPastEnd(const ZeroedVector<T>& v) {
  for (std::size_t k = v.size(); k < v.capacity(); ++k)
    if (v.data()[k] != T{}) return k;
  return v.capacity();
}

// Random operations on a ZeroedVector and on a std::vector side by side;
// after each the contents agree and the storage past the end is zero.
// limit bounds the sizes; limits from 2 MB on use mapped blocks.
template <class T>
void CompareWithVector(std::size_t limit, int steps, unsigned seed) {
  std::mt19937 rng(seed);
  auto below = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  auto value = [&rng] { return static_cast<T>(rng() % 3 == 0 ? 0 : rng() | 1); };
  ZeroedVector<T> z;
  std::vector<T> model;
  std::string trail;
  for (int step = 0; step < steps; ++step) {
    const int op = static_cast<int>(below(14));
    const std::size_t n = below(limit + 1);
    trail += " " + std::to_string(op) + ":" + std::to_string(n);
    switch (op) {
      case 0: z.resize(n); model.resize(n); break;
      case 1: {
        const T v = value();
        z.resize(n, v);
        model.resize(n, v);
        break;
      }
      case 2: {
        const T v = value();
        z.assign(n, v);
        model.assign(n, v);
        break;
      }
      case 3: {
        std::vector<T> source(below(limit / 4 + 1), value());
        z.assign(source.begin(), source.end());
        model = source;
        break;
      }
      case 4:
        for (std::size_t k = below(40); k > 0; --k) {
          // Pushing an element of the array itself, also when it must grow.
          const T v = !model.empty() && k % 2 ? model[model.size() / 2] : value();
          if (!model.empty() && k % 2)
            z.push_back(z[z.size() / 2]);
          else
            z.push_back(v);
          model.push_back(v);
        }
        break;
      case 5:
        if (!model.empty()) {
          z.pop_back();
          model.pop_back();
        }
        break;
      case 6: z.clear(); model.clear(); break;
      case 7: z.shrink_to_fit(); break;
      case 8: z.reserve(n); break;
      case 9: {
        ZeroedVector<T> copy(z);
        EXPECT_TRUE(copy == z);
        z = ZeroedVector<T>();
        z = copy;
        break;
      }
      case 10: {
        ZeroedVector<T> moved(std::move(z));
        z = std::move(moved);
        break;
      }
      case 11: {
        ZeroedVector<T> other(n);
        other.swap(z);
        EXPECT_EQ(FirstNonZeroPastEnd(other), other.capacity()) << trail;
        model.assign(n, T{});
        break;
      }
      case 12:
        // Writes through the elements, as the image's reader does.
        for (std::size_t k = 0; k < model.size(); k += 1 + below(model.size() / 8 + 1)) {
          const T v = value();
          z[k] = v;
          model[k] = v;
        }
        break;
      case 13: {
        const ZeroedVector<T> fresh(n, value());
        z = fresh;
        model.assign(fresh.begin(), fresh.end());
        break;
      }
    }
    ASSERT_EQ(z.size(), model.size()) << trail;
    ASSERT_EQ(z.empty(), model.empty()) << trail;
    ASSERT_GE(z.capacity(), z.size()) << trail;
    ASSERT_TRUE(std::equal(z.begin(), z.end(), model.begin(), model.end())) << trail;
    ASSERT_EQ(FirstNonZeroPastEnd(z), z.capacity()) << trail;
  }
}

TEST(ZeroedVectorTest, BehavesAsAVectorWithZerosPastTheEnd) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    CompareWithVector<uint8_t>(40, 300, seed);
    CompareWithVector<uint32_t>(40, 300, seed);
  }
  // Blocks of 2 MB and more are mapped rather than taken from the heap.
  CompareWithVector<uint8_t>(std::size_t{5} << 20, 40, 7);
  CompareWithVector<uint32_t>(std::size_t{1} << 20, 40, 8);
}

TEST(ZeroedVectorTest, LargeBlocksAreZeroAndReadyForHugePages) {
  for (std::size_t n : {std::size_t{2} << 20, (std::size_t{2} << 20) - 1, std::size_t{19000000}}) {
    ZeroedVector<uint8_t> v(n);
    ASSERT_EQ(v.size(), n);
    std::size_t nonzero = 0;
    for (uint8_t b : v) nonzero += b != 0;
    EXPECT_EQ(nonzero, 0u) << n;
    v[0] = 1;
    v[n - 1] = 2;  // the last byte is writable
    EXPECT_EQ(v[n - 1], 2);
#if !defined(__SANITIZE_ADDRESS__)
    if (n >= (std::size_t{2} << 20)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % (std::size_t{2} << 20), 0u) << n;
    }
#endif
  }
}

TEST(ZeroedVectorTest, WhatCannotBeHeldThrowsAsAVectorWould) {
  EXPECT_THROW(ZeroedVector<uint32_t>(ZeroedVector<uint32_t>::max_size() + 1), std::length_error);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator ends the process instead
  EXPECT_THROW(ZeroedVector<uint8_t>(SIZE_MAX / 4), std::bad_alloc);
  EXPECT_THROW(ZeroedVector<uint32_t>(SIZE_MAX / 32), std::bad_alloc);
  ZeroedVector<uint8_t> kept(3, 7);
  EXPECT_THROW(kept.resize(SIZE_MAX / 4), std::bad_alloc);
  EXPECT_EQ(kept.size(), 3u);  // a failed growth leaves the array as it was
  EXPECT_EQ(kept[2], 7);
#endif
}

}  // namespace
}  // namespace zelk
