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

// Keys written from the source and keys given at run time, beside numbers:
// the exact text, commas and all (a key with a quote, a backslash or a
// control character is escaped however it is given).
TEST(JsonOut, KeysAndNumbersAreWrittenExactly) {
  const std::string runtime_quote = "say \"hi\"";
  const std::string runtime_plain = "plain";
  struct Case {
    const char* name;
    void (*write)(JsonOut&, const std::string&, const std::string&);
    std::string want;
  };
  const Case kCases[] = {
      {"source keys",
       [](JsonOut& j, const std::string&, const std::string&) {
         j.Object().Key("headword").Number(0).Key("total").Number(12345).EndObject();
       },
       R"({"headword":0,"total":12345})"},
      {"source keys to escape",
       [](JsonOut& j, const std::string&, const std::string&) {
         j.Object().Key("a\"b").Bool(true).Key("back\\").Null().Key("tab\t").Number(1).EndObject();
       },
       R"({"a\"b":true,"back\\":null,"tab\u0009":1})"},
      {"empty key",
       [](JsonOut& j, const std::string&, const std::string&) { j.Object().Key("").String("").EndObject(); },
       R"({"":""})"},
      {"run-time keys",
       [](JsonOut& j, const std::string& quote, const std::string& plain) {
         j.Object().Key(quote).Number(7).Key(plain).Array().Number(1).Number(2).EndArray().EndObject();
       },
       R"({"say \"hi\"":7,"plain":[1,2]})"},
      {"nested, and the largest count",
       [](JsonOut& j, const std::string&, const std::string&) {
         j.Object().Key("o").Object().Key("n").Number(18446744073709551615u).EndObject();
         j.Key("e").Array().EndArray().EndObject();
       },
       R"({"o":{"n":18446744073709551615},"e":[]})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out;
    JsonOut j(out);
    c.write(j, runtime_quote, runtime_plain);
    EXPECT_EQ(out, c.want);
    EXPECT_TRUE(nlohmann::json::accept(out));
  }
}

}  // namespace
}  // namespace zelk::test
