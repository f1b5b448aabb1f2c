// zelk-find's search against the viewer's: the same positions over the files
// read on demand as over the image in memory, the same rows as the viewer
// draws, the first match and the walk against the plain procedure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "../lookup/lookup_scene.h"
#include "file_source.h"
#include "lookup/text_search.h"
#include "platform/exit_request.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

// One position as the caller sees it.
struct Pos {
  uint32_t it, m, s;
  bool shown;
  bool operator==(const Pos&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pos& p) {
  return os << "{it " << p.it << ", m " << p.m << ", s " << p.s << (p.shown ? ", shown}" : "}");
}

template <class Source>
std::vector<Pos> Walk(Source& src, const std::string& key, bool wild, TextSearchState& st,
                      std::size_t most = 1u << 20) {
  std::vector<Pos> out;
  SearchText(src, key.c_str(), wild, st, [&](const TextHit& h) {
    out.push_back({h.it, h.usable ? h.m : 0, h.usable ? h.s : 0, h.usable && (wild || h.fresh)});
    return out.size() < most;
  });
  return out;
}

// The walk as the plain procedure: the binary search, the back-up one
// entry at a time, each line start found by stepping back.
std::vector<Pos> PlainWalk(const DictState& dict, const std::string& key, bool wild,
                           uint64_t* back_steps = nullptr, std::size_t most = 1u << 20) {
  std::vector<Pos> out;
  const uint32_t last = std::min<uint32_t>(dict.indptr, dict.jindex.size() - 1);
  if (last == 0) return out;
  const char* sch = key.c_str();
  uint32_t lo = 1, hi = last, it = 0;
  int res;
  do {
    it = (lo + hi) / 2;
    res = Kstrcmp2(dict, sch, it);
    if (res < 0) hi = it - 1; else lo = it + 1;
  } while (res != 0 && lo <= hi);
  if (res == 0) {
    for (;;) {
      if (Kstrcmp2(dict, sch, it) == 0) {
        if (--it == 0) { it = 1; break; }
      } else { ++it; break; }
    }
  } else {
    it = 1;
  }
  std::set<uint32_t> seen;
  while (wild || Kstrcmp2(dict, sch, it) == 0) {
    const uint32_t m = dict.jindex[it];
    Pos p{it, 0, 0, false};
    if (m < dict.db.size()) {
      uint32_t x = m;
      while (x > 0 && dict.db[x] != '\n') --x;
      if (back_steps) *back_steps += m - x;
      p.m = m;
      p.s = dict.db[x] == '\n' ? x + 1 : x;
      p.shown = wild || seen.insert(p.s).second;
    }
    out.push_back(p);
    if (out.size() >= most || ++it > last) break;
  }
  return out;
}

// A dictionary on disk with its index, and the same in memory.
struct OnDisk {
  TempDir dir;
  DictState dict;
  std::string Dname, ZKXname;

  explicit OnDisk(const std::string& text) {
    Dname = dir.Write("words", text);
    ZKXname = dir.File("words.zkx");
    Console con;
    con.out = con.err = std::tmpfile();
    LoadImage(dict, Dname, con);
    ExSet(dict);
    dict.capacity = std::max<std::size_t>(kIndexSlots, text.size() / 2 + 2);
    BuildIndex(dict, con);
    WriteIndexFile(dict, ZKXname);
    std::fclose(con.out);
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Keys as typed: UTF-8, or romaji as the editor makes them into kana.
std::vector<std::string> Keys(const std::vector<std::string>& utf8) {
  std::vector<std::string> keys;
  for (const std::string& k : utf8) keys.push_back(Euc(k));
  return keys;
}

void ExpectSameWalks(OnDisk& d, const std::vector<std::string>& keys) {
  FileSource files(d.Dname, d.ZKXname);
  ASSERT_EQ(files.index_state(), IndexState::kUsable);
  DictSource memory(d.dict);
  for (const std::string& key : keys) {
    for (bool wild : {false, true}) {
      const std::size_t most = wild ? 300 : 1u << 20;
      TextSearchState a, b;
      const std::vector<Pos> plain = PlainWalk(d.dict, key, wild, nullptr, most);
      EXPECT_EQ(Walk(memory, key, wild, a, most), plain) << Utf8(key) << (wild ? " (wild)" : "");
      EXPECT_EQ(Walk(files, key, wild, b, most), plain) << Utf8(key) << (wild ? " (wild)" : "");
      EXPECT_EQ(a.res, b.res) << Utf8(key);
    }
  }
}

const char kSmall[] =
    "猫 [ねこ] /(n) cat/\n"
    "猫舌 [ねこじた] /(n) cat tongue/catfish cat/\n"
    "ネコ科 [ネコか] /(n) Felidae/\n"
    "犬 [いぬ] /(n) dog/\n"
    "献血 [けんけつ] /(n,vs) blood donation/\n"
    "食べる [たべる] /(v1,vt) to eat/\n"
    "bat /(n) bat/\n"
    "water /(n) water/\n";

TEST(FindSearch, SamePositionsAsTheViewerOnASmallDictionary) {
  OnDisk d(Euc(kSmall));
  ExpectSameWalks(d, Keys({"cat", "CAT", "猫", "ねこ", "ネコ", "犬", "た", "water", "zzz", "a",
                           "", "b", "食べる", "catfish"}));
}

// The viewer draws the entries at the positions the files give.
TEST(FindSearch, TheViewerDrawsTheLinesTheFilesGive) {
  OnDisk d(Euc(kSmall));
  FileSource files(d.Dname, d.ZKXname);
  for (const char* key : {"cat", "ねこ", "犬", "zzz", "water"}) {
    Scene viewer(Euc(kSmall));
    viewer.Lookup(Euc(key));
    Scene replay(Euc(kSmall));
    replay.cur.pcol = kLeftMargin;
    replay.cur.prow = kFirstRow;
    TextSearchState st;
    int shown = 0;
    SearchText(files, Euc(key).c_str(), false, st, [&](const TextHit& h) {
      if (h.usable && h.fresh) {
        DrawEntry(replay.ctx, h.m, h.s);
        ++shown;
      }
      return true;
    });
    EXPECT_EQ(Rows(viewer.gr.drawn, viewer.drv.maxy), Rows(replay.gr.drawn, replay.drv.maxy))
        << key;
    EXPECT_EQ(shown == 0, std::string(key) == "zzz") << key;
  }
}

std::string Edict() {
  const char* path = std::getenv("ZELK_EDICT");
  return ReadFile(path ? path : "/usr/share/edict/edict");
}

TEST(FindSearch, SamePositionsAsTheViewerOnTheWholeEdict) {
  const std::string text = Edict();
  ASSERT_GT(text.size(), 10000000u);
  OnDisk d(text);
  ExpectSameWalks(d, Keys({"cat", "water", "eat", "日本", "の", "ねこ", "ネコ", "猫", "s",
                           "zzzzzz", "食べる", "いく", "Cat", "a", "abc", "おはよう"}));
  // The first match on many keys: every two-letter and many kana prefixes.
  DictSource memory(d.dict);
  std::vector<std::string> keys;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; b += 3) keys.push_back({a, b});
  for (unsigned c = 0xA1; c <= 0xF3; c += 2) keys.push_back({'\xA4', static_cast<char>(c)});
  for (const std::string& key : keys) {
    TextSearchState st;
    const std::vector<Pos> first = Walk(memory, key, false, st, 1);
    const std::vector<Pos> plain = PlainWalk(d.dict, key, false, nullptr, 1);
    EXPECT_EQ(first, plain) << Utf8(key);
    EXPECT_LE(st.compares, 2 * 22 + 1u) << key;  // two binary searches, then the first entry
  }
}

// One long line holding many matches: each line start is found once.
TEST(FindSearch, ALongLineIsSteppedThroughOnce) {
  std::string text = "before /x/\n猫 [ねこ] /";
  const int kMatches = 2000;
  for (int k = 0; k < kMatches; ++k) text += "cat" + std::to_string(k % 10) + "x filler text/";
  text += "\nafter cat /y/\n";
  OnDisk d(Euc(text));
  const std::size_t line = text.find('\n', 11) - 11;
  DictSource memory(d.dict);
  FileSource files(d.Dname, d.ZKXname);
  TextSearchState a, b;
  const std::vector<Pos> walk = Walk(memory, "cat", false, a);
  uint64_t plain_steps = 0;
  EXPECT_EQ(walk, PlainWalk(d.dict, "cat", false, &plain_steps));
  EXPECT_EQ(Walk(files, "cat", false, b), walk);
  ASSERT_EQ(walk.size(), kMatches + 1u);
  int shown = 0;
  for (const Pos& p : walk) shown += p.shown;
  EXPECT_EQ(shown, 2);
  // The stepping back covers each of the two lines once, not once a match.
  EXPECT_EQ(a.lines.size(), 2u);
  EXPECT_LE(a.back_steps, line + 20);
  EXPECT_EQ(b.back_steps, a.back_steps);
  EXPECT_GT(plain_steps, 100 * line);
  // Unlimited display places every position through the lines met.
  TextSearchState w;
  EXPECT_EQ(Walk(memory, "cat", true, w), PlainWalk(d.dict, "cat", true));
  EXPECT_LE(w.back_steps, line + 40);
}

// A small dictionary is one page: cut short under the open source, its
// mapped page still reads (old bytes or zeros, no fault), the walk stays
// inside the file as it was, and the check at the end says it changed.
TEST(FindSearch, FilesThatChangeAreErrorsNotFaults) {
  OnDisk d(Euc(kSmall));
  FileSource files(d.Dname, d.ZKXname);
  ASSERT_EQ(files.index_state(), IndexState::kUsable);
  ASSERT_EQ(::truncate(d.Dname.c_str(), 10), 0);
  TextSearchState st;
  for (const Pos& p : Walk(files, "water", false, st)) EXPECT_LT(p.m, files.dbyte()) << p;
  EXPECT_THROW(files.CheckUnchanged(), FindError);
  // The index changed the same way.
  OnDisk e(Euc(kSmall));
  FileSource other(e.Dname, e.ZKXname);
  e.dir.Write("words.zkx", ReadFile(e.ZKXname) + "more");
  EXPECT_THROW(other.CheckUnchanged(), FindError);
}

// A file cut short by more than a page while mapped: the search, run in a
// child, ends with status 2 and one line naming the file, not a signal.
TEST(FindSearch, AFileCutShortWhileMappedEndsTheRunWithStatus2) {
  std::string text;
  for (int k = 0; k < 3000; ++k)
    text += "cat" + std::to_string(k) + "x [ねこ] /(n) cat number " + std::to_string(k) + "/\n";
  OnDisk d(Euc(text));
  const std::string index = ReadFile(d.ZKXname);
  ASSERT_GT(index.size(), 4 * 4096u);
  struct Case {
    const char* what;
    bool dictionary;  // else the index
    off_t size;
  } cases[] = {
      {"dictionary emptied", true, 0},
      {"dictionary cut to a page", true, 4096},
      {"index cut to its stamp", false, 4},
      {"index cut to a page", false, 4096},
  };
  for (const Case& c : cases) {
    // Both files as written, then one of them cut inside the child.
    d.dir.Write("words", Euc(text));
    d.dir.Write("words.zkx", index);
    const std::string cut = c.dictionary ? d.Dname : d.ZKXname;
    const std::string err = d.dir.File("err");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(10);
      ReportCutShortAsFind();  // as zelk-find's start does
      FileSource files(d.Dname, d.ZKXname);
      if (files.index_state() != IndexState::kUsable) ::_exit(11);
      if (::truncate(cut.c_str(), c.size) != 0) ::_exit(12);
      TextSearchState st;
      Walk(files, "cat", false, st);
      ::_exit(13);  // the walk read no page past the new end
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2) << c.what;
    EXPECT_EQ(ReadFile(err), "zelk-find: " + cut + ": file truncated while reading\n") << c.what;
  }
}

// The query index of the ranked search cut short while mapped: the same
// status and the same line as the files of the index-order search.
TEST(FindSearch, AQueryIndexCutShortWhileMappedEndsTheRunAlike) {
  std::string text;
  for (int k = 0; k < 3000; ++k)
    text += "cat" + std::to_string(k) + "x [ねこ] /(n) cat number " + std::to_string(k) + "/\n";
  OnDisk d(Euc(text));
  FileNames names;
  names.Dname = d.Dname;
  names.ZKXname = d.ZKXname;
  const std::string zkq = QueryIndexName(d.Dname);
  {
    QueryIndex query;
    BuildQueryIndexOfImage({reinterpret_cast<const char*>(d.dict.db.data()), d.dict.dbyte + 1},
                           d.Dname, query);
    WriteQueryIndexFile(query, zkq, d.Dname);
  }
  ASSERT_GT(ReadFile(zkq).size(), 4 * 4096u);
  const std::string err = d.dir.File("err");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(10);
    ReportCutShortAsFind();  // as zelk-find's start does
    const std::unique_ptr<QueryFiles> files = OpenQueryFiles(names, false);
    if (files->built) ::_exit(11);
    if (::truncate(zkq.c_str(), 4096) != 0) ::_exit(12);
    for (const char* word : {"cat", "number", "ねこ", "cat2999x"}) {
      QueryRequest request;
      request.text = RequestTextOf(word);
      files->engine->Search(request);
    }
    ::_exit(13);  // the searches read no page past the new end
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(ReadFile(err), "zelk-find: " + zkq + ": file truncated while reading\n");
}

TEST(FindSearch, TheIndexFileIsCheckedByItsStampAndTheEntriesItTouches) {
  OnDisk d(Euc(kSmall));
  const std::string index = ReadFile(d.ZKXname);
  struct Case {
    const char* what;
    std::string bytes;
    IndexState state;
  } cases[] = {
      {"as written", index, IndexState::kUsable},
      {"empty", "", IndexState::kStale},
      // Only an index the viewer would take: one without the words is stale.
      {"stamp only", index.substr(0, 4), IndexState::kStale},
      {"another stamp", std::string("\x01\x00\x00\x00", 4) + index.substr(4), IndexState::kStale},
      {"more entries than bytes", index + std::string(4 * 400, '\x01'), IndexState::kStale},
  };
  for (const Case& c : cases) {
    d.dir.Write("words.zkx", c.bytes);
    FileSource files(d.Dname, d.ZKXname);
    EXPECT_EQ(files.index_state(), c.state) << c.what;
  }
  ::unlink(d.ZKXname.c_str());
  EXPECT_EQ(FileSource(d.Dname, d.ZKXname).index_state(), IndexState::kMissing);

  // Entries pointing anywhere, the stamp kept: stale, and even under a
  // record that vouches for them, none is followed outside.
  std::string hostile = index.substr(0, 4);
  for (uint32_t v : {0u, 1u, 3u, 0xFFFFFFFFu, 200u, 5000u, 2u})
    for (int b = 0; b < 4; ++b) hostile += static_cast<char>(v >> (8 * b));
  d.dir.Write("words.zkx", hostile);
  EXPECT_EQ(FileSource(d.Dname, d.ZKXname).index_state(), IndexState::kStale);
  struct stat dict_st{}, index_st{};
  ASSERT_EQ(::stat(d.Dname.c_str(), &dict_st), 0);
  ASSERT_EQ(::stat(d.ZKXname.c_str(), &index_st), 0);
  struct timespec later{};
  ::clock_gettime(CLOCK_REALTIME, &later);
  later.tv_sec += 10;
  WriteCheckRecord(d.ZKXname, IdentityOf(dict_st), IdentityOf(index_st), later);
  FileSource files(d.Dname, d.ZKXname);
  ASSERT_EQ(files.index_state(), IndexState::kUsable);
  for (bool wild : {false, true}) {
    TextSearchState st;
    for (const Pos& p : Walk(files, "", wild, st)) EXPECT_FALSE(p.shown && p.m == 0) << p;
  }
}

}  // namespace
}  // namespace zelk::test
