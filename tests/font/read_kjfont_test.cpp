// Read_kjfont: loading in each level-2 mode, every fatal status with its releases, the non-fatal level-2 failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/exit_request.h"
#include "font/font_state.h"
#include "font_files.h"

namespace zelk {
namespace {

using test::CapturedConsole;
using test::GlyphBytes;
using test::TempDir;
using test::WriteFonts;
using Log = std::vector<std::string>;

// Record k of a block matches the test glyph it should hold.
void ExpectRecord(const Fontpack* block, int k, int glyph) {
  // A record is 16 rows of two bytes, low byte first: bytes 0x12 0x34 make the row 0x3412. The
  // casts keep a byte of 0x80 or more from being sign-extended over the other half. An ASSERT here
  // leaves only this helper; the calling test goes on.
  const std::string bytes = GlyphBytes(glyph);
  for (int r = 0; r < 16; ++r) {
    const unsigned want = static_cast<unsigned char>(bytes[2 * r]) |
                          static_cast<unsigned char>(bytes[2 * r + 1]) << 8;
    ASSERT_EQ(block[k].pix16[r], want) << "record " << k << " (glyph " << glyph << ") row " << r;
  }
}

TEST(ReadKjfont, LoadsEachMode) {
  TempDir dir;
  WriteFonts(dir, kJis1Records, kJis2Records);
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    FontState font;
    font.Level2Font = mode;
    Log log;
    font.block_log = &log;
    CapturedConsole cap;
    // The directory and the file name are joined as plain text, so the slash has to come from the
    // caller.
    EXPECT_EQ(Read_kjfont(font, dir.path() + "/", cap.con), 0);
    EXPECT_EQ(cap.Err(), "");
    EXPECT_EQ(cap.Out(), "");
    EXPECT_EQ(font.Level2Font, mode);
    // Level 1 is split into 2000 records in fontptr1 and 1490 in fontptr2. The first and last of
    // each are checked, so the last one is glyph 2000 + 1489 = 3489.
    ExpectRecord(font.fontptr1.get(), 0, 0);
    ExpectRecord(font.fontptr1.get(), 1999, 1999);
    ExpectRecord(font.fontptr2.get(), 0, 2000);
    ExpectRecord(font.fontptr2.get(), 1489, 3489);
    EXPECT_EQ(font.Ncache, 0);
    EXPECT_EQ(font.NNcache, 0);
    if (mode == 0) {
      EXPECT_EQ(log, (Log{"obtain fontptr1", "obtain fontptr2"}));
      EXPECT_EQ(font.fx, nullptr);
      EXPECT_FALSE(font.fontptr3);
    } else if (mode == 1) {
      // In mode 1 fontptr3 and cache_list are the two blocks of the glyph cache, so fontptr3 has
      // no fixed glyphs to compare here.
      EXPECT_EQ(log, (Log{"obtain fontptr1", "obtain fontptr2", "obtain fontptr3", "obtain cache_list"}));
      ASSERT_NE(font.fx, nullptr);  // the level-2 file stays open
      for (int s = 0; s < kCacheSlots; ++s) ASSERT_EQ(font.cache_list[s], 0) << "slot " << s;
      EXPECT_FALSE(font.fontptr4);
    } else {
      EXPECT_EQ(log, (Log{"obtain fontptr1", "obtain fontptr2", "obtain fontptr3", "obtain fontptr4"}));
      // Mode 2 holds all of level 2 in memory, so the file is not needed after loading. Its glyphs
      // number on from 3490: fontptr4 starts at 3490 + 2000 = 5490 and its last record is 5490 +
      // 1387 = 6877.
      EXPECT_EQ(font.fx, nullptr);
      ExpectRecord(font.fontptr3.get(), 0, 3490);
      ExpectRecord(font.fontptr3.get(), 1999, 5489);
      ExpectRecord(font.fontptr4.get(), 0, 5490);
      ExpectRecord(font.fontptr4.get(), 1387, 6877);
    }
  }
}

// Bytes after the records read are ignored.
TEST(ReadKjfont, LongerFilesLoadTheSame) {
  TempDir dir;
  WriteFonts(dir, kJis1Records + 77, kJis2Records + 5);
  // Level 1 is written a second time with four more bytes, less than one record, so its length is
  // no whole number of records. A loader that demanded an exact or divisible size would fail here.
  dir.Write(kJis1File, test::FontBytes(0, kJis1Records + 77) + "tail");
  FontState font;
  font.Level2Font = 2;
  CapturedConsole cap;
  EXPECT_EQ(Read_kjfont(font, dir.path() + "/", cap.con), 0);
  EXPECT_EQ(cap.Err(), "");
  ExpectRecord(font.fontptr2.get(), 1489, 3489);
  ExpectRecord(font.fontptr4.get(), 1387, 6877);
}

// In mode 1 the level-2 file's length is not looked at.
TEST(ReadKjfont, Mode1TakesAnEmptyLevel2File) {
  TempDir dir;
  WriteFonts(dir, kJis1Records, 0);
  FontState font;
  font.Level2Font = 1;
  CapturedConsole cap;
  EXPECT_EQ(Read_kjfont(font, dir.path() + "/", cap.con), 0);
  EXPECT_EQ(cap.Err(), "");
  EXPECT_EQ(font.Level2Font, 1);
  EXPECT_NE(font.fx, nullptr);
}

struct FatalCase {
  const char* name;
  int jis1, jis2;          // records in each file; jis1 < 0: no level-1 file
  int mode;
  // Requests count from 1 in the order the blocks are asked for, so 3 refuses fontptr3 after both
  // level-1 blocks were granted.
  int fail_request;        // block request refused, 0 none
  int status;
  std::string message;     // "%s" stands for the level-1 path
  // Expected entries, closes included. The logs of the successful loads above hold no close at
  // all.
  Log log;
};

TEST(ReadKjfont, FatalFailuresReleaseNewestFirstThenClose) {
  const Log kLevel1Both = {"obtain fontptr1", "obtain fontptr2"};
  // The two numbers in a read failure are the records that reached each of the level's blocks:
  // 2500 records give 2000 and 500, while 1000 leave the second at 0. The logs also fix the order
  // of work: with fontptr1 refused there is just the close, so the file is opened before memory is
  // asked for, and the level-2 file likewise before fontptr3.
  const std::vector<FatalCase> cases = {
      {"no level-1 file", -1, kJis2Records, 1, 0, 1, "Can't open JIS-1 font file: %s\n", {}},
      {"fontptr1 refused", kJis1Records, kJis2Records, 1, 1, 2, "malloc() for fontptr1 failed.\n",
       {"close k16jis1.fnt"}},
      {"fontptr2 refused", kJis1Records, kJis2Records, 1, 2, 3, "malloc() for fontptr2 failed.\n",
       {"obtain fontptr1", "release fontptr1", "close k16jis1.fnt"}},
      {"1000 records", 1000, kJis2Records, 1, 0, 4, "\nJIS-1 read failure -- 1000 0\n",
       {"obtain fontptr1", "obtain fontptr2", "release fontptr2", "release fontptr1",
        "close k16jis1.fnt"}},
      {"2500 records", 2500, kJis2Records, 1, 0, 4, "\nJIS-1 read failure -- 2000 500\n",
       {"obtain fontptr1", "obtain fontptr2", "release fontptr2", "release fontptr1",
        "close k16jis1.fnt"}},
      {"one record short", kJis1Records - 1, kJis2Records, 0, 0, 4,
       "\nJIS-1 read failure -- 2000 1489\n",
       {"obtain fontptr1", "obtain fontptr2", "release fontptr2", "release fontptr1",
        "close k16jis1.fnt"}},
      {"empty level-1 file", 0, kJis2Records, 2, 0, 4, "\nJIS-1 read failure -- 0 0\n",
       {"obtain fontptr1", "obtain fontptr2", "release fontptr2", "release fontptr1",
        "close k16jis1.fnt"}},
      {"fontptr3 refused", kJis1Records, kJis2Records, 2, 3, 6, "malloc() for fontptr3 failed.\n",
       {"obtain fontptr1", "obtain fontptr2", "release fontptr2", "release fontptr1",
        "close k16jis2.fnt"}},
      {"fontptr4 refused", kJis1Records, kJis2Records, 2, 4, 7, "malloc() for fontptr4 failed.\n",
       {"obtain fontptr1", "obtain fontptr2", "obtain fontptr3", "release fontptr3",
        "release fontptr2", "release fontptr1", "close k16jis2.fnt"}},
      {"level-2 3000 records", kJis1Records, 3000, 2, 0, 8, "\nJIS-2 read failure -- 2000 1000\n",
       {"obtain fontptr1", "obtain fontptr2", "obtain fontptr3", "obtain fontptr4",
        "release fontptr4", "release fontptr3", "release fontptr2", "release fontptr1",
        "close k16jis2.fnt"}},
      {"level-2 1500 records", kJis1Records, 1500, 2, 0, 8, "\nJIS-2 read failure -- 1500 0\n",
       {"obtain fontptr1", "obtain fontptr2", "obtain fontptr3", "obtain fontptr4",
        "release fontptr4", "release fontptr3", "release fontptr2", "release fontptr1",
        "close k16jis2.fnt"}},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Without a level-1 file, level 2 is still written, so that the missing level-1 file is the
    // sole cause of the failure.
    if (c.jis1 >= 0) WriteFonts(dir, c.jis1, c.jis2);
    else dir.Write(kJis2File, test::FontBytes(kFirstLevel2Glyph, c.jis2));
    const std::string prefix = dir.path() + "/";
    std::string message = c.message;
    // The temporary directory's name is known only at run time, so the path is put in here;
    // messages without the marker pass unchanged.
    if (auto at = message.find("%s"); at != std::string::npos)
      message.replace(at, 2, prefix + kJis1File);

    FontState font;
    font.Level2Font = c.mode;
    font.fail_block_request = c.fail_request;
    Log log;
    font.block_log = &log;
    CapturedConsole cap;
    // A fatal status arrives as a thrown ExitRequest, not as the end of the process, which lets
    // the state be examined afterwards.
    try {
      Read_kjfont(font, prefix, cap.con);
      ADD_FAILURE() << "Read_kjfont returned";
    } catch (const ExitRequest& e) {
      EXPECT_EQ(e.status, c.status);
      EXPECT_EQ(e.message, message);
      EXPECT_EQ(e.stream, Stream::kErr);
    }
    EXPECT_EQ(cap.Err(), "");  // the one message travels with the exit
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(font.fx, nullptr);
    // The log alone would not show a pointer left set after its release, so the pointers
    // themselves are checked to be empty.
    EXPECT_FALSE(font.fontptr1 || font.fontptr2 || font.fontptr3 || font.fontptr4);
  }
}

// On Linux the C library can open a directory for reading, and only the read fails. Status 1 here,
// rather than the read failure's 4, shows that it is turned down at the opening.
TEST(ReadKjfont, DirectoryNamedLikeTheLevel1FileCannotBeOpened) {
  TempDir dir;
  std::filesystem::create_directory(dir.File(kJis1File));
  FontState font;
  CapturedConsole cap;
  try {
    Read_kjfont(font, dir.path() + "/", cap.con);
    ADD_FAILURE() << "Read_kjfont returned";
  } catch (const ExitRequest& e) {
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.message, "Can't open JIS-1 font file: " + dir.File(kJis1File) + "\n");
  }
  EXPECT_EQ(font.fx, nullptr);
}

TEST(ReadKjfont, OnlyAnOrdinaryFileIsALevel1File) {
  // A FIFO would hold an opening that waits; a device reads as endless zeros.
  const char* kinds[] = {"fifo", "link to /dev/zero", "link to a fifo"};
  for (const char* kind : kinds) {
    TempDir dir;
    const std::string path = dir.File(kJis1File);
    const std::string what = kind;
    if (what == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    }
    // Zeros without end would fill both blocks, so a load from this device would pass the record
    // counts and leave blank glyphs.
    if (what == "link to /dev/zero") std::filesystem::create_symlink("/dev/zero", path);
    // The FIFO has another name and the font name only leads to it; the outcome must be the same
    // as for the FIFO itself.
    if (what == "link to a fifo") {
      ASSERT_EQ(::mkfifo(dir.File("f").c_str(), 0644), 0);
      std::filesystem::create_symlink(dir.File("f"), path);
    }
    FontState font;
    CapturedConsole cap;
    try {
      Read_kjfont(font, dir.path() + "/", cap.con);
      ADD_FAILURE() << kind << ": Read_kjfont returned";
    } catch (const ExitRequest& e) {
      EXPECT_EQ(e.status, 1) << kind;
      EXPECT_EQ(e.message, "Can't open JIS-1 font file: " + path + "\n") << kind;
    }
    EXPECT_EQ(font.fx, nullptr) << kind;
  }
}

// A level-2 file that cannot be opened (missing, or a directory) leaves
// mode 0 with both messages, in modes 1 and 2.
TEST(ReadKjfont, MissingLevel2FileGoesOnInMode0) {
  for (bool as_directory : {false, true}) {
    for (int mode : {1, 2}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (as_directory ? ", directory" : ""));
      TempDir dir;
      // A count of -1 writes no level-2 file, while 0 writes an empty one that still opens.
      WriteFonts(dir, kJis1Records, -1);
      if (as_directory) std::filesystem::create_directory(dir.File(kJis2File));
      FontState font;
      font.Level2Font = mode;
      Log log;
      font.block_log = &log;
      CapturedConsole cap;
      EXPECT_EQ(Read_kjfont(font, dir.path() + "/", cap.con), 0);
      // This is not fatal, so the text goes straight to the console and the call still returns 0.
      // A caller learns of the fallback from Level2Font.
      EXPECT_EQ(cap.Err(), "Can't open JIS-2 font file: " + dir.File(kJis2File) +
                               "\nOnly JIS level-1 is available.\n");
      EXPECT_EQ(cap.Out(), "");
      EXPECT_EQ(font.Level2Font, 0);
      EXPECT_EQ(font.fx, nullptr);
      EXPECT_EQ(log, (Log{"obtain fontptr1", "obtain fontptr2"}));
      // 0x5021 is the first level-2 kanji of JIS X 0208, so it comes out as the substitute once
      // the mode has fallen to 0.
      EXPECT_EQ(jis2index(font, 0x50, 0x21), kSubstituteGlyph);
    }
  }
}

// Mode 0 never opens the level-2 file, so its absence says nothing.
TEST(ReadKjfont, Mode0IgnoresTheLevel2File) {
  TempDir dir;
  WriteFonts(dir, kJis1Records, -1);
  FontState font;
  font.Level2Font = 0;
  CapturedConsole cap;
  EXPECT_EQ(Read_kjfont(font, dir.path() + "/", cap.con), 0);
  EXPECT_EQ(cap.Err(), "");
}

// Either cache block refused: one message, mode 0, nothing released, the
// level-2 file left open.
TEST(ReadKjfont, CacheRefusedGoesOnInMode0) {
  // Both cache requests are made before either result is acted on: refusing number 3 still leaves
  // cache_list obtained, so its log has a gap where fontptr3 would stand.
  struct {
    int fail_request;
    Log log;
  } cases[] = {{3, {"obtain fontptr1", "obtain fontptr2", "obtain cache_list"}},
               {4, {"obtain fontptr1", "obtain fontptr2", "obtain fontptr3"}}};
  TempDir dir;
  WriteFonts(dir, kJis1Records, kJis2Records);
  for (const auto& c : cases) {
    SCOPED_TRACE("request " + std::to_string(c.fail_request) + " refused");
    FontState font;
    font.Level2Font = 1;
    font.fail_block_request = c.fail_request;
    Log log;
    font.block_log = &log;
    CapturedConsole cap;
    EXPECT_EQ(Read_kjfont(font, dir.path() + "/", cap.con), 0);
    EXPECT_EQ(cap.Err(), "malloc() for font cache failed.\n");
    EXPECT_EQ(font.Level2Font, 0);
    EXPECT_EQ(log, c.log);
    EXPECT_NE(font.fx, nullptr);
    // Refused requests are counted too: three blocks obtained and one refused make 4.
    EXPECT_EQ(font.block_requests, 4);
    EXPECT_EQ(jis2index(font, 0x50, 0x21), kSubstituteGlyph);
  }
}

// An empty kanjidir opens both files from the current directory.
TEST(ReadKjfont, EmptyKanjidirUsesTheCurrentDirectory) {
  TempDir dir;
  WriteFonts(dir, kJis1Records, kJis2Records);
  // The current directory belongs to the whole process, so it is put back before the checks and
  // later tests do not start in this one.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  FontState font;
  font.Level2Font = 2;
  CapturedConsole cap;
  const int result = Read_kjfont(font, "", cap.con);
  std::filesystem::current_path(before);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cap.Err(), "");
  EXPECT_EQ(font.Level2Font, 2);
  ExpectRecord(font.fontptr4.get(), 1387, 6877);
}

}  // namespace
}  // namespace zelk
