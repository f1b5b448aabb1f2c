// The set of printed lines: each start reported new once, through growth
// and collisions, against std::set.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "query/line_set.h"

namespace zelk::test {
namespace {

TEST(LineSet, EachStartIsNewOnce) {
  static const struct Case {
    const char* what;
    std::vector<uint32_t> starts;
    std::vector<bool> fresh;
  } kCases[] = {
      {"one", {5}, {true}},
      {"again", {5, 5}, {true, false}},
      {"zero is a start too", {0, 1, 0}, {true, true, false}},
      {"same slot of 64", {64, 128, 64, 128, 192}, {true, true, false, false, true}},
      {"the largest", {0xFFFFFFFFu, 1, 0xFFFFFFFFu}, {true, true, false}},
  };
  for (const Case& c : kCases) {
    LineSet set;
    for (std::size_t i = 0; i < c.starts.size(); ++i)
      EXPECT_EQ(set.insert(c.starts[i]), c.fresh[i]) << c.what << ", insert " << i;
    set.clear();
    EXPECT_TRUE(set.insert(c.starts[0])) << c.what << ": after clear";
  }
}

TEST(LineSet, AgreesWithStdSetThroughGrowth) {
  std::mt19937 rng(7);
  for (uint32_t range : {50u, 5000u, 0xFFFFFFFFu}) {
    LineSet set;
    std::set<uint32_t> want;
    for (int n = 0; n < 20000; ++n) {
      // Multiples of 4096 share low bits: the hash must spread them.
      const uint32_t s = n % 3 ? rng() % range : (rng() % 1000) * 4096;
      ASSERT_EQ(set.insert(s), want.insert(s).second) << "range " << range << ", value " << s;
    }
  }
}

}  // namespace
}  // namespace zelk::test
