// Files that must not be damaged or hang the load: the index over its own dictionary, special files, interrupted writes, kept modes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict/file_names.h"
#include "dict_test_util.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::FilesIn;
using test::IndexBytes;
using test::RunDicLoad;
using test::TempDir;

// Reads the permission bits through stat, which follows a symlink, so a linked index reports the
// mode of the file behind the link. The struct starts zeroed, so a path that cannot be read gives
// 0 and not stray bits.
mode_t ModeOf(const std::string& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The same file is named four ways: by its own path, a symlink, a hard link and a path through a
// linked folder. A "y" is on offer in each run, so keys_read of 0 shows the load stopped before
// its question and not because of the answer.
TEST(IndexOverDictionaryTest, RefusedBeforeAskingWhenTheIndexIsTheDictionary) {
  TempDir dir;
  const std::string words = test::WorkedExample();
  const std::string dname = dir.Write("words.zkx", words);
  std::filesystem::create_symlink(dname, dir.File("link.zkx"));
  // A hard link has no target to resolve: comparing resolved paths would take it for another file,
  // while device and inode numbers show it is the same one.
  std::filesystem::create_hard_link(dname, dir.File("hard.zkx"));
  std::filesystem::create_directory(dir.File("sub"));
  // sub/up leads back to the top folder, so sub/up/words.zkx is words.zkx again although no link
  // stands in the last part of the path.
  std::filesystem::create_symlink(dir.path(), dir.File("sub/up"));
  const std::string cases[] = {dname, dir.File("link.zkx"), dir.File("hard.zkx"),
                               dir.File("sub/up/words.zkx")};
  for (const std::string& zkx : cases) {
    test::LoadRun run = RunDicLoad(dname, zkx, "y");
    ASSERT_TRUE(run.exit) << zkx;
    EXPECT_EQ(run.exit->status, 1) << zkx;
    EXPECT_EQ(run.exit->stream, Stream::kErr) << zkx;
    EXPECT_EQ(run.exit->message,
              "The index file " + zkx + " is the dictionary file " + dname + " itself\n");
    EXPECT_EQ(run.keys_read, 0) << zkx;
    EXPECT_EQ(TempDir::Read(dname), words) << zkx;
    EXPECT_TRUE(IndexIsDictionary(dname, zkx)) << zkx;
  }
  // A copy is another file.
  const std::string copy = dir.Write("copy.zkx", words);
  // Equal bytes do not make two names one file, and an index that does not exist yet must count as
  // different, or a first build could never start.
  EXPECT_FALSE(IndexIsDictionary(dname, copy));
  EXPECT_FALSE(IndexIsDictionary(dname, dir.File("absent.zkx")));
  EXPECT_EQ(TempDir::Read(dname), words);
}

TEST(SpecialFilesTest, OnlyAnOrdinaryFileIsADictionaryOrAnIndex) {
  TempDir dir;
  // Opening a fifo for reading normally waits for a writer, and /dev/zero never ends. A load that
  // treated either as a plain file would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir.File("zero"));
  std::filesystem::create_symlink(dir.File("fifo"), dir.File("to-fifo"));
  for (const char* name : {"fifo", "zero", "to-fifo"}) {
    test::LoadRun run = RunDicLoad(dir.File(name), dir.File("d.zkx"), "y");
    ASSERT_TRUE(run.exit) << name;
    // A dictionary that cannot be opened ends the process with status 0, unlike the status 1 of
    // the index-over-dictionary refusal.
    EXPECT_EQ(run.exit->status, 0) << name;
    EXPECT_EQ(run.exit->message, "\nCannot open dictionary file\n") << name;
    EXPECT_EQ(run.keys_read, 0) << name;
  }
  // As the index a special file is not there: the question, and "n" leaves it.
  const std::string dname = dir.Write("d", test::WorkedExample());
  for (const char* name : {"fifo", "zero", "to-fifo"}) {
    const std::string zkx = dir.File(name);
    test::LoadRun run = RunDicLoad(dname, zkx, "n");
    EXPECT_NE(run.out.find("There is no " + zkx + " file. Create one? (y/n) \n"), std::string::npos)
        << name;
  }
  // Had the load written to or replaced the special file, the fifo would be gone or the listing
  // would show a further name, such as a leftover temporary.
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"d", "fifo", "to-fifo", "zero"}));
}

TEST(SpecialFilesTest, TheResourceFileIsAnOrdinaryFileReadInLinesOf4096Bytes) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string content;  // empty: the special file below
    std::string kanjidir;
  };
  // With its slash the directory has 5001 characters. The keyword and its space take 10 of the
  // 4096 bytes, so 4086 characters of it survive and a closing slash is added. In the first case
  // the 904 x's left after the cut stand before kanjipath /cut, so that text does not begin a line
  // and is passed over.
  const std::string long_dir = "/" + std::string(5000, 'd');
  const Case cases[] = {
      {"a line past 4096 bytes, then the directory line",
       std::string(5000, 'x') + " kanjipath /cut\nkanjipath /next\n", "/next/"},
      {"a directory line cut at 4096 bytes", "kanjipath " + long_dir + "\n",
       long_dir.substr(0, 4096 - 10) + "/"},
      {"a line of 4096 bytes and its line feed", std::string(4095, 'x') + "\nkanjipath /k\n", "/k/"},
  };
  Environment env;
  env.vars["MURVRC"] = dir.path();
  for (const Case& c : cases) {
    dir.Write("murv.rc", c.content);
    // A new FileNames for each case keeps a directory found in one case from passing for the
    // result of the next.
    FileNames names;
    Murvrc(names, env);
    EXPECT_EQ(names.kanjidir, c.kanjidir) << c.what;
  }
  for (const char* kind : {"fifo", "/dev/zero"}) {
    // The name must be free before mkfifo or create_symlink can use it. On the second round this
    // removes the fifo; remove acts on the name itself and never opens it.
    std::filesystem::remove(dir.File("murv.rc"));
    if (std::string(kind) == "fifo")
      ASSERT_EQ(::mkfifo(dir.File("murv.rc").c_str(), 0644), 0);
    else
      std::filesystem::create_symlink(kind, dir.File("murv.rc"));
    FileNames names;
    Murvrc(names, env);
    EXPECT_EQ(names.kanjidir, "") << kind;
    EXPECT_EQ(names.Dname, kDefaultDname) << kind;
  }
}

// Builds the worked example's index and writes it to zkx; the probe runs
// after each block written.
void WriteWithProbe(const std::string& dname, const std::string& zkx,
                    std::function<void()> probe) {
  // Goes through the load's steps directly, so no question is asked and the target is written
  // whatever it held. The probe has to be set before WriteIndexFile, which is what calls it.
  DictState dict;
  ExSet(dict);
  test::CapturedConsole console;
  LoadImage(dict, dname, console.con);
  BuildIndex(dict, console.con);
  dict.index_write_probe = std::move(probe);
  WriteIndexFile(dict, zkx);
}

TEST(InterruptedWriteTest, AnEndingSignalDuringTheWriteLeavesTheOldIndexAndNothingElse) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    TempDir dir;
    const std::string dname = dir.Write("mirdo", test::WorkedExample());
    const std::string old = IndexBytes({1, 2, 3});
    const std::string zkx = dir.Write("mirdo.zkx", old);
    // The block runs in a child process, so the signal ends the child while the parent lives to
    // inspect the folder. The child must die by that very signal: a writer that tidied up and then
    // exited normally would fail here.
    EXPECT_EXIT(
        {
          ::signal(sig, SIG_DFL);
          // The temporary is there, half written, when the signal comes.
          WriteWithProbe(dname, zkx, [&] { ::raise(sig); });
          ::_exit(0);
        },
        ::testing::KilledBySignal(sig), "")
        << "signal " << sig;
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"mirdo", "mirdo.zkx"})) << sig;
    EXPECT_EQ(TempDir::Read(zkx), old) << sig;
  }
}

// Sets a file's times to seconds ago.
void Age(const std::string& path, int seconds) {
  // Both access and modification time are set, on a link itself and not on its target. Call this
  // after the last write to the file, since writing renews the modification time. A failed ASSERT
  // here leaves this function only; the calling test goes on.
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(InterruptedWriteTest, OnlyOurOwnOldUnlockedTemporariesGoAtTheNextLoad) {
  TempDir dir;
  const std::string dname = dir.Write("mirdo", test::WorkedExample());
  // Files a user may well have beside the index, and near misses of the
  // temporaries' form; all old, none locked.
  const std::vector<std::string> kept = {
      "mirdo.zkx.backup", "mirdo.zkx.v2023a", "mirdo.zkx.AbC123", ".mirdo.zkx.zelk-tmp.AbC12",
      ".mirdo.zkx.zelk-tmp.AbC1234", ".mirdo.zkx.zelk-tmp.Ab-123", "mirdo.zkx.zelk-tmp.AbC123",
      ".mirdo.zelk-tmp.AbC123", "..mirdo.zkx.zelk-tmp.AbC123", ".mirdo.zkx.zelk.tmp.AbC123"};
  for (const std::string& name : kept) Age(dir.Write(name, "x"), 3600);
  // Left by a crash an hour ago, beginning with the stamp of an index of
  // this dictionary: they go.
  const auto stamp = static_cast<uint32_t>(std::filesystem::file_size(dname) + 1 + kIver);
  const std::string head = {static_cast<char>(stamp), static_cast<char>(stamp >> 8),
                            static_cast<char>(stamp >> 16), static_cast<char>(stamp >> 24)};
  Age(dir.Write(".mirdo.zkx.zelk-tmp.AbC123", head + "left by a crash"), 3600);
  Age(dir.Write(".mirdo.zkx.zelk-tmp.zz9ZZ0", head + "left by a crash"), 3600);
  // Of the form, but just made (another run may not have locked it yet),
  // locked by another run, with a second name, or not an ordinary file.
  const std::string fresh = dir.Write(".mirdo.zkx.zelk-tmp.Fresh0", "being made");
  const std::string busy = dir.Write(".mirdo.zkx.zelk-tmp.Busy00", "being written");
  Age(busy, 3600);
  // An flock lock belongs to the open file, not to the process, so the load's own open of this
  // file meets it as a stranger's lock. The descriptor therefore stays open until the load has
  // returned.
  const int fd = ::open(busy.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const std::string linked = dir.Write(".mirdo.zkx.zelk-tmp.Linked", "a user's file");
  Age(linked, 3600);
  // The second name raises the link count to 2, and notes shares the aged times because both names
  // are one file.
  std::filesystem::create_hard_link(linked, dir.File("notes"));
  std::filesystem::create_symlink(dname, dir.File(".mirdo.zkx.zelk-tmp.Symlnk"));
  std::filesystem::create_directory(dir.File(".mirdo.zkx.zelk-tmp.Folder"));

  test::LoadRun run = RunDicLoad(dname, dir.File("mirdo.zkx"), "y");
  ::close(fd);
  ASSERT_FALSE(run.exit);
  // The two crash leftovers are missing from this list on purpose: their absence from the folder
  // is what proves the removal. Sorting is needed because the vectors are compared in order.
  std::vector<std::string> want = kept;
  want.insert(want.end(), {"mirdo", "mirdo.zkx", "notes", ".mirdo.zkx.zelk-tmp.Fresh0",
                           ".mirdo.zkx.zelk-tmp.Busy00", ".mirdo.zkx.zelk-tmp.Linked",
                           ".mirdo.zkx.zelk-tmp.Symlnk", ".mirdo.zkx.zelk-tmp.Folder"});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(FilesIn(dir.path()), want);
}

TEST(InterruptedWriteTest, NoFileNamedLikeTheIndexIsRemovedWhateverTheAnswer) {
  // What an earlier sweep removed: six letters or digits after the index's
  // name, a dictionary of that form itself, and, through a linked index,
  // the same names in the linked file's folder.
  for (const char* answer : {"y", "n"}) {
    // Each answer gets its own folder, because "y" rebuilds store/real.zkx and the "n" run must
    // meet the old one.
    TempDir dir;
    std::filesystem::create_directory(dir.File("store"));
    // The dictionary's own name is the index's name plus six letters, so a sweep by that pattern
    // would delete the dictionary.
    const std::string dname = dir.Write("d.zkx.backup", test::WorkedExample());
    const std::string zkx = dir.File("d.zkx");
    std::filesystem::create_symlink(dir.File("store/real.zkx"), zkx);
    dir.Write("store/real.zkx", IndexBytes({1, 2}));
    for (const char* name : {"d.zkx.v2023a", "store/real.zkx.backup", "store/real.zkx.v2023a"})
      Age(dir.Write(name, "kept"), 3600);
    Age(dname, 3600);
    test::LoadRun run = RunDicLoad(dname, zkx, answer);
    EXPECT_EQ(run.keys_read, 1) << answer;
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"d.zkx", "d.zkx.backup", "d.zkx.v2023a", "store"}))
        << answer;
    EXPECT_EQ(FilesIn(dir.File("store")),
              (std::vector<std::string>{"real.zkx", "real.zkx.backup", "real.zkx.v2023a"}))
        << answer;
    EXPECT_EQ(TempDir::Read(dname), test::WorkedExample()) << answer;
  }
  // A valid index: no question, and still nothing removed.
  TempDir dir;
  const std::string dname = dir.Write("words", test::WorkedExample());
  // This first load builds the index. The lookalikes are added afterwards, so the second load is
  // the one that meets them, with a valid index and no key to read.
  ASSERT_FALSE(RunDicLoad(dname, dir.File("words.zkx"), "y").exit);
  for (const char* name : {"words.zkx.backup", "words.zkx.v2023a"}) Age(dir.Write(name, "kept"), 3600);
  test::LoadRun run = RunDicLoad(dname, dir.File("words.zkx"));
  EXPECT_EQ(run.keys_read, 0);
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"words", "words.zkx", "words.zkx.backup", "words.zkx.v2023a"}));
}

TEST(ReplacedIndexTest, ARebuiltIndexKeepsTheModeOfTheFileItReplaces) {
  TempDir dir;
  const std::string dname = dir.Write("mirdo", test::WorkedExample());
  std::filesystem::create_directory(dir.File("store"));
  // Two words make 8 bytes, which tells the old index from the rebuilt one.
  const std::string real = dir.Write("store/real.zkx", IndexBytes({1, 2}));
  ::chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, dir.File("linked.zkx"));
  const std::string plain = dir.Write("plain.zkx", IndexBytes({1, 2}));
  ::chmod(plain.c_str(), 0600);
  // Under this mask a file created with 0666 comes out as 0644, which matches neither 0640 nor
  // 0600, so the result does not hang on the caller's mask. The mask is process-wide; the loop
  // uses EXPECT, as an ASSERT would return before it is restored.
  const mode_t mask = ::umask(022);
  for (const std::string& zkx : {dir.File("linked.zkx"), plain}) {
    test::LoadRun run = RunDicLoad(dname, zkx, "y");
    EXPECT_FALSE(run.exit) << zkx;
  }
  ::umask(mask);
  EXPECT_EQ(ModeOf(real), 0640u);
  EXPECT_EQ(ModeOf(plain), 0600u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("linked.zkx")));
  // The rebuilt index is the stamp and six entries of 4 bytes: the two Japanese words, cat twice
  // and dog twice, with "the" and "a" left out. Finding it in store shows the write went through
  // the link.
  EXPECT_EQ(TempDir::Read(real).size(), 28u);
  EXPECT_EQ(FilesIn(dir.File("store")), std::vector<std::string>{"real.zkx"});
}

}  // namespace
}  // namespace zelk
