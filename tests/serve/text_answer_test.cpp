// /api/text in process, over the text reader on a small dictionary: the
// words of each line with their offsets, readings, chains and entries, and
// every refusal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "handlers.h"
#include "request_head.h"
#include "serve.h"
#include "support/euc.h"
#include "support/temp_dir.h"
#include "text_answer.h"

namespace zelk::test {
namespace {

using Json = nlohmann::json;

// Written in UTF-8 and turned into EUC-JP by Euc before it reaches the dictionary file. Two
// entries share the reading たべる, so the expectations below name the headword 食べる and not just its
// reading.
const char kWords[] =
    "猫 [ねこ] /(n) cat/(P)/\n"
    "が /(prt) subject marker/(P)/\n"
    "食べる [たべる] /(v1,vt) to eat/(P)/\n"
    "喰べる [たべる] /(iK) (v1,vt) to eat/\n";

// Percent-encodes each byte, letters and digits too, so no list of reserved characters is needed.
// 猫 is E7 8C AB in UTF-8 and becomes %E7%8C%AB, nine characters of the target for one kanji.
std::string Encoded(const std::string& text) {
  std::string out;
  // The byte must be unsigned: as a negative char, E7 would print as FFFFFFE7 and be cut to %FF by
  // the buffer.
  for (unsigned char c : text) {
    // Room for the percent sign, two digits and the closing zero.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}

class TextAnswerTest : public ::testing::Test {
 protected:
  // The dictionary is loaded once and shared by the tests of the suite, so a test must not change
  // it.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    dictionary_ = new ServedDictionary(dir_->Write("words", Euc(kWords)), true);
  }
  // The dictionary goes before the directory that holds its file.
  static void TearDownTestSuite() {
    delete dictionary_;
    delete dir_;
  }
  // Calls Respond directly, with no socket. The host sent agrees with the HostRule, so the status
  // seen is the one of the route.
  static WebResponse Get(const std::string& target) {
    const ServeSite site = SiteOver(*dictionary_, nullptr, HostRule{"127.0.0.1", 8423});
    return Respond(site, WebRequest{"GET", target, "HTTP/1.1", true, "127.0.0.1:8423", {}});
  }
  static TempDir* dir_;
  static ServedDictionary* dictionary_;
};
TempDir* TextAnswerTest::dir_ = nullptr;
ServedDictionary* TextAnswerTest::dictionary_ = nullptr;

TEST_F(TextAnswerTest, GivesTheWordsOfEachLineWithTheirEntries) {
  const WebResponse r = Get("/api/text?t=" + Encoded("😀猫が食べた\n猫"));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Header("Cache-Control"), "no-store");
  const Json j = Json::parse(r.body);
  ASSERT_EQ(j["lines"].size(), 2u);
  const Json& words = j["lines"][0]["words"];
  // Must stop the test on a mismatch, since the loop below indexes two lists of four by the same
  // i.
  ASSERT_EQ(words.size(), 4u) << r.body;
  const std::vector<std::string> surfaces = {"😀", "猫", "が", "食べた"};
  // Offsets count characters: 😀 takes four bytes in UTF-8 and two units in UTF-16, yet 猫 starts at
  // 1.
  const std::vector<int> starts = {0, 1, 2, 3};
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i]["surface"], surfaces[i]);
    EXPECT_EQ(words[i]["start"], starts[i]);
  }
  EXPECT_EQ(words[0]["kind"], "unknown");
  EXPECT_TRUE(words[0]["entries"].empty());
  const Json& ate = words[3];
  EXPECT_EQ(ate["length"], 3);
  EXPECT_EQ(ate["form"], "食べる");
  EXPECT_EQ(ate["reading"], "たべた");
  EXPECT_EQ(ate["chain"]["text"], "past");
  EXPECT_EQ(ate["chain"]["line"], "食べた ← 食べる (past)");
  ASSERT_EQ(ate["chain"]["steps"].size(), 1u);
  EXPECT_EQ(ate["chain"]["steps"][0]["form"], "食べる");
  EXPECT_EQ(ate["ruby"][0]["reading"], "た");
  ASSERT_GE(ate["entries"].size(), 1u);
  EXPECT_EQ(ate["entries"][0]["headword"], "食べる");
  EXPECT_TRUE(j["tags"].contains("v1"));
  // The second line's offsets count from its own start.
  EXPECT_EQ(j["lines"][1]["words"][0]["start"], 0);
  EXPECT_EQ(j["lines"][1]["words"][0]["entries"][0]["headword"], "猫");
}

TEST_F(TextAnswerTest, RefusesWhatItCannotRead) {
  std::string longest, too_long;
  for (std::size_t i = 0; i < kMaxTextChars; ++i) longest += "猫";
  too_long = longest + "猫";
  // The last case is no refusal: a word the dictionary lacks still gets an answer with status 200.
  const struct {
    std::string target;
    int status;
  } cases[] = {
      {"/api/text", 400},
      {"/api/text?t=", 400},
      {"/api/text?t=%FF%FE", 400},
      {"/api/text?t=" + Encoded(too_long), 400},
      {"/api/text?t=" + Encoded("zork"), 200},
  };
  for (const auto& c : cases) {
    const WebResponse r = Get(c.target);
    EXPECT_EQ(r.status, c.status) << c.target.substr(0, 40) << ": " << r.body.substr(0, 200);
    if (c.status != 200) {
      EXPECT_TRUE(Json::parse(r.body).contains("error")) << r.body;
    }
  }
  // The longest text of kanji taken fits the request line's bound, so the
  // limit of the route is the one that speaks.
  EXPECT_LE(("GET /api/text?t=" + Encoded(longest) + " HTTP/1.1").size(), kMaxRequestLine);
  EXPECT_EQ(Get("/api/text?t=" + Encoded(longest)).status, 200);
  // Built by hand because Get fixes the method; the same route refuses a POST.
  EXPECT_EQ(Respond(SiteOver(*dictionary_, nullptr, HostRule{"127.0.0.1", 8423}),
                    WebRequest{"POST", "/api/text?t=a", "HTTP/1.1", true, "127.0.0.1:8423", {}})
                .status,
            405);
}

}  // namespace
}  // namespace zelk::test
