// The answer's JSON writer: strings of EUC-JP dictionary text, of every
// byte that needs escaping, read back by another JSON parser.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json_out.h"
#include "support/euc.h"

namespace zelk::test {
namespace {

TEST(JsonOut, EucStringsReadBackAsTheirText) {
  static const struct {
    std::string euc;
    std::string utf8;  // what a parser must read back
  } kCases[] = {
      {"to eat", "to eat"},
      {Euc("食べる"), "食べる"},
      {"", ""},
      {Euc("\"猫\" and \\"), "\"猫\" and \\"},
      {std::string("tab\there\x01\x1f") + Euc("ね"), std::string("tab\there\x01\x1f") + "ね"},
      {Euc("猫") + "\xff" + "a", "猫\xEF\xBF\xBD" "a"},  // a byte with no character: U+FFFD
      {Euc("</script><b>&"), "</script><b>&"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    std::string out;
    JsonOut j(out);
    j.Array().EucString(c.euc).String(c.utf8).EucString(c.euc).EndArray();
    const nlohmann::json got = nlohmann::json::parse(out);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], c.utf8);
    EXPECT_EQ(got[1], c.utf8);
    EXPECT_EQ(got[2], c.utf8);
  }
}

}  // namespace
}  // namespace zelk::test
