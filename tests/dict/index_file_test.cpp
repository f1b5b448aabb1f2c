// DicLoad with the index file: reading and its checks, the questions, writing and its failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::IndexBytes;
using test::RunDicLoad;
using test::TempDir;

// The load's output is compared as one whole string, so an extra, missing or reordered message
// fails a test even when the index itself is right.
const char kLoading[] = "\nLoading Dictionary and Kanji/Kana font files.  Please wait.....\n";
// The slots of the worked example's index: the stamp first, then the entries in sorted order, as
// image positions counted from 1. The stamp comes to the dictionary file's length plus 15: 36 + 15
// = 51 here, and 15 for an empty file. The printed size of 37 is one more than the file's 36
// bytes.
const std::vector<uint32_t> kWorkedIndex = {51, 15, 7, 32, 26, 20, 1};

// Asked when nothing at zkx can be read as an index, which takes in a directory, a fifo and a
// dangling link. An ordinary file there, even one of 0 bytes, gets the other question.
std::string Missing(const std::string& zkx) {
  return "There is no " + zkx + " file. Create one? (y/n) \n";
}
// Both names appear as they were passed to the load, so callers give the full paths and not the
// bare file names.
std::string Stale(const std::string& zkx, const std::string& dict) {
  return "The " + zkx + " file no longer matches the " + dict + " file. \nRecreate? (y/n) \n";
}
// The count leaves out the stamp: 6 entries make a file of 7 slots, or 28 bytes.
const char kBuilt6[] = "Parsing.... Index entries: 6  \nSorting ......Sorted\n";

// Lists one level only, so what lies inside a subdirectory has to be checked separately.
std::vector<std::string> FilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives the names in no fixed order; sorting lets the tests compare them
  // with a written list.
  std::sort(names.begin(), names.end());
  return names;
}

// Two loads over the same pair of files: the first is answered "y" and writes the index, the
// second has no keys to give and must get by without a question. Equal entries after both show
// that the written file reads back as what was built.
TEST(IndexFileTest, WorkedExampleIsWrittenThenAcceptedWithoutAsking) {
  TempDir dir;
  std::string dname = dir.Write("mirdo", test::WorkedExample());
  std::string zkx = dir.File("mirdo.zkx");

  test::LoadRun first = RunDicLoad(dname, zkx, "y");
  ASSERT_FALSE(first.exit) << first.exit->message;
  EXPECT_EQ(first.out, kLoading + std::string("Dictionary size: 37 bytes.\n") + Missing(zkx) + kBuilt6);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(TempDir::Read(zkx), IndexBytes(kWorkedIndex));
  EXPECT_EQ(TempDir::Read(zkx).size(), 28u);
  EXPECT_EQ(first.dict.indptr, 6u);
  EXPECT_EQ(first.dict.jindex[0], 51u);
  // The listing also shows that no temporary was left beside the new index.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"mirdo", "mirdo.zkx"}));

  test::LoadRun next = RunDicLoad(dname, zkx);
  ASSERT_FALSE(next.exit);
  EXPECT_EQ(next.keys_read, 0);
  EXPECT_EQ(next.out, kLoading + std::string("Dictionary size: 37 bytes.\n"));
  EXPECT_EQ(next.dict.indptr, 6u);
  // The table in memory is longer than the file's 7 slots, as the next check requires room for a
  // tail, so only its first 7 are compared.
  EXPECT_EQ(std::vector<uint32_t>(next.dict.jindex.begin(), next.dict.jindex.begin() + 7), kWorkedIndex);
  EXPECT_GE(next.dict.jindex.size() * 4, 28u + kIndexTail);
}

// With no words the stamp is the whole index, 0 + 15 = 0x0F in little-endian order. The second
// load accepts those 4 bytes without asking, though the same form is refused for a dictionary that
// has words.
TEST(IndexFileTest, EmptyDictionaryGivesTheStampAlone) {
  TempDir dir;
  std::string dname = dir.Write("d", "");
  test::LoadRun run = RunDicLoad(dname, dir.File("d.zkx"), "Y");
  ASSERT_FALSE(run.exit);
  EXPECT_EQ(TempDir::Read(dir.File("d.zkx")), std::string("\x0F\x00\x00\x00", 4));
  EXPECT_EQ(run.dict.indptr, 0u);
  test::LoadRun next = RunDicLoad(dname, dir.File("d.zkx"));
  EXPECT_FALSE(next.exit);
  EXPECT_EQ(next.keys_read, 0);
}

// Runs each answer against both questions, since a missing and a stale index must be handled
// alike: y or Y builds, while any other listed key, or the end of input, leaves with status 0 and
// an empty message.
TEST(IndexFileTest, OnlyYesBuildsForEitherQuestion) {
  struct Answer {
    std::string keys;  // empty: the input has ended
    bool builds;
  };
  const Answer answers[] = {{"y", true}, {"Y", true}, {"n", false}, {"N", false},
                            {"\x1B", false}, {"\r", false}, {"", false}, {"yes", true}};
  // Stamp 52 belongs to a file of 37 bytes, one more than the worked example has, so this index is
  // stale before its entries matter.
  const std::string foreign = IndexBytes({52, 1});
  for (bool stale : {false, true}) {
    for (const Answer& a : answers) {
      TempDir dir;
      std::string dname = dir.Write("mirdo", test::WorkedExample());
      std::string zkx = dir.File("mirdo.zkx");
      if (stale) dir.Write("mirdo.zkx", foreign);
      test::LoadRun run = RunDicLoad(dname, zkx, a.keys);
      std::string asked = stale ? Stale(zkx, dname) : Missing(zkx);
      std::string shown = "stale " + std::to_string(stale) + " key '" + a.keys + "'";
      // One read is expected in every case: "yes" is decided by its first letter, and ended input
      // is not asked again.
      EXPECT_EQ(run.keys_read, 1) << shown;
      if (a.builds) {
        EXPECT_FALSE(run.exit) << shown;
        EXPECT_EQ(run.out, kLoading + std::string("Dictionary size: 37 bytes.\n") + asked + kBuilt6) << shown;
        EXPECT_EQ(TempDir::Read(zkx), IndexBytes(kWorkedIndex)) << shown;
      } else {
        ASSERT_TRUE(run.exit) << shown;
        EXPECT_EQ(run.exit->status, 0) << shown;
        EXPECT_EQ(run.exit->message, "") << shown;
        EXPECT_EQ(run.out, kLoading + std::string("Dictionary size: 37 bytes.\n") + asked) << shown;
        // A refusal changes nothing on disk: a missing index stays missing and a stale one stays
        // there, with its old bytes.
        EXPECT_EQ(std::filesystem::exists(zkx), stale) << shown;
        if (stale) {
          EXPECT_EQ(TempDir::Read(zkx), foreign) << shown;
        }
        // The entries of a refused file must not stay in memory, where they could pass for a
        // usable index.
        EXPECT_TRUE(run.dict.jindex.empty()) << shown;
        EXPECT_EQ(run.dict.indptr, 0u) << shown;
      }
    }
  }
}

// Each case puts other bytes in place of the index and loads without any keys. An accepted file is
// therefore one that loads without a question, and a refused one ends at the stale question.
TEST(IndexFileTest, DamagedForeignAndShortFilesAreStaleOrCut) {
  const std::string valid = IndexBytes(kWorkedIndex);
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
    std::vector<uint32_t> entries;
  };
  // Only whole 4-byte slots count: 29 to 31 bytes still give 7 slots and are accepted, while 14
  // bytes give 3 slots, a stamp and two entries, and are refused for the words they lack. Order
  // counts as well as content: swapping 32 and 26 keeps the same six entries and is still stale.
  // 0x33000000 is 51 with its bytes reversed. In the two cases of equal entries, the first of 37
  // or 38 ones is overwritten by the stamp, leaving 36 or 37 entries.
  const Case cases[] = {
      {"0 bytes", "", false, {}},
      {"1 byte", valid.substr(0, 1), false, {}},
      {"2 bytes", valid.substr(0, 2), false, {}},
      {"3 bytes", valid.substr(0, 3), false, {}},
      // An index must hold exactly the dictionary's words: one cut short
      // at a word's edge, or holding a word twice, is stale.
      {"stamp alone", valid.substr(0, 4), false, {}},
      {"1 byte over", valid + "\x01", true, {15, 7, 32, 26, 20, 1}},
      {"2 bytes over", valid + "\x01\x02", true, {15, 7, 32, 26, 20, 1}},
      {"3 bytes over", valid + "\xFF\xFF\xFF", true, {15, 7, 32, 26, 20, 1}},
      {"cut after 3 words", valid.substr(0, 12), false, {}},
      {"cut inside word 3", valid.substr(0, 14), false, {}},
      {"cut after 6 words", valid.substr(0, 24), false, {}},
      {"one entry twice", IndexBytes({51, 15, 15, 7, 32, 26, 20, 1}), false, {}},
      {"padded with the last entry", IndexBytes({51, 15, 7, 32, 26, 20, 1, 1, 1}), false, {}},
      {"a stop word for a word", IndexBytes({51, 15, 7, 32, 26, 11, 20}), false, {}},
      {"other stamp", IndexBytes({52, 15, 7}), false, {}},
      {"stamp big-endian", IndexBytes({0x33000000, 15}), false, {}},
      {"entry 0", IndexBytes({51, 15, 0}), false, {}},
      {"entry at closing LF", IndexBytes({51, 37}), false, {}},
      {"entry in zero tail", IndexBytes({51, 40}), false, {}},
      {"entry far out", IndexBytes({51, 7, 0xFFFFFFFF}), false, {}},
      {"entry inside a word", IndexBytes({51, 16}), false, {}},
      {"entry inside EUC-JP", IndexBytes({51, 2}), false, {}},
      {"entry on a separator", IndexBytes({51, 6}), false, {}},
      {"stop word and short word starts", IndexBytes({51, 30, 11}), false, {}},
      {"two entries swapped", IndexBytes({51, 15, 7, 26, 32, 20, 1}), false, {}},
      {"keys out of order", IndexBytes({51, 11, 30}), false, {}},
      {"last entry first", IndexBytes({51, 1, 15, 7, 32, 26, 20}), false, {}},
      // The entries are word starts: no more of them than the file's 36 bytes.
      {"36 equal entries", IndexBytes(std::vector<uint32_t>(37, 1)).replace(0, 4, IndexBytes({51})),
       false, {}},
      {"37 equal entries", IndexBytes(std::vector<uint32_t>(38, 1)).replace(0, 4, IndexBytes({51})),
       false, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string dname = dir.Write("mirdo", test::WorkedExample());
    std::string zkx = dir.Write("mirdo.zkx", c.bytes);
    test::LoadRun run = RunDicLoad(dname, zkx);
    std::string base = kLoading + std::string("Dictionary size: 37 bytes.\n");
    if (c.accepted) {
      EXPECT_FALSE(run.exit) << c.what;
      EXPECT_EQ(run.keys_read, 0) << c.what;
      EXPECT_EQ(run.out, base) << c.what;
      EXPECT_EQ(test::Entries(run.dict), c.entries) << c.what;
    } else {
      EXPECT_TRUE(run.exit) << c.what;
      // Even the file of 0 bytes is asked about as stale and not as missing.
      EXPECT_EQ(run.out, base + Stale(zkx, dname)) << c.what;
      EXPECT_EQ(run.dict.indptr, 0u) << c.what;
      EXPECT_TRUE(run.dict.jindex.empty()) << c.what;
    }
    // Reading leaves the file as it was, whether accepted or refused; the extra bytes at the end
    // are not trimmed.
    EXPECT_EQ(TempDir::Read(zkx), c.bytes) << c.what;
  }
}

// Shows the limit of the check: an edit that keeps the length can go unnoticed, while a single
// added byte cannot.
TEST(IndexFileTest, TheStampFollowsTheLengthOnly) {
  TempDir dir;
  std::string dname = dir.Write("mirdo", test::WorkedExample());
  std::string zkx = dir.File("mirdo.zkx");
  ASSERT_FALSE(RunDicLoad(dname, zkx, "y").exit);

  // The same length with other letters: the old entries are used as they stand.
  std::string edited = test::WorkedExample();
  // Entry 7 now starts "cow" and entry 15 still "cat". The old order 15, 7, 32 reads cat, cow, dog
  // and is still sorted, so the order check passes too. A replacement sorting after "dog" would
  // break that order.
  edited.replace(edited.find("cat/the"), 3, "cow");
  dir.Write("mirdo", edited);
  test::LoadRun same = RunDicLoad(dname, zkx);
  EXPECT_FALSE(same.exit);
  EXPECT_EQ(same.keys_read, 0);
  EXPECT_EQ(test::Entries(same.dict), (std::vector<uint32_t>{15, 7, 32, 26, 20, 1}));

  // One more byte makes the expected stamp 37 + 15 = 52, and the file still holds 51.
  dir.Write("mirdo", test::WorkedExample() + "\n");
  test::LoadRun longer = RunDicLoad(dname, zkx);
  EXPECT_EQ(longer.keys_read, 1);
  EXPECT_NE(longer.out.find(Stale(zkx, dname)), std::string::npos);
}

// Every target here can be neither read nor created as an ordinary file. The load must report
// that, go on with the index it built, and leave what is at the target alone.
TEST(IndexFileTest, AnIndexThatCannotBeCreatedIsReportedAndKeptInMemory) {
  TempDir dir;
  std::string dname = dir.Write("mirdo", test::WorkedExample());
  std::filesystem::create_directory(dir.File("sub"));  // a directory where the index should be
  // A plain open of a fifo waits for the other end, so a load that opened it that way would hang
  // here instead of failing.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir.File("fifo"), dir.File("to-fifo"));
  std::filesystem::create_symlink(dir.File("sub"), dir.File("to-sub"));
  // The link's target does not exist. Creating the index through the link would make the file
  // "nothing", which the last check rules out.
  std::filesystem::create_symlink(dir.File("nothing"), dir.File("dangling"));
  std::vector<std::string> targets = {dir.File("no-such-dir/mirdo.zkx"), dir.File("sub"),
                                      dir.File("fifo"), dir.File("to-fifo"),
                                      dir.File("to-sub"), dir.File("dangling")};
  // A read-only directory stops only a user without the power to override it.
  const bool privileged = ::geteuid() == 0;
  // For root the directory's mode would not stop the write, and the expected message would not
  // appear.
  if (!privileged) {
    std::filesystem::create_directory(dir.File("ro"));
    ::chmod(dir.File("ro").c_str(), 0555);
    targets.push_back(dir.File("ro/mirdo.zkx"));
  }
  const auto before = FilesIn(dir);
  for (const std::string& zkx : targets) {
    test::LoadRun run = RunDicLoad(dname, zkx, "y");
    ASSERT_FALSE(run.exit) << zkx;
    EXPECT_EQ(run.out, kLoading + std::string("Dictionary size: 37 bytes.\n") + Missing(zkx) +
                           kBuilt6 + "\nCannot open " + zkx + " output file\n" + kIndexKeptInMemory)
        << zkx;
    EXPECT_EQ(run.dict.indptr, 6u) << zkx;
    // The entries in memory are complete although no file could be written.
    EXPECT_EQ(test::Entries(run.dict), (std::vector<uint32_t>{15, 7, 32, 26, 20, 1})) << zkx;
    // As nothing was saved, the next load asks the same question again.
    test::LoadRun again = RunDicLoad(dname, zkx);
    EXPECT_EQ(again.keys_read, 1) << zkx;
    EXPECT_NE(again.out.find(Missing(zkx)), std::string::npos) << zkx;
  }
  if (!privileged) {
    ::chmod(dir.File("ro").c_str(), 0755);
    // Not even a temporary was left in the directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("ro")));
  }
  // Nothing touched: the same names, each of the same kind.
  EXPECT_EQ(FilesIn(dir), before);
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("sub")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("to-fifo")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("nothing")));
}

// Words enough for an index of 4 * 201 bytes.
std::string ManyWords() {
  // The two letters are i % 26 and i / 26, so the 200 words all differ: i = 0 gives "wordaa", i =
  // 199 gives "wordrh". With the stamp that makes 201 slots, or 804 bytes. Each word ends in a
  // line feed, so the last one counts as well.
  std::string file;
  for (int i = 0; i < 200; ++i) file += "word" + std::string(1, 'a' + i % 26) + std::string(1, 'a' + i / 26) + "\n";
  return file;
}

// Runs the build in a process whose files may not grow past limit bytes,
// prints what followed "Sorted" between brackets and exits 0 when the load
// went on with the whole index built.
[[noreturn]] void BuildUnderSizeLimit(const std::string& dname, const std::string& zkx, rlim_t limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  // Lowering the hard limit cannot be undone by an ordinary user, which is why this runs in a
  // child process of its own.
  struct rlimit size_limit = {limit, limit};
  ::setrlimit(RLIMIT_FSIZE, &size_limit);
  test::LoadRun run = RunDicLoad(dname, zkx, "y");
  const std::size_t sorted = run.out.find("Sorted\n");
  // Skips the 7 characters of "Sorted" and its line feed, leaving only what the write reported.
  const std::string after = sorted == std::string::npos ? "not built" : run.out.substr(sorted + 7);
  // The death test matches its pattern against the child's stderr, so the captured output has to
  // be passed on there.
  std::fprintf(stderr, "[%s]", after.c_str());
  std::fflush(stderr);
  ::_exit(!run.exit && run.dict.indptr == 200 ? 0 : 1);
}

// The stamp 1234 does not fit the 200 lines of 7 bytes, 1400 + 15 = 1415, so both loads ask about
// a stale index and the "y" starts a write. The dictionary itself is written before the limit
// applies.
TEST(IndexFileDeathTest, AFailedWriteKeepsTheOldIndex) {
  TempDir dir;
  std::string dname = dir.Write("mirdo", ManyWords());
  const std::string old = IndexBytes({1234, 5});
  std::string zkx = dir.Write("mirdo.zkx", old);
  // In a child whose files may not grow past 400 bytes: the index needs 804.
  EXPECT_EXIT(BuildUnderSizeLimit(dname, zkx, 400), ::testing::ExitedWithCode(0),
              "\\[\nCannot write " + zkx + " output file\n" + kIndexKeptInMemory + "\\]");
  EXPECT_EQ(TempDir::Read(zkx), old);
  // The half-written temporary is gone too.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"mirdo", "mirdo.zkx"}));

  // Without the limit the same build replaces it.
  test::LoadRun run = RunDicLoad(dname, zkx, "y");
  EXPECT_FALSE(run.exit);
  EXPECT_EQ(TempDir::Read(zkx).size(), 804u);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"mirdo", "mirdo.zkx"}));
}

// Replacing the name itself would turn the link into an ordinary file and leave the real index
// stale, so the write has to follow the link first.
TEST(IndexFileTest, ALinkedIndexIsWrittenWhereTheLinkPoints) {
  TempDir dir;
  std::string dname = dir.Write("mirdo", test::WorkedExample());
  std::filesystem::create_directory(dir.File("store"));
  std::string real = dir.Write("store/real.zkx", IndexBytes({1, 2}));
  std::string zkx = dir.File("mirdo.zkx");
  std::filesystem::create_symlink(real, zkx);
  test::LoadRun run = RunDicLoad(dname, zkx, "y");
  ASSERT_FALSE(run.exit);
  EXPECT_TRUE(std::filesystem::is_symlink(zkx));
  EXPECT_EQ(TempDir::Read(real), IndexBytes(kWorkedIndex));
  // One file in the store means that the temporary made for the real file is gone as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("store")),
                          std::filesystem::directory_iterator()), 1);
}

TEST(IndexFileTest, TheWrittenFileHasTheUsualPermissions) {
  TempDir dir;
  std::string dname = dir.Write("mirdo", test::WorkedExample());
  std::string zkx = dir.File("mirdo.zkx");
  // With this mask a new file gets 0666 less 022, which is 0644. A temporary left at the 0600 that
  // mkstemp gives would fail the check. The old mask is put back before the first assertion, so
  // that a failure cannot carry this one into other tests.
  const mode_t mask = ::umask(022);
  test::LoadRun run = RunDicLoad(dname, zkx, "y");
  ::umask(mask);
  ASSERT_FALSE(run.exit);
  struct stat st{};
  ASSERT_EQ(::stat(zkx.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace zelk
