// The query index file: taken when it fits its dictionary, refused or
// rebuilt otherwise (stale, truncated, hostile, not an ordinary file), never
// written over the dictionary or a device, and never a fault to search.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "query/query.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

const char kWords[] =
    "猫 [ねこ] /(n) (1) cat (esp. the domestic cat)/(n) (2) shamisen/(P)/\n"
    "犬 [いぬ] /(n) dog/(P)/\n"
    "食べる [たべる] /(v1,vt) to eat/(P)/\n"
    "行く [いく] /(v5k-s,vi) (1) to go/to move/(P)/\n"
    "首相 [しゅしょう] /(n) prime minister/(P)/\n";

struct Files {
  TempDir dir;
  FileNames names;
  std::string zkq;

  Files() {
    names.Dname = dir.Write("words", Euc(kWords));
    names.ZKXname = dir.File("words.zkx");
    zkq = dir.File("words.zkq");
    const std::unique_ptr<QueryFiles> built = OpenQueryFiles(names, true);
    WriteQueryIndexFile(built->index, zkq, names.Dname);
  }
  std::string Index() const { return TempDir::Read(zkq); }
};

// What opening makes of the files: "taken", "built", or the error.
std::string Opened(const Files& f, bool build) {
  try {
    const std::unique_ptr<QueryFiles> q = OpenQueryFiles(f.names, build);
    QueryRequest request;
    request.text = "cat";
    const QueryResult r = q->engine->Search(request);
    if (r.hits.empty() || Utf8(std::string(r.hits[0].text.substr(0, 2))) != "猫") return "wrong lines";
    return q->built ? "built" : "taken";
  } catch (const QueryError& e) {
    return e.message;
  }
}

std::vector<uint32_t> Words(const std::string& bytes) {
  std::vector<uint32_t> w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

std::string Bytes(const std::vector<uint32_t>& w) {
  return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 4);
}

TEST(QueryFiles, TheIndexIsTakenOnlyWhenItFitsItsDictionary) {
  Files f;
  const std::string stale = f.zkq + ": stale index of " + f.names.Dname + "; run zelk-mkindex " +
                            f.names.Dname + " (or use --build)";
  EXPECT_EQ(Opened(f, false), "taken");
  const std::string good = f.Index();
  const std::vector<uint32_t> words = Words(good);

  std::mt19937 rng(7);
  std::string random(good.size(), '\0');
  for (char& c : random) c = static_cast<char>(rng());
  std::vector<uint32_t> huge = words;  // counts past the file, the header check made to fit
  huge[11] = 0xFFFFFF00u;
  huge[17] = QueryHeaderCheck(huge.data());
  std::vector<uint32_t> version = words;
  version[1] += 1;
  version[17] = QueryHeaderCheck(version.data());
  std::vector<uint32_t> unchecked = words;
  unchecked[9] += 1;

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated to the header", good.substr(0, 72)},
      {"truncated by a word", good.substr(0, good.size() - 4)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one word more", good + std::string(4, '\0')},
      {"random bytes", random},
      {"huge counts", Bytes(huge)},
      {"another version", Bytes(version)},
      {"a header that fails its check", Bytes(unchecked)},
  };
  for (const Case& c : cases) {
    f.dir.Write("words.zkq", c.bytes);
    EXPECT_EQ(Opened(f, false), stale) << c.what;
    EXPECT_EQ(Opened(f, true), "built") << c.what;
  }

  // The dictionary edited in place, same size, its time put back: the
  // content check tells.
  f.dir.Write("words.zkq", good);
  struct stat before{};
  ASSERT_EQ(::stat(f.names.Dname.c_str(), &before), 0);
  std::string edited = Euc(kWords);
  edited[edited.find("dog")] = 'h';  // hog
  f.dir.Write("words", edited);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.names.Dname.c_str(), times, 0), 0);
  EXPECT_EQ(Opened(f, false), stale) << "same size, same time, other bytes";
  // Only touched: the time tells.
  f.dir.Write("words", Euc(kWords));
  EXPECT_EQ(Opened(f, false), stale) << "same bytes, another time";
  ASSERT_EQ(::utimensat(AT_FDCWD, f.names.Dname.c_str(), times, 0), 0);
  EXPECT_EQ(Opened(f, false), "taken") << "all as it was";

  // Missing, or not an ordinary file: no index.
  const std::string missing = f.zkq + ": no index of " + f.names.Dname + "; run zelk-mkindex " +
                              f.names.Dname + " (or use --build)";
  ::unlink(f.zkq.c_str());
  EXPECT_EQ(Opened(f, false), missing);
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    ASSERT_EQ(::symlink(device, f.zkq.c_str()), 0);
    EXPECT_EQ(Opened(f, false), missing) << device;
    EXPECT_EQ(Opened(f, true), "built") << device;
    ::unlink(f.zkq.c_str());
  }
  ASSERT_EQ(::mkdir(f.zkq.c_str(), 0700), 0);
  EXPECT_EQ(Opened(f, false), missing) << "a folder";
  ::rmdir(f.zkq.c_str());
}

TEST(QueryFiles, TheIndexIsNeverWrittenOverTheDictionaryOrADevice) {
  Files f;
  const std::unique_ptr<QueryFiles> q = OpenQueryFiles(f.names, false);
  const std::string dictionary = TempDir::Read(f.names.Dname);
  // The dictionary itself, by name and through a link.
  const std::string link = f.dir.File("link.zkq");
  ASSERT_EQ(::symlink(f.names.Dname.c_str(), link.c_str()), 0);
  for (const std::string& target : {f.names.Dname, link}) {
    EXPECT_THROW(WriteQueryIndexFile(q->index, target, f.names.Dname), QueryError) << target;
    EXPECT_EQ(TempDir::Read(f.names.Dname), dictionary) << target;
  }
  // A link to a device: refused, the device not opened for writing.
  const std::string device = f.dir.File("device.zkq");
  ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
  EXPECT_THROW(WriteQueryIndexFile(q->index, device, f.names.Dname), QueryError);
  struct stat st{};
  ASSERT_EQ(::lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A dictionary named like its own query index has none.
  FileNames same;
  same.Dname = f.dir.Write("same.zkq", Euc(kWords));
  EXPECT_THROW(OpenQueryFiles(same, true), QueryError);
  // A failed write leaves the old file.
  const std::string old = f.Index();
  const std::string folder = f.dir.File("sub");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  EXPECT_THROW(WriteQueryIndexFile(q->index, folder, f.names.Dname), QueryError);
  EXPECT_EQ(f.Index(), old);
}

// A large dictionary is checked by samples, its first and last bytes among them.
TEST(QueryFiles, ALargeDictionaryEditedAtItsEndIsStale) {
  TempDir dir;
  std::string text;
  for (int k = 0; text.size() < (1u << 20); ++k)
    text += Euc("猫 [ねこ] /(n) cat number ") + std::to_string(k) + "/\n";
  FileNames names;
  names.Dname = dir.Write("big", text);
  WriteQueryIndexFile(OpenQueryFiles(names, true)->index, QueryIndexName(names.Dname), names.Dname);
  EXPECT_FALSE(OpenQueryFiles(names, false)->built);
  struct stat before{};
  ASSERT_EQ(::stat(names.Dname.c_str(), &before), 0);
  for (std::size_t at : {std::size_t{0}, text.size() - 3}) {
    std::string edited = text;
    edited[at] = edited[at] == '9' ? '8' : '9';
    dir.Write("big", edited);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, names.Dname.c_str(), times, 0), 0);
    EXPECT_THROW(OpenQueryFiles(names, false), QueryError) << "edited at " << at;
  }
}

// Sections full of words that point anywhere, behind a header that fits:
// every search stays inside the index and the image.
TEST(QueryFiles, HostileSectionsBehindAFittingHeaderNeverFault) {
  Files f;
  const std::vector<uint32_t> good = Words(f.Index());
  std::mt19937 rng(11);
  const uint32_t kAnywhere[] = {0, 1, 2, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFF00, 100000, 17};
  for (int round = 0; round < 200; ++round) {
    QueryIndex index;
    index.owned.assign(good.begin(), good.end());
    for (std::size_t i = 18; i < index.owned.size(); ++i)
      if (rng() % 3 == 0) index.owned[i] = rng() % 2 ? rng() : kAnywhere[rng() % std::size(kAnywhere)];
    if (round % 2) {  // the kinds' bounds too
      index.owned[15] = rng() % (good[10] + 2);
      index.owned[16] = index.owned[15] + rng() % 3;
    }
    index.words = index.owned.data();
    index.count = index.owned.size();
    const std::unique_ptr<QueryFiles> q = OpenQueryFiles(f.names, false);
    QueryEngine engine(q->image, index);
    for (const char* typed : {"cat", "to eat", "prime minister", "go", "ねこ", "たべた", "c", "ta"}) {
      QueryRequest request;
      request.text = Euc(typed);
      request.all = true;
      for (const QueryHit& h : engine.Search(request).hits) {
        EXPECT_LE(h.match_at + h.match_len, h.text.size()) << typed;
        EXPECT_GE(h.text.data(), q->image.data());
        EXPECT_LE(h.text.data() + h.text.size(), q->image.data() + q->image.size());
      }
    }
  }
}

// The index built from the viewer's image in memory is the file's, byte for byte.
TEST(QueryFiles, AnImageInMemoryGetsTheSameIndex) {
  Files f;
  const std::string image = "\n" + Euc(kWords) + "\n";
  const std::unique_ptr<QueryFiles> taken = OpenQueryImage(image, f.names.Dname, f.zkq, false);
  EXPECT_FALSE(taken->built);
  ::unlink(f.zkq.c_str());
  EXPECT_THROW(OpenQueryImage(image, f.names.Dname, f.zkq, false), QueryError);
  const std::unique_ptr<QueryFiles> built = OpenQueryImage(image, f.names.Dname, f.zkq, true);
  EXPECT_TRUE(built->built);
  WriteQueryIndexFile(built->index, f.zkq, f.names.Dname);
  EXPECT_FALSE(OpenQueryFiles(f.names, false)->built);
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// Any bytes as a dictionary: the build and the search stay inside them.
TEST(QueryIndexBuild, AnyBytesAreADictionary) {
  std::mt19937 rng(5);
  const char kPool[] = "/([]);{} \n\r,PaZ1-\xA4\xA5\xA1\xBC\x8E\x8F\xB0\xFF";
  for (int round = 0; round < 300; ++round) {
    std::string image = "\n";
    const std::size_t n = rng() % 400;
    for (std::size_t i = 0; i < n; ++i)
      image += rng() % 4 ? kPool[rng() % (sizeof kPool - 1)] : static_cast<char>(rng());
    image += '\n';
    QueryIndex index;
    BuildQueryIndex(image, {}, index, 1 + round % 3);
    ASSERT_TRUE(QueryIndexFits(index.words, index.count, {})) << round;
    QueryEngine engine(image, index);
    for (const char* typed : {"a", "P", "Z1", "\xA4\xA2", "to a", "(", "/"}) {
      QueryRequest request;
      request.text = typed;
      request.all = true;
      for (const QueryHit& h : engine.Search(request).hits) {
        ASSERT_GE(h.text.data(), image.data());
        ASSERT_LE(h.text.data() + h.text.size(), image.data() + image.size());
        ASSERT_LE(h.match_at + h.match_len, h.text.size());
      }
    }
  }
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// A word twice in one sense keeps the posting of the sense's first gloss,
// whatever order the sort left the two in: many lines give the sort a
// bucket large enough to reorder ties.
TEST(QueryIndexBuild, AWordTwiceInASenseKeepsItsFirstGloss) {
  std::string image = "\n";
  for (int i = 0; i < 400; ++i)
    image += "w" + std::to_string(i) + " /(n) " + (i % 3 ? "stray cat" : "cat") + "/alley cat/(n) cat " +
             std::to_string(i % 7) + "/\n";
  for (unsigned workers : {1u, 3u}) {
    QueryIndex index;
    BuildQueryIndex(image, {}, index, workers);
    uint32_t first = 0, last = 0;
    FindKeys(index, image, KeyKind::kGlossWord, "cat", false, first, last);
    ASSERT_EQ(last - first, 1u);
    const uint32_t *b, *e;
    KeyPostings(index, first, b, e);
    ASSERT_EQ(e - b, 400);
    for (; b < e; ++b) {
      SCOPED_TRACE(*b & kPostingLineMask);
      EXPECT_TRUE(*b & kPostingFirst);
      EXPECT_EQ(*b >> kPostingSenseShift & kPostingSenseMask, 1u);
    }
  }
}

}  // namespace
}  // namespace zelk::test
