// The slots an image's index needs, as the overflow hint reports them.
#include <gtest/gtest.h>

#include <string>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;

TEST(IndexSlotsNeededTest, EntriesPlusTheStampsSlot) {
  const struct {
    std::string text;
    std::size_t slots;
  } cases[] = {
      {"", 1},
      {"a to be\n", 1},                                          // the length rule
      {"the and japanese\n", 2},  // stop words: each counted for a moment
      {Euc("ねこ") + " /cat/the cat/\n" + Euc("いぬ") + " /dog/a dog/\n", 7},  // six entries
      {"cats", 1},                                               // never ends, never counted
      {"cats\n", 2},
      {"the cats\n", 2},
      {"cats the\n", 3},  // the stop word is counted, for a moment, after the entry
  };
  for (const auto& c : cases) {
    DictState dict = test::ImageOf(c.text);
    ExSet(dict);
    EXPECT_EQ(IndexSlotsNeeded(dict), c.slots) << c.text;
  }
}

TEST(IndexSlotsNeededTest, AgreesWithTheBuildAtTheEdge) {
  // The build fits exactly when its table has the slots the count gives.
  const std::string text = "one two three four five six seven the\n";
  DictState probe = test::ImageOf(text);
  ExSet(probe);
  const std::size_t need = IndexSlotsNeeded(probe);
  ASSERT_EQ(need, 9u);  // seven entries, the stamp, and the stop word's moment
  for (std::size_t capacity : {need - 1, need}) {
    DictState dict = test::ImageOf(text);
    dict.capacity = capacity;
    ExSet(dict);
    test::CapturedConsole console;
    bool overflowed = false;
    try {
      BuildIndex(dict, console.con);
    } catch (const ExitRequest& request) {
      overflowed = true;
      EXPECT_NE(request.hint.find("needs " + std::to_string(need) + ":"), std::string::npos)
          << request.hint;
    }
    EXPECT_EQ(overflowed, capacity < need) << capacity;
  }
}

}  // namespace
}  // namespace zelk
