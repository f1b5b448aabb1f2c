// The whole-or-nothing write: temporaries another run sweeps, signals, the size limit, long names, the file never replaced.
#include "dict/safe_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::FilesIn;
using test::TempDir;

// Both ways a temporary is made: without a name until it is whole, and
// under its name from the start.
constexpr bool kUnnamedFirst[] = {true, false};

TEST(SafeWriteTest, ATemporaryBeingMadeSurvivesTheSweepOfARunStartingMeanwhile) {
  // The sweep runs at the worst moment: as soon as the temporary has a
  // name, before a named one is even locked.
  for (bool unnamed : kUnnamedFirst) {
    TempDir dir;
    const std::string path = dir.Write("words.zkx", "old");
    SafeWriteOptions options;
    options.unnamed_first = unnamed;
    std::string seen;
    options.named = [&](const std::string& temp) {
      seen = temp;
      RemoveStaleTemporaries(path, "new");
      EXPECT_TRUE(std::filesystem::exists(temp)) << temp;
    };
    const SafeWriteResult result = SafeWrite(path, std::string_view("new"), options);
    EXPECT_TRUE(result.written()) << unnamed << " error " << result.error;
    EXPECT_EQ(TempDir::Read(path), "new") << unnamed;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"words.zkx"}) << unnamed;
    // The name had the temporaries' form.
    const std::string prefix = dir.File(".words.zkx.zelk-tmp.");
    EXPECT_EQ(seen.size(), prefix.size() + 6) << seen;
    EXPECT_EQ(seen.compare(0, prefix.size(), prefix), 0) << seen;
  }
}

// The signal comes from inside the writing callback, with four bytes already put. The child must
// still die of that signal, so the cleanup may not swallow it; an ordinary exit fails the test.
TEST(SafeWriteTest, AnEndingSignalRemovesTheTemporaryAndKeepsTheOldFile) {
  for (bool unnamed : kUnnamedFirst) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      TempDir dir;
      const std::string path = dir.Write("out", "old");
      SafeWriteOptions options;
      options.unnamed_first = unnamed;
      EXPECT_EXIT(
          {
            ::signal(sig, SIG_DFL);
            SafeWrite(
                path,
                [&](const SafeWritePut& put) {
                  put("half", 4);
                  ::raise(sig);
                  return put("rest", 4);
                },
                options);
            ::_exit(0);
          },
          ::testing::KilledBySignal(sig), "")
          << "signal " << sig << " unnamed " << unnamed;
      // Checked in the parent. A child killed by a signal runs no destructors, so its copy of the
      // TempDir does not remove the directory first.
      EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out"}) << sig << unnamed;
      EXPECT_EQ(TempDir::Read(path), "old") << sig << unnamed;
    }
  }
}

// Writes 4096 bytes under a file-size limit of 1024, SIGXFSZ at its default
// (which ends the process); exits with the status of the write.
[[noreturn]] void WriteUnderSizeLimit(const std::string& path, bool unnamed) {
  ::signal(SIGXFSZ, SIG_DFL);
  // The 4096 bytes run past this limit, and the system then raises SIGXFSZ. Unless the write
  // itself holds the signal off, the process dies before any status comes back.
  struct rlimit limit = {1024, 1024};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  SafeWriteOptions options;
  options.unnamed_first = unnamed;
  const SafeWriteResult result = SafeWrite(path, std::string(4096, 'x'), options);
  // The disposition is back as it was.
  struct sigaction now{};
  ::sigaction(SIGXFSZ, nullptr, &now);
  // A status of its own tells a signal setting that was not restored from a write with the wrong
  // result, which exits with 1.
  if (now.sa_handler != SIG_DFL) ::_exit(9);
  ::_exit(result.status == SafeWriteStatus::kCannotWrite && result.error == EFBIG ? 0 : 1);
}

// The parent expects status 0, which the child gives only for a failed write with EFBIG and the
// signal setting restored. The old file must be whole afterwards in both ways of making the
// temporary.
TEST(SafeWriteDeathTest, TheFileSizeLimitFailsTheWriteAsAFullDiskDoes) {
  for (bool unnamed : kUnnamedFirst) {
    TempDir dir;
    const std::string path = dir.Write("out", "old");
    EXPECT_EXIT(WriteUnderSizeLimit(path, unnamed), ::testing::ExitedWithCode(0), "") << unnamed;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out"}) << unnamed;
    EXPECT_EQ(TempDir::Read(path), "old") << unnamed;
  }
}

// Comparing path strings would not be enough: the same file is reached by its own name, a symbolic
// link, a hard link and a path through a linked directory. The hard link does not resolve to the
// source's name, so the files themselves have to be compared.
TEST(SafeWriteTest, TheFileNeverToBeReplacedIsRefusedByAnyName) {
  TempDir dir;
  const std::string source = dir.Write("source", "the source");
  std::filesystem::create_symlink(source, dir.File("link"));
  std::filesystem::create_hard_link(source, dir.File("hard"));
  std::filesystem::create_directory(dir.File("sub"));
  // This link leads back to the top directory, so "sub/up/source" is the source again.
  std::filesystem::create_symlink(dir.path(), dir.File("sub/up"));
  for (const std::string& out : {source, dir.File("link"), dir.File("hard"), dir.File("sub/up/source")}) {
    SafeWriteOptions options;
    options.never_over = source;
    EXPECT_EQ(SafeWrite(out, std::string_view("replaced"), options).status, SafeWriteStatus::kSameFile) << out;
    EXPECT_EQ(TempDir::Read(source), "the source") << out;
  }
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"hard", "link", "source", "sub"}));
  SafeWriteOptions options;
  options.never_over = source;
  // The rule bars one file only; another name in the same directory is written as usual.
  EXPECT_TRUE(SafeWrite(dir.File("other"), std::string_view("fine"), options).written());
}

TEST(SafeWriteTest, ATargetNameNearTheLongestGetsATemporaryWithinTheLimit) {
  for (bool unnamed : kUnnamedFirst) {
    TempDir dir;
    const long name_max = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(name_max, 20);
    for (std::size_t length : {std::size_t{248}, static_cast<std::size_t>(name_max)}) {
      const std::string name(length, 'w');
      const std::string path = dir.File(name);
      SafeWriteOptions options;
      options.unnamed_first = unnamed;
      std::string temp;
      options.named = [&](const std::string& t) { temp = t; };
      const SafeWriteResult result = SafeWrite(path, std::string_view("index"), options);
      ASSERT_TRUE(result.written()) << length << " error " << result.error;
      EXPECT_EQ(TempDir::Read(path), "index");
      const std::string temp_name = std::filesystem::path(temp).filename().string();
      EXPECT_LE(temp_name.size(), static_cast<std::size_t>(name_max)) << temp_name;
      EXPECT_EQ(temp_name.compare(0, temp_name.size() - 6, TemporaryPrefix(dir.path(), name)), 0);
      // A leftover of that cut form is known for what it is.
      const std::string leftover = dir.Write(TemporaryPrefix(dir.path(), name) + "AbC123", "left");
      const struct timespec old_times[2] = {{0, 0}, {0, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), old_times, 0), 0);
      RemoveStaleTemporaries(path, "le");
      EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;
      EXPECT_EQ(TempDir::Read(path), "index");
      std::filesystem::remove(path);
    }
  }
}

// Moving a temporary over these names would replace a fifo or a link with an ordinary file, so
// they are refused beforehand. "none/out" fails because its directory does not exist.
TEST(SafeWriteTest, WhatIsNotAnOrdinaryFileOrANewNameIsRefusedUntouched) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir.File("nothing"), dir.File("dangling"));
  std::filesystem::create_symlink("/dev/null", dir.File("to-null"));
  for (const char* name : {"folder", "fifo", "dangling", "to-null", "none/out"}) {
    const SafeWriteResult result = SafeWrite(dir.File(name), std::string_view("x"));
    EXPECT_EQ(result.status, SafeWriteStatus::kCannotOpen) << name;
  }
  // The list also shows that no temporary was left, and that neither "nothing" nor "none" was
  // created.
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"dangling", "fifo", "folder", "to-null"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
}


// Named exactly like temporaries, old and unlocked: only the one that
// begins with what is written there is a leftover; a user's file of any
// name stays, whatever it holds.
TEST(SafeWriteTest, TheSweepRemovesOnlyFilesThatBeginWithTheirHeader) {
  struct Case {
    const char* name;
    const char* content;
    bool removed;
  };
  const Case kCases[] = {
      {".words.zkx.zelk-tmp.backup", "my notes", false},      // not six characters: never a temporary
      {".words.zkx.zelk-tmp.Notes1", "my notes", false},
      {".words.zkx.zelk-tmp.dict02", "猫 [ねこ] /cat/\n", false},  // a dictionary of its own
      {".words.zkx.zelk-tmp.empty0", "", false},
      {".words.zkx.zelk-tmp.HEAD00", "HEA", false},           // cut inside the header
      {".words.zkx.zelk-tmp.HEAD01", "HEADER and the rest", true},
      {".words.zkx.zelk-tmp.HEAD02", "xHEADER", false},
  };
  TempDir dir;
  const std::string path = dir.Write("words.zkx", "index");
  const struct timespec old_times[2] = {{0, 0}, {0, 0}};
  for (const Case& c : kCases) {
    const std::string file = dir.Write(c.name, c.content);
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);
  }
  RemoveStaleTemporaries(path, "HEADER");
  for (const Case& c : kCases) {
    EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), !c.removed) << c.name;
    if (!c.removed) {
      EXPECT_EQ(TempDir::Read(dir.File(c.name)), c.content) << c.name;
    }
  }
  // With no header to tell them by, nothing is removed.
  const std::string ours = dir.Write(".words.zkx.zelk-tmp.HEAD03", "HEADER");
  ASSERT_EQ(::utimensat(AT_FDCWD, ours.c_str(), old_times, 0), 0);
  RemoveStaleTemporaries(path, "");
  EXPECT_TRUE(std::filesystem::exists(ours));
  EXPECT_EQ(TempDir::Read(path), "index");
}

// Two files prepared, then renamed together: a failure to prepare the
// second leaves both targets as they were, and no temporary behind.
TEST(SafeWriteTest, PreparedWritesAreRenamedTogetherOrNotAtAll) {
  for (bool unnamed : kUnnamedFirst) {
    TempDir dir;
    const std::string a = dir.Write("words.zkx", "old a");
    const std::string b = dir.Write("words.zkq", "old b");
    SafeWriteOptions options;
    options.unnamed_first = unnamed;
    {
      PreparedWrite first, second;
      ASSERT_TRUE(first.Prepare(a, [](const SafeWritePut& put) { return put("new a", 5); }, options).written());
      const SafeWriteResult failed = second.Prepare(
          b, [](const SafeWritePut& put) { errno = ENOSPC; return put("new", 3) && false; }, options);
      EXPECT_FALSE(failed.written());
      EXPECT_FALSE(second.pending());
      EXPECT_TRUE(first.pending());
    }  // first abandoned as it goes
    EXPECT_EQ(TempDir::Read(a), "old a") << unnamed;
    EXPECT_EQ(TempDir::Read(b), "old b") << unnamed;
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"words.zkq", "words.zkx"})) << unnamed;

    PreparedWrite first, second;
    ASSERT_TRUE(first.Prepare(a, [](const SafeWritePut& put) { return put("new a", 5); }, options).written());
    ASSERT_TRUE(second.Prepare(b, [](const SafeWritePut& put) { return put("new b", 5); }, options).written());
    EXPECT_EQ(TempDir::Read(a), "old a");  // nothing in place before the commits
    EXPECT_TRUE(first.Commit().written());
    EXPECT_TRUE(second.Commit().written());
    EXPECT_EQ(TempDir::Read(a), "new a");
    EXPECT_EQ(TempDir::Read(b), "new b");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"words.zkq", "words.zkx"})) << unnamed;
  }
}

}  // namespace
}  // namespace zelk
