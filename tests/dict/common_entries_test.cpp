// Choosing the common entries that fit the build, and the quick start's dictionary.
#include "dict/common_entries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

// Whether the build of text fits capacity, and its entries.
bool Builds(const std::string& text, std::size_t capacity, uint32_t* entries = nullptr) {
  DictState dict = test::ImageOf(text);
  dict.capacity = capacity;
  ExSet(dict);
  test::CapturedConsole console;
  try {
    BuildIndex(dict, console.con);
  } catch (const ExitRequest&) {
    return false;
  }
  if (entries) *entries = dict.indptr;
  return true;
}

TEST(FitCommonEntriesTest, KeepsTheHeaderThenMarkedLinesUntilOneOverflows) {
  DictState dict;
  ExSet(dict);
  const std::string source =
      "HEAD /Header, SUB(P), notice/\n"  // 4 entries: HEAD Header SUB notice
      "alpha /(n) one/(P)/\n"            // 2: alpha one
      "beta /(n) two/\n"                 // not marked
      "gamma /(n) the/(P)/\n"            // 1: gamma, and the stop word the
      "delta /(n) four words here/(P)/\n"  // 4
      "eps /(P)/\n"                      // 1
      "last (P) without line feed";     // 4
  struct Case {
    std::size_t capacity;
    std::string text;
    std::size_t stopped_at;
  };
  const std::string header_alpha = source.substr(0, source.find("beta"));
  const std::string gamma = "gamma /(n) the/(P)/\n";
  const std::size_t delta = source.find("delta");
  const Case cases[] = {
      {100, header_alpha + gamma + source.substr(delta) + "\n", FittedLines::kAll},
      {17, header_alpha + gamma + source.substr(delta) + "\n", FittedLines::kAll},
      {16, header_alpha + gamma + source.substr(delta, source.find("last") - delta),
       source.find("last")},
      // 7 entries held; delta's 4 do not fit in 8, eps's 1 would but comes after.
      {9, header_alpha + gamma, delta},
      // gamma makes 7 entries, but the stop word after it is counted first.
      {8, header_alpha, source.find("gamma")},
      // The header's 4 do not fit in 3; alpha does, gamma's stop word not.
      {4, source.substr(source.find("alpha"), source.find("beta") - source.find("alpha")),
       source.find("gamma")},
      {1, "", source.find("alpha")},
  };
  for (const Case& c : cases) {
    FittedLines fit = FitCommonEntries(dict, source, c.capacity);
    EXPECT_EQ(fit.text, c.text) << c.capacity;
    EXPECT_EQ(fit.stopped_at, c.stopped_at) << c.capacity;
    uint32_t entries = 0;
    EXPECT_TRUE(Builds(fit.text, c.capacity, &entries)) << c.capacity;
    EXPECT_EQ(fit.entries, entries) << c.capacity;
    if (c.stopped_at != FittedLines::kAll) {
      std::string next = source.substr(c.stopped_at, source.find('\n', c.stopped_at) - c.stopped_at);
      EXPECT_FALSE(Builds(fit.text + next + "\n", c.capacity)) << c.capacity;
    }
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(FitCommonEntriesTest, EdictCommonEntriesFillTheDefaultTable) {
  const char* env = std::getenv("ZELK_EDICT");
  const std::string source = ReadFile(env ? env : "/usr/share/edict/edict");
  ASSERT_GT(source.size(), 10000000u);
  DictState dict;
  ExSet(dict);
  FittedLines fit = FitCommonEntries(dict, source, kIndexSlots);
  ASSERT_TRUE(fit.first_line_kept);
  EXPECT_EQ(fit.text.substr(0, fit.text.find('\n')), source.substr(0, source.find('\n')));
  uint32_t entries = 0;
  EXPECT_TRUE(Builds(fit.text, kIndexSlots, &entries));
  EXPECT_EQ(entries, fit.entries);
  if (fit.stopped_at == FittedLines::kAll) {
    // A table large enough for every common entry (a build with more slots).
    std::size_t marked = 0;
    for (std::size_t at = source.find('\n') + 1; at < source.size(); at = source.find('\n', at) + 1) {
      std::size_t end = source.find('\n', at);
      if (source.substr(at, end - at).find("(P)") != std::string::npos) ++marked;
      if (end == std::string::npos) break;
    }
    EXPECT_EQ(fit.lines, marked + 1);
    return;
  }
  std::string next = source.substr(fit.stopped_at, source.find('\n', fit.stopped_at) - fit.stopped_at);
  EXPECT_NE(next.find("(P)"), std::string::npos);
  EXPECT_FALSE(Builds(fit.text + next + "\n", kIndexSlots));
}

TEST(QuickStartDataTest, TheDictionaryBuildsItsIndexWithTheDefaultTable) {
  // The data folder named by the environment, else the build folder's.
  const char* data = std::getenv("ZELK_DATA_DIR");
  const std::string mirdo = (data ? std::string(data) : std::string(ZELK_BINARY_DIR) + "/data") + "/mirdo";
  const std::string text = ReadFile(mirdo);
  ASSERT_FALSE(text.empty()) << mirdo << " is missing";
  test::TempDir dir;
  test::LoadRun run = test::RunDicLoad(mirdo, dir.File("mirdo.zkx"), "y");
  ASSERT_FALSE(run.exit) << run.exit->message;
  EXPECT_GT(run.dict.indptr, 10000u);
  EXPECT_LT(run.dict.indptr, kIndexSlots);
}

}  // namespace
}  // namespace zelk
