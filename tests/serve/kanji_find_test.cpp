// zelk-serve's kanji finders in process: components and strokes, the
// handwriting recogniser with and without a model, and the kanji answer's
// labels, components and words; every refusal answers, none crashes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "handlers.h"
#include "query/handwriting.h"
#include "query/kanji_components.h"
#include "query/kanji_words.h"
#include "serve.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

using Json = nlohmann::json;

// Most checks here send a GET through Respond and compare the JSON that comes back. SetUpTestSuite
// loads the data once, Site joins it into a ServeSite with the KANJIDIC or the model left out on
// demand, and Answer checks status and content type before a test looks at the body. The expected
// values follow from the few lines below: three entries are written with 猫 and none with 喰, so a
// changed line can change the word lists, totals and labels that the tests compare.
const char* const kLines[] = {
    "猫 [ねこ] /(n) (1) cat (esp. the domestic cat, Felis catus)/(n) (2) shamisen/(P)/",
    "猫舌 [ねこじた] /(n) aversion to very hot food/",
    "子猫 [こねこ] /(n) (1) kitten/(n) (2) small cat/(P)/",
    "海 [うみ] /(n) sea/(P)/",
};

// Real lines of KANJIDIC, cut.
const char kKanjidic[] =
    "# KANJIDIC JIS X 0208 Kanji Information File/\n"
    "猫 472D U732b B94 G8 S11 XJ15F25 F1702 J2 N2893 Ymao1 Wmyo ビョウ ねこ {cat}\n"
    "狎 4F62 U724e B94 S8 オウ コウ な.れる {get used to}\n"
    "海 3324 U6d77 B85 G2 S9 F200 J3 カイ うみ T1 あ あま {sea} {ocean}\n"
    "田 4544 U7530 B102 G1 S5 F90 J4 デン た T1 だ {rice field}\n"
    "喰 3674 U55b0 B30 G9 S12 く.う く.らう T1 じき {eat} {drink}\n";

// gtest makes a new fixture object for each test, so the loaded data sits in static members and is
// read once for the whole suite. The tests share it and must not change it.
class KanjiFindTest : public ::testing::Test {
 protected:
  // The order matters: the components are read against the loaded KANJIDIC, and the words are
  // taken from the dictionary's image. A failed ASSERT_TRUE returns at once and leaves the later
  // pointers null, which the deletes in TearDownTestSuite accept.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::string text;
    // The literals are UTF-8 in the source, while the dictionary file is EUC-JP, so each line is
    // converted before it is written.
    for (const char* line : kLines) text += Euc(line) + "\n";
    // With true the dictionary is read whole and its index built in memory, so no index file has
    // to be written first.
    dictionary_ = new ServedDictionary(dir_->Write("words", text), true);
    kanjidic_ = new Kanjidic;
    std::string error;
    ASSERT_TRUE(kanjidic_->Load(dir_->Write("kanjidic", Euc(kKanjidic)), error)) << error;
    components_ = new KanjiComponents;
    ASSERT_TRUE(components_->Read(KanjiComponentsText(), *kanjidic_, error)) << error;
    words_ = new KanjiWords(dictionary_->image());
    model_ = new HandwritingRecognizer;
    ASSERT_TRUE(model_->Open(kPackagedHandwritingModel, error)) << error << " (package tegaki-zinnia-japanese)";
  }
  // Runs in the reverse order of SetUpTestSuite, so that nothing outlives what it was built from;
  // the directory holding the files goes last.
  static void TearDownTestSuite() {
    delete model_;
    delete words_;
    delete components_;
    delete kanjidic_;
    delete dictionary_;
    delete dir_;
  }

  // Without the KANJIDIC the components and words are left out too. Without the model a note takes
  // its place, and the handwriting answers repeat that note.
  static ServeSite Site(bool with_kanjidic = true, bool with_model = true) {
    KanjiFinding f;
    if (with_kanjidic) f.components = components_, f.words = words_;
    if (with_model) f.handwriting = model_;
    else f.handwriting_note = "no handwriting model (none.model: No such file or directory)";
    return SiteOver(*dictionary_, with_kanjidic ? kanjidic_ : nullptr, HostRule{"127.0.0.1", 8423}, f);
  }
  // The Host sent here has to agree with the HostRule in Site, address and port alike. The default
  // site is a temporary that lives until the call ends, long enough because the response is
  // returned by value.
  static WebResponse Get(const std::string& target, const ServeSite& site = Site()) {
    return Respond(site, WebRequest{"GET", target, "HTTP/1.1", true, "127.0.0.1:8423", {}});
  }
  // EXPECT is used because ASSERT cannot appear in a function that returns a value. After a wrong
  // status the body is still parsed, and a body that is not JSON throws, which fails the test.
  static Json Answer(const std::string& target, int status = 200, const ServeSite& site = Site()) {
    const WebResponse r = Get(target, site);
    EXPECT_EQ(r.status, status) << target << ": " << r.body;
    EXPECT_EQ(r.content_type, "application/json; charset=utf-8") << target;
    return Json::parse(r.body);
  }
  // Keeps the order of the answer, so comparing the result with a list checks the ranking as well
  // as the members.
  static std::vector<std::string> KanjiOf(const Json& a) {
    std::vector<std::string> out;
    for (const Json& k : a["kanji"]) out.push_back(k["kanji"]);
    return out;
  }

  static TempDir* dir_;
  static ServedDictionary* dictionary_;
  static Kanjidic* kanjidic_;
  static KanjiComponents* components_;
  static KanjiWords* words_;
  static HandwritingRecognizer* model_;
};

TempDir* KanjiFindTest::dir_ = nullptr;
ServedDictionary* KanjiFindTest::dictionary_ = nullptr;
Kanjidic* KanjiFindTest::kanjidic_ = nullptr;
KanjiComponents* KanjiFindTest::components_ = nullptr;
KanjiWords* KanjiFindTest::words_ = nullptr;
HandwritingRecognizer* KanjiFindTest::model_ = nullptr;

// c= in the address: UTF-8, percent-encoded.
std::string Encoded(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: 猫 begins with E7, which as a signed char would be negative, and
  // its shift would index before kHex. Here E7 gives 14 and 7, hence "%E7". ASCII is encoded too,
  // so a comma becomes "%2C".
  for (unsigned char c : utf8) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

TEST_F(KanjiFindTest, ComponentsListAndSearch) {
  // With neither components nor strokes given, the answer is the full list, and each of the 250
  // can still narrow the search.
  const Json all = Answer("/api/components");
  ASSERT_EQ(all["components"].size(), 250u);
  bool water = false;
  for (const Json& c : all["components"]) {
    if (c["c"] != "氵") continue;
    water = true;
    EXPECT_EQ(c["strokes"], 3);
    // The "also" characters stand in for a component that is hard to type; the search with 犯 below
    // finds the same kanji as the one with 犭.
    EXPECT_EQ(c["also"][0], "汁");
  }
  EXPECT_TRUE(water);
  EXPECT_EQ(all["narrowing"].size(), 250u);

  // A kanji must have all the chosen components, which may be run together or parted by a space or
  // a comma. 犭 and 田 fit 狎 (S8) and 猫 (S11), in that order; strokes=11 or 9-12 drops 狎. Strokes
  // alone also work: 5 finds only 田.
  const struct {
    std::string target;
    std::vector<std::string> kanji;
  } cases[] = {
      {"/api/components?c=" + Encoded("犭田"), {"狎", "猫"}},
      {"/api/components?c=" + Encoded("犯 田"), {"狎", "猫"}},
      {"/api/components?c=" + Encoded("犭,田") + "&strokes=11", {"猫"}},
      {"/api/components?c=" + Encoded("犭田") + "&strokes=9-12&limit=1", {"猫"}},
      {"/api/components?c=" + Encoded("氵母"), {"海"}},
      {"/api/components?c=" + Encoded("鼻魚"), {}},
      {"/api/components?strokes=5", {"田"}},
  };
  for (const auto& c : cases) {
    const Json a = Answer(c.target);
    EXPECT_EQ(KanjiOf(a), c.kanji) << c.target;
  }
  const Json cat = Answer("/api/components?c=" + Encoded("犭田") + "&strokes=11");
  EXPECT_EQ(cat["chosen"], Json({"犭", "田"}));
  EXPECT_EQ(cat["total"], 1);
  EXPECT_EQ(cat["kanji"][0]["on"], Json({"ビョウ"}));
  EXPECT_EQ(cat["kanji"][0]["meanings"], Json({"cat"}));
  EXPECT_EQ(cat["narrowing"], Json({"艹"}));  // 猫's last component, nothing else
}

TEST_F(KanjiFindTest, ComponentRefusals) {
  std::string many;
  // One component repeated, to show that the limit counts what was sent and not the distinct
  // components: the error must say 10000.
  for (int i = 0; i < 10000; ++i) many += "口";
  const struct {
    std::string target;
    int status;
    const char* error;
  } cases[] = {
      {"/api/components?c=" + Encoded("犭猫"), 400, "'猫' is not a component"},
      {"/api/components?c=" + Encoded(many), 400, "at most 32 components, not 10000"},
      {"/api/components?c=" + Encoded("犭") + "&strokes=0", 400, "strokes take a count or a range"},
      {"/api/components?c=" + Encoded("犭") + "&strokes=1-2-3", 400, "strokes take a count or a range"},
      {"/api/components?c=" + Encoded("犭") + "&limit=0", 400, "limit takes a count"},
      {"/api/components?c=%FF", 400, "UTF-8"},
  };
  for (const auto& c : cases) {
    const Json a = Answer(c.target, c.status);
    EXPECT_NE(a["error"].get<std::string>().find(c.error), std::string::npos) << c.target << ": " << a;
  }
  // 犭 is a valid component, so the 404 comes from the absent KANJIDIC and not from the query.
  const Json none = Answer("/api/components?c=" + Encoded("犭"), 404, Site(false));
  EXPECT_EQ(none["error"], "no KANJIDIC beside the dictionary");
}

TEST_F(KanjiFindTest, HandwritingCandidatesAndLimits) {
  const Json about = Answer("/api/handwriting");
  EXPECT_EQ(about["model"], true);
  EXPECT_EQ(about["limits"], Json::parse(R"({"strokes":64,"points":2048,"side":10000,"candidates":10})"));
  // Two strokes parted by ";": a level one from 10,45 to 90,45 and an upright one from 50,10 to
  // 50,90, in a box of 100 by 100.
  const Json ten = Answer("/api/handwriting?s=10,45,90,45;50,10,50,90&w=100&h=100");
  ASSERT_FALSE(ten["candidates"].empty());
  EXPECT_EQ(ten["candidates"][0]["c"], "十");
  EXPECT_LE(ten["candidates"].size(), 10u);
  // The same drawing three times as large (10,45 becomes 30,135), sent without w and h to use the
  // default box.
  const Json three = Answer("/api/handwriting?s=30,135,270,135;150,30,150,270&n=3");  // 300 x 300
  EXPECT_EQ(three["candidates"].size(), 3u);
  EXPECT_EQ(three["candidates"][0]["c"], "十");

  // A million points, far over the 2048 allowed, must still get an ordinary 400 answer.
  std::string million = "1,1";
  for (int i = 1; i < 1000000; ++i) million += ",1,1";
  const struct {
    std::string target;
    const char* error;
  } refused[] = {
      {"/api/handwriting?s=nan,1", "strokes are x,y"},
      {"/api/handwriting?s=1,NaN", "strokes are x,y"},
      {"/api/handwriting?s=1,inf", "strokes are x,y"},
      {"/api/handwriting?s=", "strokes are x,y"},
      {"/api/handwriting?s=" + million, "at most 2048 points in all"},
      {"/api/handwriting?s=400,1", "outside the box"},
      {"/api/handwriting?s=1,1&w=0", "w takes a width"},
      {"/api/handwriting?s=1,1&h=99999", "h takes a height"},
      {"/api/handwriting?s=1,1&n=11", "n takes a count"},
  };
  for (const auto& r : refused) {
    const Json a = Answer(r.target, 400);
    // Only the start of the target is printed, as the one with a million points runs to about four
    // million characters.
    EXPECT_NE(a["error"].get<std::string>().find(r.error), std::string::npos) << r.target.substr(0, 60) << a;
  }
  // Without a model: said on asking, and a drawing is 503; the rest serves.
  const ServeSite no_model = Site(true, false);
  const Json off = Answer("/api/handwriting", 200, no_model);
  EXPECT_EQ(off["model"], false);
  EXPECT_NE(off["note"].get<std::string>().find("no handwriting model"), std::string::npos);
  const Json drawn = Answer("/api/handwriting?s=1,1", 503, no_model);
  EXPECT_NE(drawn["error"].get<std::string>().find("no handwriting model"), std::string::npos);
  EXPECT_EQ(KanjiOf(Answer("/api/components?c=" + Encoded("氵母"), 200, no_model)), std::vector<std::string>{"海"});
}

TEST_F(KanjiFindTest, KanjiAnswerInWords) {
  const Json a = Answer("/api/kanji?c=" + Encoded("猫喰々"));
  ASSERT_EQ(a["kanji"].size(), 2u);  // 々 is no kanji
  const Json& cat = a["kanji"][0];
  // The labels come from the KANJIDIC fields of 猫: G8 is the grade, J2 the JLPT level, F1702 the
  // frequency and B94 the radical.
  EXPECT_EQ(cat["labels"]["grade"], "secondary school (jōyō)");
  EXPECT_EQ(cat["labels"]["jlpt"], "old JLPT level 2");
  EXPECT_EQ(cat["labels"]["frequency"], "1,702nd most used of 2,500");
  EXPECT_EQ(cat["labels"]["radical"], "94 犬");
  EXPECT_EQ(cat["components"], Json({"犭", "艹", "田"}));
  // The word that is the kanji alone comes first, then 子猫, which is marked (P), then 猫舌, which is
  // not.
  ASSERT_EQ(cat["words"].size(), 3u);
  EXPECT_EQ(cat["words"][0], Json::parse(R"j({"headword":"猫","reading":"ねこ",
      "gloss":"cat (esp. the domestic cat, Felis catus)","common":true})j"));
  EXPECT_EQ(cat["words"][1]["headword"], "子猫");
  EXPECT_EQ(cat["words"][2]["headword"], "猫舌");
  const Json& eat = a["kanji"][1];
  EXPECT_EQ(eat["labels"]["grade"], "for names (jinmeiyō)");
  // 喰 has no J or F field, and its labels are then empty strings, not missing keys. Its nanori is
  // the reading after T1.
  EXPECT_EQ(eat["labels"]["jlpt"], "");
  EXPECT_EQ(eat["labels"]["frequency"], "");
  EXPECT_EQ(eat["nanori"], Json({"じき"}));
  EXPECT_TRUE(eat["words"].empty());
}

}  // namespace
}  // namespace zelk::test
