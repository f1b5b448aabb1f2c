// A query index's sections bound the work of a query by the dictionary:
// one that breaks the rules (overlapping or repeated postings, keys out of
// order, counts the dictionary cannot hold) is a stale index, and a sound
// one never makes a query read more postings than the lines times a few.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "query/query.h"
#include "support/euc.h"
#include "support/hostile_query_index.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

const char kWords[] =
    "猫 [ねこ] /(n) (1) cat (esp. the domestic cat)/(n) (2) shamisen/(P)/\n"
    "猫舌 [ねこじた] /(n) dislike of very hot food/cat tongue/\n"
    "犬 [いぬ] /(n) dog/(P)/\n"
    "食べる [たべる] /(v1,vt) to eat/(P)/\n"
    "行く [いく] /(v5k-s,vi) (1) to go/to move/(P)/\n"
    "首相 [しゅしょう] /(n) prime minister/(P)/\n";

const char* const kTyped[] = {"cat", "to eat", "prime minister", "go", "ねこ", "たべた", "c", "ta", "neko"};

// The postings one search reads.
uint64_t PostingsOf(const QueryEngine& engine, const char* typed, bool all) {
  QueryRequest request;
  request.text = Euc(typed);
  request.all = all;
  const uint64_t before = PostingsHandedOut();
  (void)engine.Search(request);
  return PostingsHandedOut() - before;
}

std::vector<uint32_t> Words(const std::string& bytes) {
  std::vector<uint32_t> w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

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
  void Put(const std::vector<uint32_t>& w) const {
    std::ofstream(zkq, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size() * 4));
  }
};

std::string Opened(const Files& f, bool build) {
  try {
    const std::unique_ptr<QueryFiles> q = OpenQueryFiles(f.names, build);
    return q->built ? "built" : "taken";
  } catch (const QueryError& e) {
    return e.message;
  }
}

TEST(QueryIndexBound, AHostileIndexIsStaleAndABuildReplacesIt) {
  Files f;
  const std::vector<uint32_t> good = Words(TempDir::Read(f.zkq));
  const std::string stale = f.zkq + ": stale index of " + f.names.Dname + "; run zelk-mkindex " +
                            f.names.Dname + " (or use --build)";
  ASSERT_EQ(Opened(f, false), "taken");
  for (const Attack attack : kAttacks) {
    SCOPED_TRACE(static_cast<int>(attack));
    const std::vector<uint32_t> hostile = MakeHostile(good, attack);
    ASSERT_NE(hostile, good);
    // The header still fits: only the sections give it away.
    ASSERT_TRUE(QueryIndexFits(hostile.data(), hostile.size(), [&] {
      DictionaryStamp s;
      EXPECT_TRUE(StampOf(f.names.Dname, s));
      return s;
    }()));
    f.Put(hostile);
    EXPECT_EQ(Opened(f, false), stale);
    EXPECT_EQ(Opened(f, true), "built");
  }
}

// A search reads a found line's first byte to know the line is text only
// of an index that is not as a build gives it: one taken from a file that
// was checked, or built here, lists only lines of text; the same words
// with a line moved onto the image's closing newline, held by no check,
// must not give that line.
TEST(QueryIndexBound, OnlyAnIndexAsBuiltIsSearchedWithoutReadingItsLineStarts) {
  Files f;
  const std::unique_ptr<QueryFiles> q = OpenQueryFiles(f.names, false);
  ASSERT_FALSE(q->built);
  EXPECT_TRUE(q->index.as_built);
  EXPECT_TRUE(OpenQueryFiles(f.names, true)->index.as_built);
  QueryRequest cat;
  cat.text = "cat";
  ASSERT_FALSE(q->engine->Search(cat).hits.empty());

  QueryIndex moved;
  moved.owned.assign(q->index.words, q->index.words + q->index.count);
  moved.words = moved.owned.data();
  moved.count = moved.owned.size();
  ASSERT_FALSE(moved.as_built);
  const uint32_t closing = static_cast<uint32_t>(q->image.size() - 1);
  ASSERT_EQ(q->image[closing], '\n');
  for (uint32_t n = 0; n < moved.lines(); ++n) moved.owned[moved.owned[12] + 2 * n] = closing;
  const QueryEngine engine(q->image, moved);
  for (const char* typed : {"cat", "to eat", "go", "ねこ"}) {
    QueryRequest request;
    request.text = Euc(typed);
    request.all = true;
    EXPECT_TRUE(engine.Search(request).hits.empty()) << typed;
  }
}

// The bound a sound index keeps, on the fixture and on the real dictionary:
// per search, a few times the lines for each kind of key and form looked up.
constexpr uint64_t kPostingsPerLine = 16;

void ExpectBounded(const QueryFiles& q, const char* typed) {
  const uint64_t lines = q.index.lines();
  EXPECT_LE(PostingsOf(*q.engine, typed, false), kPostingsPerLine * lines) << typed;
  EXPECT_LE(PostingsOf(*q.engine, typed, true), kPostingsPerLine * lines) << typed << " (all)";
}

TEST(QueryIndexBound, NoSearchReadsMorePostingsThanTheLinesTimesAFew) {
  Files f;
  const std::unique_ptr<QueryFiles> q = OpenQueryFiles(f.names, false);
  for (const char* typed : kTyped) ExpectBounded(*q, typed);
  // The counter counts: a search that finds something read postings.
  EXPECT_GT(PostingsOf(*q->engine, "cat", false), 0u);

  const char* data = std::getenv("ZELK_DATA_DIR");
  FileNames real;
  real.Dname = std::string(data ? data : "") + "/mirdo";
  if (!data || !StampOf(real.Dname, *std::make_unique<DictionaryStamp>())) GTEST_SKIP() << "no mirdo";
  const std::unique_ptr<QueryFiles> big = OpenQueryFiles(real, true);
  for (const char* typed : {"a", "to", "go", "water", "の", "い", "ka", "s"}) ExpectBounded(*big, typed);
}

// Folding one word's lines into one entry compares lines of one fold key
// only, and a bounded number of them: a dictionary of many equal lines
// (which never fold, having one reading) is searched in work linear in
// the lines found, shown all or the first 50.
TEST(QueryIndexBound, FoldingManyEqualLinesComparesAFewForEach) {
  const std::size_t lines = 3000;
  std::string words = "\n";
  for (std::size_t i = 0; i < lines; ++i) words += Euc("猫 [ねこ] /(n) cat/(P)/\n");
  words += Euc("行く [いく] /(v5k-s,vi) to go/(P)/\n行く [ゆく] /(v5k-s,vi) to go/(P)/\n");
  QueryIndex index;
  BuildQueryIndex(words, {}, index, 1);
  const QueryEngine engine(words, index);
  for (const std::size_t limit : {std::size_t{50}, std::size_t{100000}}) {
    QueryRequest request;
    request.text = "cat";
    request.limit = limit;
    const uint64_t before = FoldComparisonsMade();
    const QueryResult result = engine.Search(request);
    EXPECT_EQ(result.hits.size(), std::min(limit, lines)) << limit;
    EXPECT_LT(FoldComparisonsMade() - before, 100 * lines) << limit;
  }
  // Lines that do fold still do, and the counter counts them.
  QueryRequest go;
  go.text = "go";
  const uint64_t before = FoldComparisonsMade();
  const QueryResult folded = engine.Search(go);
  ASSERT_EQ(folded.hits.size(), 1u);
  EXPECT_EQ(folded.hits[0].folded.size(), 1u);
  EXPECT_GT(FoldComparisonsMade() - before, 0u);
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// A search works on the files it opened: an index renamed over its name is
// the old one to the end, while a change in place is still caught.
TEST(QueryFilesHeld, AFileReplacedUnderneathIsNoChangeAndAnEditInPlaceIs) {
  Files f;
  const std::unique_ptr<QueryFiles> q = OpenQueryFiles(f.names, false);
  ASSERT_FALSE(q->built);
  const std::string copy = f.zkq + ".new";
  std::ofstream(copy, std::ios::binary) << TempDir::Read(f.zkq);
  ASSERT_EQ(std::rename(copy.c_str(), f.zkq.c_str()), 0);
  EXPECT_NO_THROW(q->CheckUnchanged());

  // The dictionary changed in place, its modification time put back.
  struct stat st{};
  ASSERT_EQ(::stat(f.names.Dname.c_str(), &st), 0);
  {
    std::fstream d(f.names.Dname, std::ios::in | std::ios::out | std::ios::binary);
    d.seekp(0);
    d.put('X');
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.names.Dname.c_str(), times, 0), 0);
  EXPECT_THROW(q->CheckUnchanged(), QueryError);
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// With only the viewer's index beside the dictionary, the query index is
// built in memory, with one line saying how to keep it; a stale or hostile
// one is still refused, and without either index it is an error as before.
TEST(QueryFilesHeld, OnlyTheViewersIndexMeansABuildInMemoryWithANote) {
  Files f;
  const std::string good = TempDir::Read(f.zkq);
  std::filesystem::remove(f.zkq);
  EXPECT_EQ(Opened(f, false), f.zkq + ": no index of " + f.names.Dname + "; run zelk-mkindex " +
                                  f.names.Dname + " (or use --build)");
  f.dir.Write("words.zkx", "the viewer's index");
  const std::unique_ptr<QueryFiles> q = OpenQueryFiles(f.names, false);
  EXPECT_TRUE(q->built);
  EXPECT_EQ(q->note, f.zkq + ": no query index of " + f.names.Dname +
                         "; built in memory for this run (zelk-mkindex " + f.names.Dname + " keeps it)");
  EXPECT_EQ(OpenQueryFiles(f.names, true)->note, "");  // asked for: nothing to say

  std::vector<uint32_t> hostile = MakeHostile(Words(good), Attack::kOverlappingRanges);
  f.Put(hostile);
  EXPECT_EQ(Opened(f, false), f.zkq + ": stale index of " + f.names.Dname + "; run zelk-mkindex " +
                                  f.names.Dname + " (or use --build)");
}

}  // namespace
}  // namespace zelk::test
