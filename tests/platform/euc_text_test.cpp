// Desktop text to EUC-JP key bytes: what is kept and what is dropped.
#include "platform/euc_text.h"

#include <gtest/gtest.h>

#include "support/euc.h"

namespace zelk {
namespace {

TEST(Utf8ToEuc, KeepsAsciiAndJisX0208AndDropsTheRest) {
  struct Case {
    std::string utf8;
    std::string euc;
  } cases[] = {
      {"cat", "cat"},
      {"", ""},
      {"ねこ", test::Euc("ねこ")},
      {"ネコ猫", test::Euc("ネコ猫")},
      {"a漢b", "a" + test::Euc("漢") + "b"},
      {"〜ー", test::Euc("〜ー")},
      {"x😀y", "xy"},            // no EUC-JP form
      {"ｱ", ""},                 // half-width katakana: a single-shift form
      {"é", ""},                 // only in JIS X 0212, three bytes
      {"\xE3\x81", ""},          // cut-off sequence
      {"a\xFF" "b\x80" "c", "abc"},  // bytes that start no sequence
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToEuc(c.utf8), c.euc) << "text " << c.utf8;
  EXPECT_EQ(Utf8ToEuc("ねこ"), "\xA4\xCD\xA4\xB3");
}

}  // namespace
}  // namespace zelk
