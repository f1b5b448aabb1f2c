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

TEST(FitCommonEntriesTest, TakesTheSmallestMarkedLinesAndKeepsFileOrder) {
  DictState dict;
  ExSet(dict);
  const std::string header = "HEAD /Header, SUB(P), notice/";  // 4 entries: HEAD Header SUB notice
  const std::string alpha = "alpha /(n) one two/(P)/";        // 3: alpha one two
  const std::string beta = "beta /(n) unmarked/";             // not marked
  const std::string gamma = "gamma /(n) the/(P)/";            // 1: gamma (the is a stop word)
  const std::string delta = "delta /(n) four words here/(P)/";  // 4: delta four words here
  const std::string eps = "epsilon /(P)/";                    // 1
  const std::string source = header + "\n" + alpha + "\n" + beta + "\n" + gamma + "\n" + delta +
                             "\n" + eps + "\n";
  struct Case {
    std::size_t capacity;
    std::string text;
  };
  auto lines = [](std::initializer_list<std::string> chosen) {
    std::string text;
    for (const std::string& line : chosen) text += line + "\n";
    return text;
  };
  const Case cases[] = {
      {100, lines({header, alpha, gamma, delta, eps})},
      {15, lines({header, alpha, gamma, delta, eps})},  // 13 entries and one slot to spare
      {14, lines({header, alpha, gamma, eps})},         // delta, the largest, left out
      {10, lines({header, gamma, eps})},                 // alpha's 3 no longer fit
      {7, lines({header, gamma})},                       // of two equal lines the earlier
      {6, lines({header})},
      {5, lines({gamma, eps})},                          // the header's 4 do not fit
      {2, ""},
  };
  for (const Case& c : cases) {
    FittedLines fit = FitCommonEntries(dict, source, c.capacity);
    EXPECT_EQ(fit.text, c.text) << c.capacity;
    EXPECT_EQ(fit.marked, 4u);
    uint32_t entries = 0;
    EXPECT_TRUE(Builds(fit.text, c.capacity, &entries)) << c.capacity;
    EXPECT_EQ(fit.entries, entries) << c.capacity;
  }
}

TEST(FitCommonEntriesTest, AStopWordAfterAFullTableStillFits) {
  DictState dict;
  ExSet(dict);
  // 3 entries, then a stop word that the build counts before giving it back.
  const std::string source = "HEAD\nabc def ghi/(P)/\nthe/(P)/\n";
  FittedLines fit = FitCommonEntries(dict, source, 5);
  EXPECT_TRUE(Builds(fit.text, 5)) << fit.text;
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

  // The chosen lines stand in the source's order, and no marked line left
  // out gives fewer entries than one that was taken.
  uint32_t largest_taken = 0, smallest_left = UINT32_MAX;
  std::size_t taken = 0, from = 0;
  const std::size_t body = fit.text.find('\n') + 1;
  for (std::size_t at = source.find('\n') + 1; at < source.size();) {
    std::size_t end = std::min(source.find('\n', at), source.size());
    std::string line = source.substr(at, end - at);
    at = end + 1;
    if (line.find("(P)") == std::string::npos) continue;
    uint32_t n = EntriesOfLine(dict, line);
    std::size_t found = fit.text.find(line + "\n", body + from);
    if (found != std::string::npos && (found == body || fit.text[found - 1] == '\n')) {
      ++taken;
      from = found + line.size() + 1 - body;
      largest_taken = std::max(largest_taken, n);
    } else {
      smallest_left = std::min(smallest_left, n);
    }
  }
  EXPECT_EQ(taken + 1, fit.lines);
  if (taken < fit.marked) {
    EXPECT_LE(largest_taken, smallest_left);
    EXPECT_GE(fit.entries + smallest_left, kIndexSlots - 2);  // the table is as full as it gets
  }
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
