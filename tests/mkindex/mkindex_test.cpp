// zelk-mkindex writes the bytes the viewer writes after asking, for the same dictionary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "dict/dict_test_util.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

// The same limit goes to the viewer run and to the tool, so neither side stops earlier than the
// other.
constexpr std::size_t kWholeEdictSlots = 2000000;

// A file that cannot be opened comes back as an empty string, which the test's check for empty
// text catches for the dictionary.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the tool on dictionary; its exit status, -1 when it did not exit.
int RunTool(const std::string& dictionary, std::size_t slots, const std::string& log) {
  const std::string command = std::string("'") + ZELK_BINARY_DIR + "/zelk-mkindex' '" + dictionary +
                              "' --slots " + std::to_string(slots) + " >'" + log + "' 2>'" + log + ".err'";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code itself, so the code has to be unpacked
  // before it is compared with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MkindexTest, WritesTheViewersIndexByteForByte) {
  const char* edict = std::getenv("ZELK_EDICT");
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"the worked example", test::Euc("ねこ /cat/the cat/\nいぬ /dog/a dog/\n")},
      {"stop words, short words, a last word with no line end",
       "The cat and a dog /to be/ Japanese Japan\r\nthen theme " + test::Euc("猫犬") + "\nlast"},
      {"the whole EDICT", ReadFile(edict ? edict : "/usr/share/edict/edict")},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.text.empty()) << c.label;
    // Two folders let both sides use the name words.dat without one index overwriting the other.
    test::TempDir viewer, tool;
    const std::string asked = viewer.Write("words.dat", c.text);
    const std::string made = tool.Write("words.dat", c.text);

    // The "y" is the answer to the viewer's question, so that it writes words.zkx.
    test::LoadRun run = test::RunDicLoad(asked, viewer.File("words.zkx"), "y", kWholeEdictSlots);
    ASSERT_FALSE(run.exit) << c.label << ": " << run.exit->message;
    ASSERT_EQ(RunTool(made, kWholeEdictSlots, tool.File("log")), 0)
        << c.label << ": " << ReadFile(tool.File("log.err"));

    const std::string want = ReadFile(viewer.File("words.zkx"));
    // The index takes four bytes for each entry and four more: 5 entries would make 24 bytes.
    ASSERT_EQ(want.size(), 4 * (run.dict.indptr + 1)) << c.label;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files.
    EXPECT_TRUE(ReadFile(tool.File("words.zkx")) == want) << c.label << ": the files differ";
    EXPECT_EQ(ReadFile(tool.File("log")), "zelk-mkindex: " + std::to_string(run.dict.indptr) +
                                              " index entries of " + made + " written to " +
                                              tool.File("words.zkx") + "\nzelk-mkindex: query index of " +
                                              made + " written to " + tool.File("words.zkq") + "\n")
        << c.label;
    // Standard error has at most the progress of a slow run, in lines of the tool's own.
    std::istringstream progress(ReadFile(tool.File("log.err")));
    // rfind with position 0 matches only at the start of the line; an empty log passes without a
    // single check.
    for (std::string line; std::getline(progress, line);)
      EXPECT_EQ(line.rfind("zelk-mkindex: ", 0), 0u) << c.label << ": " << line;
  }
}

}  // namespace
}  // namespace zelk
