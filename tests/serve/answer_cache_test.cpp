// The server's answer cache: its bound on memory under a stream of distinct
// searches, what it keeps and lets go, and answers through it byte for byte
// those written without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_cache.h"
#include "handlers.h"
#include "serve.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

std::string Body(std::size_t size, char fill) { return std::string(size, fill); }

// Offers key twice (the first only makes it known), as two misses would.
void OfferTwice(AnswerCache& cache, const std::string& key, const std::string& body) {
  cache.Offer(key, body);
  cache.Offer(key, body);
}

TEST(AnswerCache, KeepsItsBoundUnderDistinctSearches) {
  const std::size_t bound = 64 * 1024;
  AnswerCache cache(bound);
  std::size_t most = 0;
  // Answers of many sizes, each search new: every one is kept, and the
  // oldest go, so the bytes never pass the bound.
  for (int i = 0; i < 5000; ++i) {
    const std::string key = AnswerKey("word" + std::to_string(i), 50);
    OfferTwice(cache, key, Body(static_cast<std::size_t>(i * 37 % 7000), 'x'));
    ASSERT_LE(cache.bytes(), bound) << "after " << i;
    most = std::max(most, cache.bytes());
    ASSERT_NE(cache.Find(key), nullptr) << "the answer just kept, " << i;
  }
  EXPECT_GT(most, bound / 2);  // it was used, not refused throughout
  EXPECT_EQ(cache.Find(AnswerKey("word0", 50)), nullptr);
}

TEST(AnswerCache, TakesWhatIsAskedAgainAndLetsTheLeastRecentGo) {
  const std::size_t entry = 1000;
  const std::size_t cost = entry + AnswerKey("a", 50).size() + AnswerCache::kEntryCost;
  AnswerCache cache(cost * 10 + 8);  // room for ten ("once" has the longest key)
  // Asked once: not kept. Asked again: kept.
  cache.Offer(AnswerKey("once", 50), Body(entry, 'o'));
  EXPECT_EQ(cache.Find(AnswerKey("once", 50)), nullptr);
  cache.Offer(AnswerKey("once", 50), Body(entry, 'o'));
  ASSERT_NE(cache.Find(AnswerKey("once", 50)), nullptr);
  EXPECT_EQ(*cache.Find(AnswerKey("once", 50)), Body(entry, 'o'));
  // The limit is part of the search.
  EXPECT_EQ(cache.Find(AnswerKey("once", 20)), nullptr);
  // Too large for an eighth of the bound: never kept.
  OfferTwice(cache, AnswerKey("huge", 50), Body(cost * 2, 'h'));
  EXPECT_EQ(cache.Find(AnswerKey("huge", 50)), nullptr);

  // Nine more fill it; "once" used again is the most recent, so the next
  // one in lets "b" (the oldest untouched) go, not "once".
  for (char c = 'b'; c < 'b' + 9; ++c) OfferTwice(cache, AnswerKey(std::string(1, c), 50), Body(entry, c));
  EXPECT_EQ(cache.entries(), 10u);
  ASSERT_NE(cache.Find(AnswerKey("once", 50)), nullptr);
  OfferTwice(cache, AnswerKey("z", 50), Body(entry, 'z'));
  EXPECT_EQ(cache.entries(), 10u);
  EXPECT_NE(cache.Find(AnswerKey("once", 50)), nullptr);
  EXPECT_EQ(cache.Find(AnswerKey("b", 50)), nullptr);
  EXPECT_NE(cache.Find(AnswerKey("c", 50)), nullptr);
}

TEST(AnswerCache, SearchesAskedOnceDoNotPushOutTheOnesAskedOften) {
  const std::size_t entry = 500;
  AnswerCache cache((entry + 64 + AnswerCache::kEntryCost) * 16);
  OfferTwice(cache, AnswerKey("cat", 50), Body(entry, 'c'));
  // A user typing: hundreds of beginnings, each asked once.
  for (int i = 0; i < 300; ++i) cache.Offer(AnswerKey("typed" + std::to_string(i), 50), Body(entry, 't'));
  EXPECT_NE(cache.Find(AnswerKey("cat", 50)), nullptr);
  EXPECT_EQ(cache.entries(), 1u);
}

// Through the handlers: the same searches asked three times over a site
// with a cache and over one without; every body alike, and the last ask
// of each served from the cache.
TEST(AnswerCache, AnswersAreThoseWrittenWithoutIt) {
  TempDir dir;
  std::string text;
  for (const char* line : {"猫 [ねこ] /(n) (1) cat/(n) (2) shamisen/(P)/", "子猫 [こねこ] /(n) kitten/(P)/",
                           "食べる [たべる] /(v1,vt) to eat/(P)/", "水 [みず] /(n) water/(P)/",
                           "行く [いく] /(v5k-s,vi) to go/(P)/", "<b>x</b> [えっくす] /(n) \"quoted\" \\ gloss/"})
    text += Euc(line) + "\n";
  const ServedDictionary dictionary(dir.Write("words", text), true);
  const ServeSite plain = SiteOver(dictionary, nullptr, HostRule{"127.0.0.1", 8423});
  AnswerCache cache(1 << 20);
  ServeSite cached = plain;
  cached.answers = &cache;
  static const char* const kTargets[] = {
      "/api/search?q=cat",         "/api/search?q=cat&limit=1", "/api/search?q=neko",
      "/api/search?q=%E3%81%9F%E3%81%B9%E3%81%9F",  // たべた: a chain
      "/api/search?q=go&limit=5",  "/api/search?q=x",           "/api/search?q=nothing-at-all",
      "/api/search?q=%F0%9F%98%80",  // an emoji: no EUC-JP form
  };
  for (int round = 0; round < 3; ++round) {
    for (const char* target : kTargets) {
      SCOPED_TRACE(std::string(target) + " round " + std::to_string(round));
      const WebRequest get{"GET", target, "HTTP/1.1", true, "127.0.0.1:8423", {}};
      const WebResponse want = Respond(plain, get);
      const WebResponse got = Respond(cached, get);
      ASSERT_EQ(got.status, 200);
      EXPECT_EQ(got.Body(), want.Body());
      EXPECT_EQ(got.content_type, want.content_type);
      const bool hit = got.Header("Server-Timing").find("cache;desc=hit") != std::string::npos;
      EXPECT_EQ(hit, round == 2);
    }
  }
  EXPECT_EQ(cache.entries(), std::size(kTargets));
}

}  // namespace
}  // namespace zelk::test
