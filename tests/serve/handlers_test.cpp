// zelk-serve's handlers in process, over the query engine on a small
// dictionary: the search answer (fields, order, chain, romaji), every
// refusal and limit, the headers, and hostile dictionary text kept as text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "handlers.h"
#include "lookup/conjugate.h"
#include "lookup/deinflect.h"
#include "page_assets.h"
#include "serve.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

using Json = nlohmann::json;

// Lines of EDICT as they stand, and two of markup.
const char* const kLines[] = {
    "　？？？ /EDICT, EDICT_SUB(P), EDICT2 Japanese-English Electronic Dictionary Files/",
    "猫 [ねこ] /(n) (1) cat (esp. the domestic cat, Felis catus)/(n) (2) shamisen/(P)/",
    "子猫 [こねこ] /(n) (1) kitten/(n) (2) small cat/(P)/",
    "カタログ /(n,vs) (uk) catalog/catalogue/(P)/",
    "食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on (e.g. a salary)/to live off/(P)/",
    "喰べる [たべる] /(iK) (v1,vt) (1) to eat/(v1,vt) (2) to live on (e.g. a salary)/",
    "書く [かく] /(v5k,vt) (1) to write/to compose/(v5k,vt) (2) to draw/(P)/",
    "行く [いく] /(v5k-s,vi) (1) to go/(v5k-s,vi) (2) to proceed/(aux-v) (3) to continue/(P)/",
    "勉強 [べんきょう] /(n,vs) (1) study/(n,vs) (2) diligence/(P)/",
    "水 [みず] /(n) (1) water (esp. cool, fresh water)/(n) (2) fluid (esp. in an animal tissue)/(P)/",
    "<img src=x onerror=alert(1)> [はっく] /(n) hostile <script>alert(2)<\\script> gloss/",
};

// Serves two roles: the kanji data beside the word list in HandlersTest, and the dictionary itself
// in KanjidicServed. The tests repeat its numbers literally: for 食, B184, G2, S9, F328 and J4 come
// back as radical 184, grade 2, 9 strokes, frequency 328 and jlpt 4. Changing a field here means
// changing those expectations too.
const char kKanjidic[] =
    "# KANJIDIC JIS X 0208 Kanji Information File/\n"
    "猫 472D U732b B94 G8 S11 XJ15F25 F1702 J2 N2893 Ymao1 Wmyo ビョウ ねこ {cat}\n"
    "食 3F29 U98df B184 G2 S9 F328 J4 N5154 ショク ジキ く.う く.らう た.べる は.む T1 ぐい {eat} {food}\n";

// Holds one dictionary and one kanji table for the whole suite, so the files are written and
// loaded once. The tests build a new site over them per request and must leave the shared objects
// unchanged, or their results would depend on the order they run in.
class HandlersTest : public ::testing::Test {
 protected:
  // The folder has to exist first, because both the dictionary and the kanji table are loaded from
  // files written into it.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::string text;
    for (const char* line : kLines) text += Euc(line) + "\n";
    dictionary_ = new ServedDictionary(dir_->Write("words", text), true);
    kanjidic_ = new Kanjidic;
    std::string error;
    // The message is streamed after Load has returned, so it shows the text Load put in error.
    ASSERT_TRUE(kanjidic_->Load(dir_->Write("kanjidic", Euc(kKanjidic)), error)) << error;
  }
  // Deletes in the reverse order of creation: the folder goes last, so its files outlive the
  // objects loaded from them.
  static void TearDownTestSuite() {
    delete kanjidic_;
    delete dictionary_;
    delete dir_;
  }

  // With kanji false the site gets a null kanji table, the state in which /api/kanji answers 404
  // and a search reports "kanji" as false. The host and port here must agree with the ones Get()
  // sends, otherwise requests end in 403.
  ServeSite Site(bool kanji = true) const {
    return SiteOver(*dictionary_, kanji ? kanjidic_ : nullptr, HostRule{"127.0.0.1", 8423});
  }
  // The target goes into the request as it stands, so callers percent-encode anything outside
  // ASCII themselves. The flag before the host says that a Host header is present.
  static WebRequest Get(const std::string& target) {
    return WebRequest{"GET", target, "HTTP/1.1", true, "127.0.0.1:8423", {}};
  }
  // Used for the forms and kanji targets as well as for searches. EXPECT is needed because ASSERT
  // cannot be used in a function that returns a value; a wrong status is recorded and the body is
  // parsed anyway, which works for refusals since they are JSON too. Keep the result in a named
  // value before taking references into it, as a reference into the temporary would dangle.
  Json Search(const std::string& target) const {
    const WebResponse r = Respond(Site(), Get(target));
    EXPECT_EQ(r.status, 200) << target << ": " << r.body;
    return Json::parse(r.body);
  }
  // Keeps the order of the answer, which is what the ordering test compares.
  static std::vector<std::string> Headwords(const Json& answer) {
    std::vector<std::string> out;
    for (const Json& e : answer["entries"]) out.push_back(e["headword"]);
    return out;
  }

  // Static because SetUpTestSuite and TearDownTestSuite are static and run outside any single test
  // object.
  static TempDir* dir_;
  static ServedDictionary* dictionary_;
  static Kanjidic* kanjidic_;
};

// Null until SetUpTestSuite fills them; deleting a pointer that is still null does nothing, so
// teardown copes with a setup that stopped halfway.
TempDir* HandlersTest::dir_ = nullptr;
ServedDictionary* HandlersTest::dictionary_ = nullptr;
Kanjidic* HandlersTest::kanjidic_ = nullptr;

TEST_F(HandlersTest, SearchAnswerHasTheEntrysFields) {
  const Json a = Search("/api/search?q=cat");
  EXPECT_EQ(a["query"], "cat");
  EXPECT_EQ(a["kanji"], true);
  ASSERT_GE(a["entries"].size(), 2u);
  const Json& neko = a["entries"][0];
  EXPECT_EQ(neko["headword"], "猫");
  EXPECT_EQ(neko["reading"], "ねこ");
  EXPECT_EQ(neko["common"], true);
  ASSERT_EQ(neko["senses"].size(), 2u);
  // A braced list becomes a JSON array even with one string in it, so glosses and tags must come
  // as lists. The sense number "(1)" and the tag "(n)" are gone from the gloss, while the remark
  // in parentheses stays.
  EXPECT_EQ(neko["senses"][0]["glosses"], Json({"cat (esp. the domestic cat, Felis catus)"}));
  EXPECT_EQ(neko["senses"][0]["tags"], Json({"n"}));
  // Senses carry bare codes; what a code means is given once, in a table at the top of the answer
  // keyed by the code.
  EXPECT_EQ(a["tags"]["n"], Json::parse(R"({"meaning":"noun","words":"noun","kind":"pos"})"));
  EXPECT_EQ(neko["senses"][1]["glosses"], Json({"shamisen"}));
  // Where it matched: the first gloss, its first three characters.
  EXPECT_EQ(neko["match"]["part"], "gloss");
  // Sense and gloss count from 0, so sense 0 is the one the line numbers (1).
  EXPECT_EQ(neko["match"]["sense"], 0);
  EXPECT_EQ(neko["match"]["gloss"], 0);
  EXPECT_EQ(neko["match"]["start"], 0);
  EXPECT_EQ(neko["match"]["length"], 3);
  EXPECT_EQ(neko["match"]["romaji"], false);
  // The key has to be present with a null value: indexing a const Json with a key it lacks is not
  // allowed, so leaving "chain" out would break this line rather than satisfy it.
  EXPECT_TRUE(neko["chain"].is_null());
}

TEST_F(HandlersTest, SensesSayTheirPartOfSpeechInWords) {
  const Json a = Search("/api/search?q=go");
  ASSERT_FALSE(a["entries"].empty());
  const Json& iku = a["entries"][0];
  ASSERT_EQ(iku["headword"], "行く");
  std::vector<std::string> pos;
  for (const Json& s : iku["senses"]) pos.push_back(s["pos"]);
  // One string per sense, made of the words for its tags: v5k-s and vi give "Godan verb,
  // intransitive". The third sense is tagged aux-v alone and takes nothing over from the senses
  // before it.
  EXPECT_EQ(pos, (std::vector<std::string>{"Godan verb, intransitive", "Godan verb, intransitive",
                                           "Auxiliary verb"}));
  EXPECT_EQ(iku["senses"][0]["tags"], Json({"v5k-s", "vi"}));
  // The code's meaning in full, for the page to show on hover.
  EXPECT_EQ(a["tags"]["v5k-s"]["meaning"], "godan verb, iku/yuku special class");
  EXPECT_EQ(a["tags"]["v5k-s"]["words"], "godan verb");
  EXPECT_EQ(a["tags"]["vi"]["kind"], "pos");
}

TEST_F(HandlersTest, EntriesComeInTheEnginesOrder) {
  static const struct {
    const char* target;
    // Further headwords after these are allowed, so a new line in kLines breaks a case only if it
    // ranks among the first.
    std::vector<std::string> first;  // the first headwords, in order
  } kCases[] = {
      {"/api/search?q=cat", {"猫", "子猫"}},
      {"/api/search?q=water", {"水"}},
      {"/api/search?q=%E3%81%9F%E3%81%B9%E3%82%8B", {"食べる", "喰べる"}},  // たべる: the common one first
      {"/api/search?q=%E7%8C%AB", {"猫"}},                              // 猫
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.target);
    const std::vector<std::string> got = Headwords(Search(c.target));
    // Must stop the test when there are too few results, because begin() + size below would
    // otherwise run past the end.
    ASSERT_GE(got.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + c.first.size()), c.first);
  }
}

TEST_F(HandlersTest, InflectedWordsShowTheirChain) {
  const Json a = Search("/api/search?q=%E3%81%9F%E3%81%B9%E3%81%9F");  // たべた
  ASSERT_FALSE(a["entries"].empty());
  const Json& e = a["entries"][0];
  EXPECT_EQ(e["headword"], "食べる");
  EXPECT_EQ(e["match"]["tier"], "deinflected");
  // The raw string needs its own delimiter j: the JSON holds (past)" and that pair of characters
  // would end a plain raw string early.
  EXPECT_EQ(e["chain"], Json::parse(R"j({"word":"たべた","rules":["past"],"text":"past","form":"たべる",
      "steps":[{"form":"たべる","label":"past"}],"line":"たべた ← たべる (past)"})j"));
  // A chain of several steps: each step's form, the te-form kept.
  const Json b = Search("/api/search?q=%E6%9B%B8%E3%81%84%E3%81%A6%E3%81%97%E3%81%BE%E3%81%A3%E3%81%9F");  // 書いてしまった
  ASSERT_FALSE(b["entries"].empty());
  const Json& chain = b["entries"][0]["chain"];
  ASSERT_TRUE(chain.is_object());
  // Reads from the searched word back to the dictionary form, each label naming the form that was
  // undone. The searched word is not a step itself, so four forms make three steps and steps[1] is
  // 書いて.
  EXPECT_EQ(chain["line"], "書いてしまった ← 書いてしまう (past) ← 書いて (completely) ← 書く (te-form)");
  ASSERT_EQ(chain["steps"].size(), 3u);
  EXPECT_EQ(chain["steps"][1]["form"], "書いて");
  // A step's label may hold the kana of する: in UTF-8 like every other
  // text of the answer.
  const Json c = Search("/api/search?q=%E5%8B%89%E5%BC%B7%E3%81%97%E3%81%9F");  // 勉強した
  ASSERT_FALSE(c["entries"].empty());
  const Json& suru = c["entries"][0]["chain"];
  ASSERT_TRUE(suru.is_object());
  // The dictionary lists the noun 勉強 with the tag vs, so the chain must go one step beyond the
  // verb, and that last step takes する off.
  EXPECT_EQ(suru["steps"].back()["label"], "verb with する");
}

// /api/forms: the core's table of forms, the reading's beside each form.
TEST_F(HandlersTest, FormsOfAVerbWithItsReadings) {
  const Json a = Search("/api/forms?q=%E6%9B%B8%E3%81%8F");  // 書く
  EXPECT_EQ(a["word"], "書く");
  // This order fixes the cell indexes used below: 0 is plain and 3 is polite negative.
  EXPECT_EQ(a["columns"], Json({"plain", "negative", "polite", "polite negative"}));
  ASSERT_EQ(a["forms"].size(), 1u);
  const Json& kaku = a["forms"][0];
  EXPECT_EQ(kaku["headword"], "書く");
  EXPECT_EQ(kaku["reading"], "かく");
  EXPECT_EQ(kaku["kind"], "v5k");
  // Points into a, which lives to the end of the test. The row is found by name, so its place in
  // the table does not matter here.
  const Json* past = nullptr;
  for (const Json& row : kaku["rows"])
    if (row["name"] == "past") past = &row;
  ASSERT_NE(past, nullptr);
  EXPECT_EQ((*past)["cells"][0], Json::parse(R"({"form":"書いた","reading":"かいた"})"));
  EXPECT_EQ((*past)["cells"][3]["form"], "書きませんでした");
  // Taken by position, unlike the past row above, so a row inserted before the te-form breaks this
  // check.
  const Json& te = kaku["rows"][2];
  EXPECT_EQ(te["name"], "te-form");
  // A combination without a form is a null cell, which keeps the later cells of a row under their
  // columns.
  EXPECT_TRUE(te["cells"][3].is_null());
  // An inflected word gives its dictionary form's; a reading picks the word.
  EXPECT_EQ(Search("/api/forms?q=%E6%9B%B8%E3%81%84%E3%81%9F")["forms"][0]["headword"], "書く");
  EXPECT_EQ(Search("/api/forms?q=%E6%9B%B8%E3%81%8F&r=%E3%81%8B%E3%81%8F")["forms"].size(), 1u);
  // The reading given is ふ, which 書く does not have: the answer is an empty list with status 200,
  // not a refusal.
  EXPECT_TRUE(Search("/api/forms?q=%E6%9B%B8%E3%81%8F&r=%E3%81%B5")["forms"].empty());
  // A noun has none; no word is refused; a character EUC-JP lacks finds nothing.
  EXPECT_TRUE(Search("/api/forms?q=%E7%8C%AB")["forms"].empty());
  EXPECT_TRUE(Search("/api/forms?q=%F0%9F%98%80")["forms"].empty());
  for (const char* bad : {"/api/forms", "/api/forms?q="}) {
    const WebResponse r = Respond(Site(), Get(bad));
    EXPECT_EQ(r.status, 400) << bad;
    // The parsed value is not const here, so a missing "error" key reads as null and fails the
    // check in the ordinary way.
    EXPECT_NE(Json::parse(r.body)["error"], nullptr) << bad;
  }
}

TEST_F(HandlersTest, RomajiGivesTheKana) {
  const Json a = Search("/api/search?q=taberu");
  EXPECT_EQ(a["kana"], "たべる");
  ASSERT_FALSE(a["entries"].empty());
  EXPECT_EQ(a["entries"][0]["headword"], "食べる");
  // The flag marks a match reached by way of the kana, here たべる made from "taberu"; the search for
  // "cat" has it false.
  EXPECT_EQ(a["entries"][0]["match"]["romaji"], true);
  const Json b = Search("/api/search?q=tabeta");
  ASSERT_FALSE(b["entries"].empty());
  // Romaji is turned into kana before the inflection is undone, so the chain starts from たべた and
  // not from the letters typed.
  EXPECT_EQ(b["entries"][0]["chain"]["word"], "たべた");
}

TEST_F(HandlersTest, LimitCutsTheEntriesNotTheTotal) {
  const Json all = Search("/api/search?q=cat");
  const Json one = Search("/api/search?q=cat&limit=1");
  ASSERT_EQ(one["entries"].size(), 1u);
  EXPECT_EQ(one["total"], all["total"]);
  // Without more than one match in total, the limit of 1 would cut nothing and the equality above
  // would prove little.
  EXPECT_GT(one["total"].get<int>(), 1);
}

TEST_F(HandlersTest, HostileLinesStayText) {
  const WebResponse r = Respond(Site(), Get("/api/search?q=hostile"));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "application/json; charset=utf-8");
  EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
  const Json a = Json::parse(r.body);
  ASSERT_EQ(a["entries"].size(), 1u);
  // A headword ends at the first space, so only "<img" is left of it. The closing tag in the data
  // has a backslash because a slash would end the gloss; the backslash must survive the escaping
  // in JSON and come back as one character.
  EXPECT_EQ(a["entries"][0]["headword"], "<img");
  EXPECT_EQ(a["entries"][0]["reading"], "はっく");
  EXPECT_EQ(a["entries"][0]["senses"][0]["glosses"][0], "hostile <script>alert(2)<\\script> gloss");
  // The page puts text in with textContent only: no way of making markup.
  for (const char* path : {"/", "/zelk.js"}) {
    // Searches the plain text of each asset, so even a mention of one of these names in a comment
    // of the page or script fails the test.
    const PageAsset* asset = FindPageAsset(path);
    ASSERT_NE(asset, nullptr);
    for (const char* sink : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval("})
      EXPECT_EQ(asset->body.find(sink), std::string_view::npos) << path << " uses " << sink;
  }
}

TEST_F(HandlersTest, RefusalsAndLimits) {
  // The length limit counts characters, not bytes: 256 letters pass and so do 256 kanji, though
  // those are 768 bytes of UTF-8 and 2304 characters once percent-encoded. One character more is
  // refused in both cases.
  const std::string q256(256, 'a');
  std::string neko256, neko257;
  for (int i = 0; i < 256; ++i) neko256 += "%E7%8C%AB";
  neko257 = neko256 + "%E7%8C%AB";
  // The rows also pin the edges of limit: 1000 is accepted, while 0, -1 and 1001 give 400. A host
  // or port that does not fit gives 403 even when the target is a good one, and paths with dots
  // give 404 whether encoded or not.
  static const struct Case {
    std::string method, target, host, version;
    int status;
  } kCases[] = {
      {"GET", "/", "127.0.0.1:8423", "HTTP/1.1", 200},
      {"HEAD", "/", "127.0.0.1:8423", "HTTP/1.1", 200},
      {"GET", "/zelk.js", "localhost:8423", "HTTP/1.1", 200},
      {"GET", "/zelk.css", "localhost", "HTTP/1.1", 200},
      {"GET", "/favicon.svg", "localhost", "HTTP/1.1", 200},
      {"GET", "/favicon.ico", "localhost", "HTTP/1.1", 404},
      {"POST", "/", "127.0.0.1:8423", "HTTP/1.1", 405},
      {"PUT", "/api/search?q=cat", "127.0.0.1:8423", "HTTP/1.1", 405},
      {"DELETE", "/", "127.0.0.1:8423", "HTTP/1.1", 405},
      {"OPTIONS", "/", "127.0.0.1:8423", "HTTP/1.1", 405},
      {"TRACE", "/", "127.0.0.1:8423", "HTTP/1.1", 405},
      {"BREW", "/", "127.0.0.1:8423", "HTTP/1.1", 405},
      {"GET", "/", "attacker.example:8423", "HTTP/1.1", 403},
      {"GET", "/api/search?q=cat", "attacker.example", "HTTP/1.1", 403},
      {"GET", "/", "127.0.0.1:9999", "HTTP/1.1", 403},
      {"GET", "/../etc/passwd", "127.0.0.1:8423", "HTTP/1.1", 404},
      {"GET", "/%2e%2e/%2e%2e/etc/passwd", "127.0.0.1:8423", "HTTP/1.1", 404},
      {"GET", "/%2E%2E%2Fzelk.js", "127.0.0.1:8423", "HTTP/1.1", 404},
      {"GET", "/zelk.js/../zelk.js", "127.0.0.1:8423", "HTTP/1.1", 404},
      {"GET", "//zelk.js", "127.0.0.1:8423", "HTTP/1.1", 404},
      {"GET", "/index.html", "127.0.0.1:8423", "HTTP/1.1", 404},
      {"GET", "/api/search/", "127.0.0.1:8423", "HTTP/1.1", 404},
      {"GET", "http://127.0.0.1:8423/", "127.0.0.1:8423", "HTTP/1.1", 404},
      {"GET", "/api/search", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=" + q256, "127.0.0.1:8423", "HTTP/1.1", 200},
      {"GET", "/api/search?q=" + q256 + "a", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=" + neko256, "127.0.0.1:8423", "HTTP/1.1", 200},
      {"GET", "/api/search?q=" + neko257, "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=cat&limit=0", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=cat&limit=1001", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=cat&limit=-1", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=cat&limit=1000", "127.0.0.1:8423", "HTTP/1.1", 200},
      {"GET", "/api/search?q=%FF", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=%C3", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=%zz", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=%", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/search?q=\xE7\x8C", "127.0.0.1:8423", "HTTP/1.1", 400},  // raw, cut short
      {"GET", "/api/kanji?c=%E7%8C%AB", "127.0.0.1:8423", "HTTP/1.1", 200},
      {"GET", "/api/kanji", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/api/kanji?c=%FF", "127.0.0.1:8423", "HTTP/1.1", 400},
      {"GET", "/", "", "HTTP/1.0", 200},  // no Host: HTTP/1.0 may omit it (see below)
  };
  for (const Case& c : kCases) {
    // Cut to 60 characters because the longest targets run to more than 2,300.
    SCOPED_TRACE(c.method + " " + c.target.substr(0, 60) + " Host: " + c.host);
    // An empty host in the table stands for a request with no Host header at all, so the flag is
    // derived from it.
    WebRequest req{c.method, c.target, c.version, !c.host.empty(), c.host, {}};
    const WebResponse r = Respond(Site(), req);
    EXPECT_EQ(r.status, c.status) << r.body;
    // Every answer carries the policy and nosniff; refusals say why, in JSON.
    EXPECT_NE(r.Header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
    if (c.status >= 400) {
      EXPECT_EQ(r.content_type, "application/json; charset=utf-8");
      const Json body = Json::parse(r.body);
      EXPECT_TRUE(body["error"].is_string() && !body["error"].get<std::string>().empty());
    }
    // HTTP requires a 405 answer to name the methods that are allowed.
    if (c.status == 405) {
      EXPECT_EQ(r.Header("Allow"), "GET, HEAD");
    }
  }
  // The same request passes as HTTP/1.0 in the table; from HTTP/1.1 on the Host header is
  // mandatory, so here it is refused.
  WebRequest no_host{"GET", "/", "HTTP/1.1", false, "", {}};
  EXPECT_EQ(Respond(Site(), no_host).status, 400);
}

TEST_F(HandlersTest, CachingHeaders) {
  const WebResponse api = Respond(Site(), Get("/api/search?q=cat"));
  // Answers of the API may not be stored at all. The page's no-cache below is weaker: a browser
  // may keep its copy but has to ask again with the ETag before using it.
  EXPECT_EQ(api.Header("Cache-Control"), "no-store");
  EXPECT_NE(api.Header("Server-Timing").find("search;dur="), std::string::npos);
  const WebResponse kanji = Respond(Site(), Get("/api/kanji?c=%E7%8C%AB"));
  EXPECT_EQ(kanji.Header("Cache-Control"), "no-store");
  const WebResponse page = Respond(Site(), Get("/"));
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_EQ(page.Header("Cache-Control"), "no-cache");
  const std::string etag = page.Header("ETag");
  ASSERT_FALSE(etag.empty());
  WebRequest again = Get("/");
  again.if_none_match = etag;
  const WebResponse same = Respond(Site(), again);
  // Sending the page's own ETag back has to give 304 with no body, which tells the browser that
  // its copy still holds.
  EXPECT_EQ(same.status, 304);
  EXPECT_TRUE(same.body.empty());
  // The policy lets the page load only this server's script and style.
  const std::string policy = page.Header("Content-Security-Policy");
  // Each directive is looked for on its own, so their order in the header is free.
  for (const char* part : {"script-src 'self'", "style-src 'self'", "connect-src 'self'", "frame-ancestors 'none'"})
    EXPECT_NE(policy.find(part), std::string::npos) << part;
  // One search covers both 'unsafe-inline' and 'unsafe-eval', wherever in the policy they might
  // stand.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos);
}

TEST_F(HandlersTest, KanjiAnswer) {
  const Json a = Search("/api/kanji?c=%E9%A3%9F%E3%81%B9%E3%82%8B%E7%8C%AB%E7%8C%AB");  // 食べる猫猫
  EXPECT_EQ(a["word"], "食べる猫猫");
  // Five characters give two kanji: kana are passed over, and the repeated 猫 is listed once, in
  // the order of first appearance.
  ASSERT_EQ(a["kanji"].size(), 2u);
  const Json& taberu = a["kanji"][0];
  EXPECT_EQ(taberu["kanji"], "食");
  EXPECT_EQ(taberu["meanings"], Json({"eat", "food"}));
  EXPECT_EQ(taberu["on"], Json({"ショク", "ジキ"}));
  EXPECT_EQ(taberu["kun"], Json({"く.う", "く.らう", "た.べる", "は.む"}));
  EXPECT_EQ(taberu["nanori"], Json({"ぐい"}));
  EXPECT_EQ(taberu["strokes"], 9);
  EXPECT_EQ(taberu["grade"], 2);
  EXPECT_EQ(taberu["jlpt"], 4);
  EXPECT_EQ(taberu["frequency"], 328);
  EXPECT_EQ(taberu["radical"], Json::parse(R"({"number":184,"radical":"食"})"));
  // Written U98df in the file; the answer has it in the usual notation with a plus sign and
  // capital digits.
  EXPECT_EQ(taberu["unicode"], "U+98DF");
  EXPECT_EQ(a["kanji"][1]["kanji"], "猫");
  // A word without kanji is a normal answer with an empty list, distinct from the 404 below, which
  // means there is no kanji data to ask.
  EXPECT_TRUE(Search("/api/kanji?c=cat")["kanji"].empty());
  // Without KANJIDIC: 404, and the search says there is none.
  EXPECT_EQ(Respond(Site(false), Get("/api/kanji?c=%E7%8C%AB")).status, 404);
  EXPECT_EQ(Json::parse(Respond(Site(false), Get("/api/search?q=cat")).body)["kanji"], false);
}

TEST_F(HandlersTest, AWordTheDictionaryCannotHoldFindsNothing) {
  const Json a = Search("/api/search?q=%F0%9F%98%80");  // 😀, no EUC-JP form
  EXPECT_TRUE(a["entries"].empty());
  EXPECT_EQ(a["total"], 0);
  // Valid UTF-8 that the dictionary's encoding lacks is answered with a note and no entries; bytes
  // that are not UTF-8, such as %FF, are refused with 400.
  EXPECT_TRUE(a["note"].is_string());
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// Each keystroke of a word asks for its beginning: short romaji that turns
// into kana, is deinflected, and finds only prefix matches, which makes
// the engine search twice (a fault here shows in the sanitizer build).
TEST_F(HandlersTest, EveryBeginningOfAWordIsAnswered) {
  for (const char* word : {"taberu", "tabeta", "ikimasu", "neko", "kawaii"}) {
    const std::string w = word;
    // Starts at 1 because an empty search is refused. The words are ASCII, so cutting after n
    // bytes never splits a character and nothing needs percent-encoding: "neko" asks for n, ne,
    // nek and neko.
    for (std::size_t n = 1; n <= w.size(); ++n) {
      SCOPED_TRACE(w.substr(0, n));
      const WebResponse r = Respond(Site(), Get("/api/search?q=" + w.substr(0, n)));
      EXPECT_EQ(r.status, 200);
      // The parser throws on malformed text. Whether anything was found is left open, since a
      // beginning such as "t" need not match.
      EXPECT_NO_THROW(Json::parse(r.body));
    }
  }
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// KANJIDIC served as the dictionary: the entries are kanji, with their fields.
TEST(KanjidicServed, EntriesAreKanji) {
  TempDir dir;
  const std::string path = dir.Write("kanjidic", Euc(kKanjidic));
  const ServedDictionary served(path, true);
  ASSERT_TRUE(served.is_kanjidic());
  // No kanji table is passed, so the strokes and readings checked below have to come from the
  // served dictionary itself.
  const ServeSite site = SiteOver(served, nullptr, HostRule{"127.0.0.1", 8423});
  const WebResponse r =
      Respond(site, WebRequest{"GET", "/api/search?q=cat", "HTTP/1.1", true, "127.0.0.1", {}});
  ASSERT_EQ(r.status, 200) << r.body;
  const Json a = Json::parse(r.body);
  ASSERT_FALSE(a["entries"].empty());
  const Json& e = a["entries"][0];
  EXPECT_EQ(e["headword"], "猫");
  EXPECT_EQ(e["reading"], "ねこ");
  EXPECT_EQ(e["common"], true);
  EXPECT_EQ(e["senses"][0]["glosses"], Json({"cat"}));
  EXPECT_EQ(e["kanji"]["strokes"], 11);
  EXPECT_EQ(e["kanji"]["on"], Json({"ビョウ"}));
}

// "inflects" says whether the entry has forms to show: a verb or adjective
// class in any tag of any sense, as the core reads the classes of a line
// (a tag in a later sense only, more tags in one group than a gloss keeps).
TEST(ServedEntries, InflectsFollowsTheClassesOfEveryTag) {
  // The last two rows are a pair: both have nine tags in one group and differ in the ninth, v5r
  // against fem, so only a reader that gets as far as the ninth tag tells them apart.
  static const struct {
    const char* line;
    const char* q;
    bool inflects;
  } kCases[] = {
      {"勉強 [べんきょう] /(n) (1) study/(vs) (2) diligence/(P)/", "study", true},
      {"赤い [あかい] /(adj-i) red/(P)/", "red", true},
      {"静か [しずか] /(adj-na) quiet/(P)/", "quiet", true},
      {"机 [つくえ] /(n) desk/(P)/", "desk", false},
      {"本 [ほん] /(n) (1) book/(ctr) (2) counter for long things/(P)/", "book", false},
      {"走る [はしる] /(n,adj-no,uk,abbr,arch,col,hon,male,v5r) to run/", "run", true},
      {"灯 [ひ] /(n,adj-no,uk,abbr,arch,col,hon,male,fem) a lamp/", "lamp", false},
  };
  TempDir dir;
  std::string text;
  for (const auto& c : kCases) text += Euc(c.line) + "\n";
  const ServedDictionary served(dir.Write("words", text), true);
  const ServeSite site = SiteOver(served, nullptr, HostRule{"127.0.0.1", 8423});
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::string euc = Euc(c.line);
    // Checks the expectation against the core first, so that a wrong row in the table is not
    // mistaken for a wrong answer from the server.
    EXPECT_EQ(!ConjugableKinds(LineClasses(euc)).empty(), c.inflects) << "the table disagrees with the core";
    const WebResponse r = Respond(
        site, WebRequest{"GET", std::string("/api/search?q=") + c.q, "HTTP/1.1", true, "127.0.0.1", {}});
    ASSERT_EQ(r.status, 200) << r.body;
    const Json a = Json::parse(r.body);
    // The text up to the first space, as in 勉強 from "勉強 [べんきょう] ...".
    const std::string headword = std::string(c.line).substr(0, std::string(c.line).find(' '));
    bool seen = false;
    for (const Json& e : a["entries"]) {
      // A search may bring up other entries of the table as well; those are skipped, and their own
      // flags are checked in their own rows.
      if (e["headword"] != headword) continue;
      seen = true;
      EXPECT_EQ(e["inflects"], c.inflects);
    }
    // Without this, a search that missed the entry would pass, because the loop would have
    // compared nothing.
    EXPECT_TRUE(seen) << "no entry " << headword << " for " << c.q;
  }
}

}  // namespace
}  // namespace zelk::test
