// The record of a full index check: honoured only for exactly the files it names, checked at a later second.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dict/check_record.h"
#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::IndexBytes;
using test::RunDicLoad;
using test::TempDir;

// The first word is not an entry: the test below compares Entries with the words after it. In this
// order the index passes the full check. kShuffled exchanges just the words 15 and 7, so its
// length is the same.
const std::vector<uint32_t> kWorkedIndex = {51, 15, 7, 32, 26, 20, 1};
// Words in the wrong order: a full check calls it stale.
const std::vector<uint32_t> kShuffled = {51, 7, 15, 32, 26, 20, 1};

// A failed stat is reported but does not stop the test, since ASSERT cannot be used in a function
// that returns a value; the identity is then that of a zeroed struct.
FileIdentity IdentityOfPath(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return IdentityOf(st);
}

// Read from the realtime clock because the result is held against file change times. Ten seconds
// ahead puts a check in a later second than files written just now, without sleeping.
struct timespec SecondsFromNow(int seconds) {
  struct timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  t.tv_sec += seconds;
  return t;
}

// Writes the record as a passed check that began at checked would.
void Vouch(const std::string& dname, const std::string& zkx, struct timespec checked) {
  // The identities are taken at this call, so both files must already be in the state the record
  // is to name.
  WriteCheckRecord(zkx, IdentityOfPath(dname), IdentityOfPath(zkx), checked);
}

// Overwrites bytes at offset in place, then puts the modification and
// access times back as they were (what touch -d does).
void EditInPlace(const std::string& path, std::size_t offset, const std::string& bytes) {
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  // Writing keeps the file's inode, and this restores both settable times. The change time cannot
  // be set back, and utimensat itself moves it, so it is what still tells the edit.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after{};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // An edit running past the end would grow the file, and the size alone would then give it away.
  ASSERT_EQ(after.st_size, st.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
}

// Replaces path by a new file of the same bytes and times.
void ReplaceBySameBytes(const std::string& path) {
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const std::string copy = path + ".copy";
  // The copy is made while the old file still exists, so the two cannot share an inode number;
  // after the rename, path names a different inode with equal bytes, size and modification time.
  std::filesystem::copy_file(path, copy);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
}

// Both parts are needed: one key read shows that a question was asked, and the text shows that it
// was the one about a stale index.
bool AskedStale(const test::LoadRun& run) {
  return run.keys_read == 1 && run.out.find("no longer matches") != std::string::npos;
}

TEST(CheckRecordTest, AVouchingRecordIsTakenOnlyForExactlyTheFilesItNames) {
  struct Case {
    const char* what;
    // A change must leave the index holding kShuffled's bytes. The index is then wrong throughout,
    // so loading it without a question can only come from honouring the record.
    std::function<void(const TempDir&, const std::string& dname, const std::string& zkx)> change;
  };
  const Case cases[] = {
      {"the index edited in place, its times restored",
       [](const TempDir&, const std::string&, const std::string& zkx) {
         EditInPlace(zkx, 4, IndexBytes({15, 7}));  // now in order: cat/ before cat/the
         EditInPlace(zkx, 4, IndexBytes({7, 15}));  // and back to the bytes the record saw
       }},
      {"the dictionary edited in place, its times restored",
       [](const TempDir&, const std::string& dname, const std::string&) {
         EditInPlace(dname, 6, "C");
         EditInPlace(dname, 6, "c");  // the bytes the record saw
       }},
      {"the index replaced by another file of the same bytes",
       [](const TempDir&, const std::string&, const std::string& zkx) { ReplaceBySameBytes(zkx); }},
      {"the dictionary replaced by another file of the same bytes",
       [](const TempDir&, const std::string& dname, const std::string&) { ReplaceBySameBytes(dname); }},
      {"the record with one digit changed",
       [](const TempDir& dir, const std::string&, const std::string& zkx) {
         std::string text = TempDir::Read(CheckRecordName(zkx));
         // The first "index" is in the opening line, "zelk index check 1", so the digit found is
         // that 1, which becomes 2. The sum is left as it was.
         const std::size_t digit = text.find_first_of("123456789", text.find("index"));
         text[digit] = text[digit] == '9' ? '8' : static_cast<char>(text[digit] + 1);
         dir.Write(".mirdo.zkx.checked", text);
       }},
      {"the record with its sum changed",
       [](const TempDir& dir, const std::string&, const std::string& zkx) {
         std::string text = TempDir::Read(CheckRecordName(zkx));
         // The text ends with a newline, so the last digit of the sum is at size - 2. Either
         // branch gives a different digit.
         text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';
         dir.Write(".mirdo.zkx.checked", text);
       }},
      {"the record cut short",
       [](const TempDir&, const std::string&, const std::string& zkx) {
         // Five bytes are the closing newline and the last four digits of the sum.
         std::filesystem::resize_file(CheckRecordName(zkx), TempDir::Read(CheckRecordName(zkx)).size() - 5);
       }},
      {"the record empty",
       [](const TempDir&, const std::string&, const std::string& zkx) {
         std::filesystem::resize_file(CheckRecordName(zkx), 0);
       }},
      {"the record with a line more",
       [](const TempDir& dir, const std::string&, const std::string& zkx) {
         // The original lines and their sum stay intact, so the refusal has to come from what
         // follows them.
         dir.Write(".mirdo.zkx.checked", TempDir::Read(CheckRecordName(zkx)) + "more\n");
       }},
      {"the record a link to a device",
       [](const TempDir&, const std::string&, const std::string& zkx) {
         std::filesystem::remove(CheckRecordName(zkx));
         // /dev/zero never ends, so a reader that followed the link and read to the end would not
         // return.
         std::filesystem::create_symlink("/dev/zero", CheckRecordName(zkx));
       }},
      {"the record a folder",
       [](const TempDir&, const std::string&, const std::string& zkx) {
         std::filesystem::remove(CheckRecordName(zkx));
         std::filesystem::create_directory(CheckRecordName(zkx));
       }},
      {"the record gone",
       [](const TempDir&, const std::string&, const std::string& zkx) {
         std::filesystem::remove(CheckRecordName(zkx));
       }},
      {"a record of a check that began in the second the index changed",
       [](const TempDir& dir, const std::string&, const std::string& zkx) {
         // Made by hand: WriteCheckRecord writes no such record.
         struct stat st{};
         ::stat(zkx.c_str(), &st);
         std::string text = TempDir::Read(CheckRecordName(zkx));
         // The last nanosecond of the index's change second is as late as a check can be without
         // reaching the next second. A comparison by nanoseconds would accept it; one by whole
         // seconds must not.
         const std::string body = text.substr(0, text.find("checked ")) + "checked " +
                                  std::to_string(st.st_ctim.tv_sec) + " 999999999\n";
         // The sum is 64-bit FNV-1a over all the lines before it. It is computed anew so that the
         // record is refused for its time and not for a wrong sum.
         uint64_t h = 0xCBF29CE484222325ULL;
         // Taken as unsigned char so that a high byte is not sign-extended into the upper bits of
         // h.
         for (unsigned char c : body) {
           h ^= c;
           h *= 0x100000001B3ULL;
         }
         char sum[32];
         std::snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(h));
         dir.Write(".mirdo.zkx.checked", body + sum);
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string dname = dir.Write("mirdo", test::WorkedExample());
    const std::string zkx = dir.Write("mirdo.zkx", IndexBytes(kShuffled));
    // A record that vouches for these very files is taken: no check, no question.
    Vouch(dname, zkx, SecondsFromNow(10));
    test::LoadRun trusted = RunDicLoad(dname, zkx);
    ASSERT_FALSE(trusted.exit) << c.what;
    ASSERT_EQ(trusted.keys_read, 0) << c.what;
    // The entries arrive in their wrong order, which shows that the record made the load skip the
    // full check. Without this step, a refusal after the change would prove little.
    EXPECT_EQ(test::Entries(trusted.dict), std::vector<uint32_t>(kShuffled.begin() + 1, kShuffled.end()))
        << c.what;

    c.change(dir, dname, zkx);
    // Guards the cases that edit or replace the index: it must still be out of order for the full
    // check to find.
    ASSERT_EQ(TempDir::Read(zkx), IndexBytes(kShuffled)) << c.what;
    test::LoadRun after = RunDicLoad(dname, zkx);
    EXPECT_TRUE(AskedStale(after)) << c.what << ": " << after.out;
    EXPECT_TRUE(after.dict.jindex.empty()) << c.what;
  }
}

TEST(CheckRecordTest, APassedFullCheckIsRecordedOnlyForFilesOlderThanItsSecond) {
  TempDir dir;
  const std::string dname = dir.Write("mirdo", test::WorkedExample());
  const std::string zkx = dir.Write("mirdo.zkx", IndexBytes(kWorkedIndex));
  const std::string record = CheckRecordName(zkx);
  EXPECT_EQ(record, dir.File(".mirdo.zkx.checked"));

  // A check that began in the second the index last changed is not recorded.
  struct stat st{};
  ASSERT_EQ(::stat(zkx.c_str(), &st), 0);
  WriteCheckRecord(zkx, IdentityOfPath(dname), IdentityOfPath(zkx), {st.st_ctim.tv_sec, 999999999});
  EXPECT_FALSE(std::filesystem::exists(record));
  // With the previous call this brackets the limit: for a change in second 100, a check at
  // 100.999999999 is not recorded and one at 101.0 is.
  WriteCheckRecord(zkx, IdentityOfPath(dname), IdentityOfPath(zkx), {st.st_ctim.tv_sec + 1, 0});
  EXPECT_TRUE(std::filesystem::exists(record));
  // Removed so that the record found below can only be the one the load writes itself.
  std::filesystem::remove(record);

  // A second later, the check is recorded and vouches for both files.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  test::LoadRun checked = RunDicLoad(dname, zkx);
  ASSERT_FALSE(checked.exit);
  EXPECT_EQ(checked.keys_read, 0);
  ASSERT_TRUE(std::filesystem::is_regular_file(record));
  EXPECT_TRUE(CheckRecordVouches(zkx, IdentityOfPath(dname), IdentityOfPath(zkx)));
  const std::string text = TempDir::Read(record);
  // rfind from position 0 can match only at the start, so this tests the record's opening.
  EXPECT_EQ(text.rfind("zelk index check 1\ndictionary ", 0), 0u) << text;

  // A stale index is never recorded, and its old record no longer vouches.
  ReplaceBySameBytes(zkx);
  // This turns the index into kShuffled. The wait that follows puts the change in an earlier
  // second, so it is the failed check, not the time, that keeps a record from being written.
  EditInPlace(zkx, 4, IndexBytes({7, 15}));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_TRUE(AskedStale(RunDicLoad(dname, zkx)));
  // The old record stays byte for byte; it fails to vouch because the index it names is no longer
  // the file at that path.
  EXPECT_EQ(TempDir::Read(record), text);
  EXPECT_FALSE(CheckRecordVouches(zkx, IdentityOfPath(dname), IdentityOfPath(zkx)));
}

TEST(CheckRecordTest, TheRecordIsNeverWrittenOverTheDictionaryOrThroughALink) {
  TempDir dir;
  // A dictionary with the record's name of its own index.
  const std::string dname = dir.Write(".words.zkx.checked", test::WorkedExample());
  const std::string zkx = dir.Write("words.zkx", IndexBytes(kWorkedIndex));
  const std::string kept = dir.Write("kept", "a file of the user's\n");
  const std::string zkx2 = dir.Write("other.zkx", IndexBytes(kWorkedIndex));
  std::filesystem::create_symlink(kept, CheckRecordName(zkx2));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));

  ASSERT_EQ(CheckRecordName(zkx), dname);
  // The index is in order and old enough to be recorded, so this load reaches the point where a
  // record would overwrite the dictionary.
  ASSERT_FALSE(RunDicLoad(dname, zkx).exit);
  EXPECT_EQ(TempDir::Read(dname), test::WorkedExample());

  // The check time is late enough for a record, which leaves the link as the reason for writing
  // none.
  WriteCheckRecord(zkx2, IdentityOfPath(dname), IdentityOfPath(zkx2), SecondsFromNow(10));
  // The link must survive as a link and its target keep its text: renaming a new file over the
  // name would break the first, writing through it the second.
  EXPECT_TRUE(std::filesystem::is_symlink(CheckRecordName(zkx2)));
  EXPECT_EQ(TempDir::Read(kept), "a file of the user's\n");
  // A refused write must not leave its temporary file behind either.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("zelk-tmp"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace zelk

namespace zelk {
namespace {

// The builder's record: written only once the clock has passed every time
// of the three files, and then refused for each file changed, even in
// place with its times put back.
TEST(CheckRecordTest, TheBuildersRecordVouchesOnlyForSettledUnchangedFiles) {
  TempDir dir;
  const std::string dname = dir.Write("mirdo", test::WorkedExample());
  const std::string zkx = dir.Write("mirdo.zkx", IndexBytes(kWorkedIndex));
  const std::string zkq = dir.Write("mirdo.zkq", "ZKQ1 the query index");
  const std::string record = CheckRecordName(zkx);
  struct stat st{};
  ASSERT_EQ(::stat(zkq.c_str(), &st), 0);
  // The moment the last file changed settles nothing.
  EXPECT_FALSE(WriteBuildRecord(zkx, IdentityOfPath(dname), IdentityOfPath(zkx), IdentityOfPath(zkq),
                                st.st_ctim));
  EXPECT_FALSE(std::filesystem::exists(record));
  const FileIdentity* files[] = {nullptr, nullptr, nullptr};
  const FileIdentity d = IdentityOfPath(dname), x = IdentityOfPath(zkx), q = IdentityOfPath(zkq);
  files[0] = &d;
  files[1] = &x;
  files[2] = &q;
  struct timespec settled{};
  ASSERT_TRUE(WaitUntilSettled(files, 3, settled));
  ASSERT_TRUE(WriteBuildRecord(zkx, d, x, q, settled));
  EXPECT_NE(TempDir::Read(record).find("\nsettled "), std::string::npos);
  EXPECT_TRUE(CheckRecordVouches(zkx, d, x));
  EXPECT_TRUE(QueryRecordVouches(zkx, d, q));
  // The viewer takes its index on it: no question, though its entries are in order anyway.
  test::LoadRun run = RunDicLoad(dname, zkx);
  EXPECT_FALSE(run.exit);
  EXPECT_EQ(run.keys_read, 0);

  const std::string text = TempDir::Read(record);
  // One file after another, each edit kept: the query index, then the
  // viewer's index, then the dictionary, which both depend on.
  struct Step {
    std::string changed;
    bool index_vouched, query_vouched;
  };
  const Step steps[] = {{zkq, true, false}, {zkx, false, false}, {dname, false, false}};
  for (const Step& step : steps) {
    const std::string before = TempDir::Read(step.changed);
    EditInPlace(step.changed, 1, before.substr(1, 1));  // the same byte: only the change time moves
    ASSERT_EQ(TempDir::Read(step.changed), before);
    const FileIdentity d2 = IdentityOfPath(dname), x2 = IdentityOfPath(zkx), q2 = IdentityOfPath(zkq);
    EXPECT_EQ(TempDir::Read(record), text);
    EXPECT_EQ(CheckRecordVouches(zkx, d2, x2), step.index_vouched) << step.changed;
    EXPECT_EQ(QueryRecordVouches(zkx, d2, q2), step.query_vouched) << step.changed;
  }
}

}  // namespace
}  // namespace zelk
