// Loading the dictionary file into the image: layout, size report, failures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <string>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

// Checks that LoadImage turns a file into a byte image framed by line feeds, and how it and
// ReadIndexFile end when a file is missing, too long or larger than memory. Failures that end the
// load arrive as an ExitRequest, whose message, status and stream are compared. Sparse files
// supply huge lengths without the disk space. The index tests need a dictionary image first,
// because its size gives the stamp and the limit on entries.
const char kLoading[] = "\nLoading Dictionary and Kanji/Kana font files.  Please wait.....\n";

// The pattern repeats every 26 bytes, which does not divide 1024 (39 * 26 = 1014), so a 1024-byte
// block that is lost or put in the wrong place changes the text.
std::string Repeat(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(LoadImageTest, LaysOutTheFileBetweenLineFeeds) {
  const std::string cases[] = {
      "",
      test::WorkedExample(),
      Repeat(1024),
      Repeat(1025),
      Repeat(3 * 1024 + 7),
      Repeat((3 << 20) + 5),  // a block of whole pages from the system
      "crlf /line/\r\nnext /x/\r\n",
      std::string("nul\0inside /x/\n", 15),
      "no final line feed",
      "\xFF\x80\x0A\x00\x01",
  };
  for (const std::string& file : cases) {
    test::TempDir dir;
    std::string path = dir.Write("dict", file);
    test::CapturedConsole console;
    DictState dict;
    LoadImage(dict, path, console.con);

    // Two line feeds and 98 zeros add 100 bytes to the file, so an empty file still gives 100.
    // dbyte is the offset of the closing line feed: 1 for the empty file.
    std::string expected = "\n" + file + "\n" + std::string(98, '\0');
    EXPECT_EQ(std::string(dict.db.begin(), dict.db.end()), expected) << "file of " << file.size();
    EXPECT_EQ(dict.dbyte, file.size() + 1);
    EXPECT_EQ(console.Out(), kLoading + std::string("Dictionary size: ") +
                                 std::to_string(file.size() + 1) + " bytes.\n");
    EXPECT_EQ(console.Err(), "");
  }
}

TEST(LoadImageTest, MissingFileOrDirectoryCannotBeOpened) {
  test::TempDir dir;
  for (const std::string& path : {dir.File("absent"), dir.path()}) {
    test::CapturedConsole console;
    DictState dict;
    try {
      LoadImage(dict, path, console.con);
      ADD_FAILURE() << path << " loaded";
    } catch (const ExitRequest& request) {
      EXPECT_EQ(request.status, 0);
      EXPECT_EQ(request.message, "\nCannot open dictionary file\n");
      EXPECT_EQ(request.stream, Stream::kOut);
    }
    EXPECT_EQ(console.Out(), kLoading);
  }
}

// A sparse file of the given length in dir.
std::string SparseFile(const test::TempDir& dir, const std::string& name, off_t length) {
  std::string path = dir.Write(name, "abc /x/\n");
  EXPECT_EQ(::truncate(path.c_str(), length), 0) << "cannot make a sparse file";
  return path;
}

// The length is 2^32 - 99, and with the 100 bytes the image adds it comes to 2^32 + 1, past what a
// 32-bit offset can hold.
TEST(LoadImageTest, AFileBeyondThirtyTwoBitOffsetsCannotBeHeld) {
  test::TempDir dir;
  // L + 100 would pass 2^32 - 1: nothing is allocated, the load ends.
  std::string path = SparseFile(dir, "huge", off_t{0xFFFFFFFF} - 99 + 1);
  test::CapturedConsole console;
  DictState dict;
  try {
    LoadImage(dict, path, console.con);
    ADD_FAILURE() << "a file of 2^32 - 99 bytes loaded";
  } catch (const ExitRequest& request) {
    EXPECT_EQ(request.status, 0);
    EXPECT_EQ(request.message, "farcalloc() for dictionary failed.\n");
    EXPECT_EQ(request.stream, Stream::kErr);
  }
  EXPECT_EQ(console.Out(), kLoading);
  EXPECT_TRUE(dict.db.empty());
}

// A sparse index file of the given length whose word 0 is stamp.
std::string StampedIndex(const test::TempDir& dir, const std::string& name, uint32_t stamp,
                         off_t length) {
  std::string path = dir.Write(name, test::IndexBytes({stamp}));
  EXPECT_EQ(::truncate(path.c_str(), length), 0) << "cannot make a sparse file";
  return path;
}

// The 40-byte file is a stamp and 9 entries, one more than the dictionary has bytes. Word 0
// carries the right stamp in each case, so length alone makes the index stale, and jindex must
// stay empty because nothing is read.
TEST(ReadIndexFileTest, AnIndexTooLongForItsDictionaryIsStaleUnread) {
  test::TempDir dir;
  DictState dict = test::ImageOf("abc /x/\n");  // 8 bytes: at most 8 entries
  struct Case {
    const char* what;
    off_t length;
  } cases[] = {
      {"9 entries", 4 * 10},
      {"8 GiB", off_t{8} << 30},
      {"beyond 32-bit slots", off_t{4} * 0x100000000 - 96},
  };
  for (const Case& c : cases) {
    std::string path = StampedIndex(dir, "huge.zkx", IndexStamp(dict), c.length);
    try {
      EXPECT_EQ(ReadIndexFile(dict, path), IndexRead::kStale) << c.what;
    } catch (const ExitRequest& request) {
      ADD_FAILURE() << c.what << ": " << request.message;
    }
    EXPECT_TRUE(dict.jindex.empty()) << c.what;
    EXPECT_EQ(dict.indptr, 0u) << c.what;
  }
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator cannot run out gently
// In a process of limited address space, prints the ending message of a
// load that cannot get its memory and exits 0 when it went to stderr.
[[noreturn]] void LoadWithLittleMemory(const std::string& dname, const std::string& zkx) {
  // Both the soft and the hard limit drop to 512 MiB for the whole process, so this runs only
  // inside EXPECT_EXIT's child.
  struct rlimit limit = {512u << 20, 512u << 20};
  ::setrlimit(RLIMIT_AS, &limit);
  // An image of a 128 MiB file: room for the entries of a 512 MiB index.
  DictState dict;
  // Status 2 sets a failed setup apart from a wrong ending, which gives 1.
  if (!MakeZeroed(dict.db, (std::size_t{128} << 20) + kImageTail)) ::_exit(2);
  dict.dbyte = (uint32_t{128} << 20) + 1;
  test::CapturedConsole console;
  bool to_err = false;
  try {
    if (zkx.empty())
      LoadImage(dict, dname, console.con);
    else
      ReadIndexFile(dict, zkx);
  } catch (const ExitRequest& request) {
    // The brackets let the expected pattern pin both ends of the message, so text added before or
    // after it would fail.
    std::fprintf(stderr, "[%s]", request.message.c_str());
    to_err = request.stream == Stream::kErr && request.status == 0;
  }
  std::fflush(stderr);
  ::_exit(to_err ? 0 : 1);
}

TEST(LoadImageDeathTest, AllocationFailuresEndTheLoadOnStandardError) {
  test::TempDir dir;
  std::string big = SparseFile(dir, "big", off_t{1} << 30);
  EXPECT_EXIT(LoadWithLittleMemory(big, ""), ::testing::ExitedWithCode(0),
              "\\[farcalloc\\(\\) for dictionary failed.\n\\]");
  // The stamp is dbyte + kIver for the image set up above, and 512 MiB is 128 Mi words, the stamp
  // and 128 Mi - 1 entries. That is within one entry per dictionary byte, so the file is not stale
  // by length and the load reaches the allocation that fails.
  std::string index = StampedIndex(dir, "big.zkx", (uint32_t{128} << 20) + 1 + kIver, off_t{512} << 20);
  EXPECT_EXIT(LoadWithLittleMemory("", index), ::testing::ExitedWithCode(0),
              "\\[farcalloc\\(\\) for index table failed.\n\\]");
}
#endif

TEST(LoadImageTest, StampIsLengthPlusFifteen) {
  DictState dict = test::ImageOf(test::WorkedExample());
  EXPECT_EQ(IndexStamp(dict), 51u);
  EXPECT_EQ(IndexStamp(test::ImageOf("")), 15u);
}

}  // namespace
}  // namespace zelk
