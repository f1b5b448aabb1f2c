// The engine's ranking on a small dictionary: the ranks, each rule within a
// rank, lines found twice, phrases, short and stop words, romaji with English.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "query/query.h"
#include "query/word_frequency.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

// Each group of lines tries one rule; its words are its own.
const char kWords[] =
    // The ranks: an equal gloss, "to WORD", the word in a gloss, a beginning.
    "甲 [こう] /(n) blip/\n"
    "乙 [おつ] /(n) a small blip/\n"
    "丙 [へい] /(n) blipper/\n"
    "丁 [てい] /(v5s) to blip/\n"
    // Headword and reading, katakana and hiragana alike; a longer headword begins with it.
    "猫 [ねこ] /(n) (1) cat (esp. the domestic cat)/(n) (2) shamisen/(P)/\n"
    "ネコ /(n) cat/\n"
    "猫舌 [ねこじた] /(n) aversion to hot food/(P)/\n"
    "キャット /(n) cat/(P)/\n"
    "子猫 [こねこ] /(n) kitten/young cat/\n"
    // A headword as typed first.
    "珈琲 [コーヒー] /(n) coffee/(P)/\n"
    "コーヒー /(n) coffee/(P)/\n"
    // Hiragana typed: a kana headword and a reading alike.
    "かね /(n) clang/(P)/\n"
    "金 [かね] /(n) (1) money/(n) (2) metal/(P)/\n"
    // Common first, whatever the file's order.
    "戊 [ぼ] /(n) glop/\n"
    "己 [き] /(n) glop/(P)/\n"
    // The earlier sense first.
    "庚 [こう] /(n) (1) thing/(n) (2) frob/(P)/\n"
    "辛 [しん] /(n) (1) frob/(n) (2) other/(P)/\n"
    // A register, then an affix, after the plain word.
    "壬 [じん] /(n) (hon) wibble/(P)/\n"
    "癸 [き] /(suf) wibble/(P)/\n"
    "子 [し] /(n) wibble/(P)/\n"
    // The first gloss of a sense before one further on.
    "丑 [うし] /(n) other/snark/(P)/\n"
    "寅 [とら] /(n) snark/other/(P)/\n"
    // A shorter gloss list, then the dictionary's order.
    "卯 [う] /(n) quux/other/another/(P)/\n"
    "辰 [たつ] /(n) quux/(P)/\n"
    "巳 [み] /(n) quux/(P)/\n"
    // More senses first.
    "午 [うま] /(n) plonk/(P)/\n"
    "未 [ひつじ] /(n) (1) plonk/(n) (2) other/(n) (3) another/(P)/\n"
    // Senses (arch) (obs) (rare) do not count as more senses.
    "戌 [いぬ] /(n) (1) glunk/(n) (2) (obs) x/(n) (3) (obs) y/(P)/\n"
    "犬 [いぬ] /(n) (1) glunk/(n) (2) z/(P)/\n"
    // A loose sense (more than three glosses) after a close one, of entries
    // of as many senses; more senses first before that.
    "申 [さる] /(n) (1) zing/a/b/c/(n) (2) d/(P)/\n"
    "酉 [とり] /(n) (1) zing/x/y/(n) (2) d/e/f/g/h/i/(P)/\n"
    "花 [はな] /(n) (1) bloop/b/c/d/(n) (2) e/(P)/\n"
    "草花 [くさばな] /(n) bloop/plant/(P)/\n"
    // Phrases, in order only.
    "首相 [しゅしょう] /(n) prime minister/premier/(P)/\n"
    "総理大臣 [そうりだいじん] /(n) prime minister (head of the cabinet)/(P)/\n"
    "副 [ふく] /(n) vice prime minister/\n"
    "逆 [ぎゃく] /(n) minister of the prime/\n"
    // Two-letter and stop words; romaji after English of its rank.
    "行く [いく] /(v5k-s,vi) (1) to go/to move/(P)/\n"
    "参る [まいる] /(v5r,vi) (hum) to go/(P)/\n"
    "碁 [ご] /(n) go (board game)/(P)/\n"
    "五 [ご] /(num) five/(P)/\n"
    "出かける [でかける] /(v1,vi) to go out/(P)/\n"
    "牛 [うし] /(n) cattle/ox/(P)/\n"
    "の /(prt) of/(P)/\n"
    // Deinflection: the word as typed, then its dictionary forms of fitting class.
    "食べる [たべる] /(v1,vt) to eat/(P)/\n"
    "見る [みる] /(v1,vt) to see/(P)/\n"
    "見られる [みられる] /(exp,v1) to be seen/\n"
    "たべ /(n) a noun that no verb ending comes from/\n"
    "凄い [すごい] /(adj-i) (uk) terrific/(P)/\n"
    // A spelling tag speaks of a spelling: not of a (uk) sense, nor of a reading.
    "為す [なす] /(oK) (v5s) (1) (uk) to zork/(P)/\n"
    "刷す [なす] /(v5s) (1) to print/to zork/(P)/\n"
    "汁(iK) [しる] /(n) glorp/(P)/\n"
    "汁 [じる] /(n) glorp/(P)/\n"
    // Of the first rank, a common romaji match before a rare English one.
    "来る [くる] /(vk,vi) to come/(P)/\n"
    "クールー /(n) (med) kuru/\n"
    // A quotation and a dialect are tags, not the gloss's text.
    "仮説 [かせつ] /(exp) (quote) I feign no hypotheses/hypotheses non fingo/\n"
    "甘い [あまい] /(adj-i) (ksb:) sickly-sweet/overly sweet/\n"
    // Romaji only.
    "寿司 [すし] /(n) sushi/(P)/\n"
    // Qualifiers set aside: a group in front, a verb's particle, a compound's
    // head; each common line before an uncommon exact one.
    "公園 [こうえん] /(n) (public) zorbpark/(P)/\n"
    "園 [えん] /(n) zorbpark/\n"
    "着く [つく] /(v5k,vi) to florb at/(P)/\n"
    "到る [いたる] /(v5r,vi) to florb/\n"
    "駅 [えき] /(n) railway blorpstation/train blorpstation/(P)/\n"
    "駅頭 [えきとう] /(n) blorpstation/\n"
    // A noun with suru reached through the verb (WordNet's derivational link
    // of explain and explanation), and through an inflected form of it.
    "説明 [せつめい] /(n,vs) explanation/(P)/\n"
    "説く [とく] /(v5k,vt) to explain/\n"
    // Romaji as learners type it: no English gloss says these words.
    "兄弟 [きょうだい] /(n) siblings/(P)/\n"
    "新聞 [しんぶん] /(n) newspaper/(P)/\n"
    "今日は [こんにちは] /(int) hello/(P)/\n"
    "今夜 [こんや] /(n) this evening/(P)/\n"
    "蒟蒻 [こんにゃく] /(n) konjac/\n"
    // One word, two readings, two lines; a third line of other glosses.
    "逝く [いく] /(v5k-s,vi) to blorpgo/to die/(P)/\n"
    "逝く [ゆく] /(v5k-s,vi) to blorpgo/to die/(P)/\n"
    "逝く [ゆく] /(v5k-s,vi) to blorpgo/\n"
    "鮓 [すし] /(n) (arch) sushi/\n"
    // Past the best line, two words of two readings each, whose lines fold
    // into each other only.
    "歌う [うたう] /(v5u) to blorpsing/(P)/\n"
    "唄う [うたう] /(v5u) to blorpsing/\n"
    "唄う [うとう] /(v5u) to blorpsing/\n"
    "謡う [うたう] /(v5u) to blorpsing/\n"
    "謡う [うとう] /(v5u) to blorpsing/\n";

// The demoting tags, each against a plain line of its own word.
const char* const kDemoting[] = {"arch", "obs", "rare", "iK", "ik", "oK", "ok"};

// A word of its own for each demoting tag (the letter case of iK and ik folds away).
std::string DemoWord(const char* tag) {
  for (std::size_t i = 0; i < std::size(kDemoting); ++i)
    if (kDemoting[i] == tag) return "demo" + std::string(1, static_cast<char>('a' + i));
  return "demo";
}

struct Fixture {
  std::string image;
  QueryIndex index;
  std::unique_ptr<QueryEngine> engine;

  Fixture() {
    std::string text = kWords;
    for (const char* tag : kDemoting) {
      text += std::string("甲乙 [こうおつ] /(n) (") + tag + ") " + DemoWord(tag) + "/(P)/\n";
      text += std::string("乙甲 [おつこう] /(n) ") + DemoWord(tag) + "/(P)/\n";
    }
    image = "\n" + Euc(text) + "\n";
    BuildQueryIndex(image, {}, index, 2);
    engine = std::make_unique<QueryEngine>(image, index);
  }
};

const Fixture& Words() {
  static const Fixture* fixture = new Fixture;
  return *fixture;
}

// The hits as "HEADWORD RANK" (rank 0 to 3, r: through romaji), in order.
std::vector<std::string> Ranked(const std::string& typed, bool all = false, int romaji = 0) {
  QueryRequest request;
  request.text = Euc(typed);
  request.all = all;
  request.romaji = romaji;
  std::vector<std::string> out;
  for (const QueryHit& h : Words().engine->Search(request).hits) {
    const std::string_view text = h.text;
    std::string line = Utf8(std::string(text.substr(0, text.find(' ')))) + " " +
                       std::to_string(static_cast<int>(h.tier));
    if (h.romaji) line += "r";
    out.push_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

// The lines for a failure message, as they read.
std::string Join(const Lines& lines) {
  std::string out;
  for (const std::string& l : lines) out += "[" + l + "] ";
  return out;
}

#define EXPECT_LINES(got, want, what) \
  do {                                 \
    const Lines g = (got), w = (want); \
    if (g != w) ADD_FAILURE() << (what) << ": got " << Join(g) << "want " << Join(w); \
  } while (0)

// The hits for text (UTF-8) over image, indexed with frequency's marks.
QueryResult SearchWith(const std::string& image, const WordFrequency& frequency, const std::string& text) {
  QueryIndex index;
  BuildQueryIndex(image, {}, index, 1, &frequency);
  const QueryEngine engine(image, index);
  QueryRequest request;
  request.text = Euc(text);
  return engine.Search(request);
}

// Whether a hit's line begins with utf8.
bool Begins(const QueryHit& hit, const std::string& utf8) { return Utf8(std::string(hit.text)).rfind(utf8, 0) == 0; }

TEST(QueryRank, EachRuleOrdersItsLines) {
  struct Case {
    const char* rule;
    const char* typed;
    bool all;
    Lines want;
  } cases[] = {
      {"equal gloss, to WORD, word in a gloss; no prefix while better ones exist", "blip", false,
       {"甲 0", "丁 0", "乙 1"}},
      {"--all: the prefix matches last", "blip", true, {"甲 0", "丁 0", "乙 1", "丙 3"}},
      {"nothing better: the prefix matches alone", "blipp", false, {"丙 3"}},
      {"a gloss without its note; common; katakana after; the head of a compound gloss "
       "(young cat) before an uncommon loanword",
       "cat", false, {"猫 0", "キャット 0", "子猫 1", "ネコ 0"}},
      {"reading and kana headword alike; prefixes only with --all", "ねこ", false,
       {"猫 0", "ネコ 0"}},
      {"katakana typed finds the hiragana reading", "ネコ", true, {"猫 0", "ネコ 0", "猫舌 3"}},
      {"a headword as typed before the same kana as a reading", "コーヒー", false,
       {"コーヒー 0", "珈琲 0"}},
      {"hiragana typed: a kana headword no better than a reading", "かね", false,
       {"金 0", "かね 0"}},
      {"common first", "glop", false, {"己 0", "戊 0"}},
      {"the earlier sense first", "frob", false, {"辛 0", "庚 0"}},
      {"a register, then an affix, after the plain word", "wibble", false,
       {"子 0", "壬 0", "癸 0"}},
      {"the sense's first gloss first", "snark", false, {"寅 0", "丑 0"}},
      {"a shorter gloss list, then the dictionary's order", "quux", false,
       {"辰 0", "巳 0", "卯 0"}},
      {"more senses first", "plonk", false, {"未 0", "午 0"}},
      {"more senses first, not counting (obs) ones", "glunk", false, {"犬 0", "戌 0"}},
      {"a close sense before a loose one, before a shorter gloss list", "zing", false,
       {"酉 0", "申 0"}},
      {"more senses before a close sense", "bloop", false, {"花 0", "草花 0"}},
      {"a phrase: equal glosses, then the words in order inside one", "prime minister", false,
       {"総理大臣 0", "首相 0", "副 1"}},
      {"a two-letter word: to go, which more lines have, before go; romaji after English of "
       "its rank, before English of the next",
       "go", false, {"行く 0", "参る 0", "碁 0", "五 0r", "出かける 1"}},
      {"the phrase to WORD", "to go", false, {"行く 0", "参る 0", "出かける 1"}},
      {"a two-letter word inside a gloss", "ox", false, {"牛 0"}},
      {"a stop word", "of", false, {"の 0", "総理大臣 1", "逆 1"}},
      {"(oK) does not demote a sense marked (uk)", "zork", false, {"為す 0", "刷す 0"}},
      {"(oK) does not demote a match through the reading", "なす", false, {"為す 0", "刷す 0"}},
      {"a headword's own (iK) demotes that headword", "汁", false, {"汁 0", "汁(iK) 0"}},
      {"first rank: common romaji before rare English (common English before common romaji: "
       "go)",
       "kuru", false, {"来る 0r", "クールー 0"}},
      {"romaji alone", "sushi", false, {"寿司 0", "鮓 0"}},
      {"a gloss after (quote) is equal to the phrase", "I feign no hypotheses", false, {"仮説 0"}},
      {"a gloss after a dialect tag is equal to the word", "sickly-sweet", false, {"甘い 0"}},
      {"romaji typed: a deinflected form of fitting class", "tabeta", false, {"食べる 2r"}},
      {"the word as typed before its dictionary form", "見られる", false,
       {"見られる 0", "見る 2"}},
      {"a spoken ending in the long-vowel mark", "すげー", false, {"凄い 2"}},
      {"nothing at all", "zzyzx", true, {}},
      {"a group in front set aside: a common line before an uncommon exact one", "zorbpark",
       false, {"公園 1", "園 0"}},
      {"a verb's particle set aside", "to florb", false, {"着く 1", "到る 0"}},
      {"the head of a compound gloss", "blorpstation", false, {"駅 1", "駅頭 0"}},
      {"to X finds a noun with suru whose gloss is derived from X", "to explain", false,
       {"説明 0", "説く 0"}},
      {"X alone finds it as well", "explain", false, {"説明 0", "説く 0"}},
      {"an inflected verb finds its base and the derived noun", "explained", false,
       {"説明 0", "説く 0"}},
      {"a long vowel left out", "kyodai", false, {"兄弟 0r"}},
      {"a macron", "kyōdai", false, {"兄弟 0r"}},
      {"Hepburn m before b", "shimbun", false, {"新聞 0r"}},
      {"nn before y", "konnya", false, {"今夜 0r"}},
      {"the spelling as typed found first when it finds a word", "konnyaku", false,
       {"蒟蒻 0r"}},
      {"a closing particle typed as it sounds", "konnichiwa", false, {"今日は 0r"}},
  };
  for (const Case& c : cases) EXPECT_LINES(Ranked(c.typed, c.all), c.want, c.rule);
  for (const char* tag : kDemoting)
    EXPECT_LINES(Ranked(DemoWord(tag)), (Lines{"乙甲 0", "甲乙 0"}), tag);
}

// Two lines alike in every other feature: the one whose word is more
// common in running text comes first, whatever the file's order.
TEST(QueryRank, FrequencyBreaksATie) {
  const std::string image = "\n" + Euc("甲 [こう] /(n) grax/(P)/\n乙 [おつ] /(n) grax/(P)/\n") + "\n";
  for (const bool second_common : {false, true}) {
    WordFrequency frequency;
    frequency.Add(Euc("甲"), Euc("コウ"), second_common ? 9000 : 1000);
    frequency.Add(Euc("乙"), Euc("オツ"), second_common ? 1000 : 9000);
    const QueryResult result = SearchWith(image, frequency, "grax");
    ASSERT_EQ(result.hits.size(), 2u);
    EXPECT_TRUE(Begins(result.hits[0], second_common ? "乙" : "甲"));
  }
}

// Homophones of equal standing: the input method's first candidate, then
// the word of more common kanji. A line found by its gloss competes with
// words of other readings: there the kanji's rank does not count, and the
// input method's place only breaks a tie.
TEST(QueryRank, InputMethodAndKanjiBreakAHomophoneTie) {
  const std::string image = "\n" + Euc("甲 [こう] /(n) grax/(P)/\n乙 [こう] /(n) grax/(P)/\n") + "\n";
  const struct {
    const char* skk;
    const char* kanjidic;
    const char* query;
    const char* first;
  } cases[] = {
      {"こう /乙/甲/\n", "", "こう", "乙"},
      {"こう /甲/乙/\n", "", "こう", "甲"},
      {"こう /乙/\n", "", "kou", "乙"},  // a later candidate before one not listed; romaji alike
      {"", "甲 3435 F900\n乙 3235 F100\n", "こう", "乙"},
      {"", "甲 3435 F100\n乙 3235 F900\n", "こう", "甲"},
      {"こう /乙/甲/\n", "甲 3435 F100\n乙 3235 F900\n", "こう", "乙"},  // the input method weighs more
      // By gloss: the kanji's rank does not weigh; the input method's place breaks the tie.
      {"こう /乙/甲/\n", "甲 3435 F100\n乙 3235 F900\n", "grax", "乙"},
      {"", "甲 3435 F900\n乙 3235 F100\n", "grax", "甲"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WordFrequency frequency;
    if (*c.skk) {
      ASSERT_TRUE(frequency.ReadSkk(dir.Write("skk", Euc(c.skk))));
    }
    if (*c.kanjidic) {
      ASSERT_TRUE(frequency.ReadKanjidic(dir.Write("kanjidic", Euc(c.kanjidic))));
    }
    const QueryResult result = SearchWith(image, frequency, c.query);
    ASSERT_EQ(result.hits.size(), 2u) << c.skk << c.kanjidic << c.query;
    EXPECT_TRUE(Begins(result.hits[0], c.first)) << c.skk << c.kanjidic << c.query;
  }
}


// Of lines found by an English gloss, the one an English-Japanese
// dictionary gives for that gloss, and gives earlier, comes first: for an
// equal gloss, one with its note set aside, and the head of a compound
// gloss alike.
TEST(QueryRank, AnEnglishJapaneseTranslationOrdersTheGlossMatches) {
  const std::string image = "\n" + Euc("甲 [こう] /(n) grax/(P)/\n"
                                        "乙 [こう] /(n) grax (e.g. for cattle)/(P)/\n"
                                        "丙 [へい] /(n) railway grax/(P)/\n"
                                        "戊 [ぼ] /(n) frob/(P)/\n"
                                        "有り難う [ありがとう] /(int) (uk) frob/(P)/\n") + "\n";
  const struct {
    std::vector<const char*> translations;  // of "grax", in their order
    const char* query;
    const char* first;
  } cases[] = {
      {{}, "grax", "甲"},  // none read: the order of the dictionary
      {{"乙"}, "grax", "乙"},
      {{"乙", "甲"}, "grax", "乙"},
      {{"甲", "乙"}, "grax", "甲"},
      {{"丁", "丙"}, "grax", "丙"},  // the compound's head, given, before equal glosses not given
      {{"ありがとう"}, "frob", "有り"},  // given as the word is written: in kana
  };
  for (const auto& c : cases) {
    WordFrequency frequency;
    for (std::size_t k = 0; k < c.translations.size(); ++k)
      frequency.translations().Add(c.query, Euc(c.translations[k]), static_cast<uint32_t>(k));
    const QueryResult result = SearchWith(image, frequency, c.query);
    ASSERT_FALSE(result.hits.empty()) << c.query;
    EXPECT_TRUE(Begins(result.hits[0], c.first)) << c.query << " with " << c.translations.size() << " translations";
  }
}

// Found by its headword, a word's lines differ in their readings, under
// which the input method's places do not compare: 昨日 is a later
// candidate of きのう and the first of さくじつ, and that must not decide.
TEST(QueryRank, InputMethodPlaceDoesNotWeighForAHeadwordMatch) {
  const std::string image =
      "\n" + Euc("昨日 [きのう] /(n) yesterday/(P)/\n昨日 [さくじつ] /(n) yesterday (formal)/(P)/\n") + "\n";
  TempDir dir;
  WordFrequency frequency;
  ASSERT_TRUE(frequency.ReadSkk(dir.Write("skk", Euc("きのう /機能/昨日/\nさくじつ /昨日/\n"))));
  const QueryResult result = SearchWith(image, frequency, "昨日");
  ASSERT_EQ(result.hits.size(), 2u);
  EXPECT_NE(Utf8(std::string(result.hits[0].text)).find("きのう"), std::string::npos)
      << Utf8(std::string(result.hits[0].text));
}

// The engine says which kana it searched when another spelling found the line.
TEST(QueryRank, TheKanaOfTheSpellingThatFoundTheLine) {
  QueryRequest request;
  request.text = "kyodai";
  const QueryResult result = Words().engine->Search(request);
  ASSERT_FALSE(result.hits.empty());
  EXPECT_TRUE(result.variant);
  EXPECT_EQ(Utf8(result.kana), "きょうだい");
  request.text = "konnyaku";
  const QueryResult typed = Words().engine->Search(request);
  EXPECT_FALSE(typed.variant);
  EXPECT_EQ(Utf8(typed.kana), "こんにゃく");
}

// Lines of one headword and the same glosses, other readings only, are one
// hit with all the readings; a line of other glosses stays its own.
TEST(QueryRank, OneWordWithTwoReadingsIsOneEntry) {
  QueryRequest request;
  request.text = "to blorpgo";
  const QueryResult result = Words().engine->Search(request);
  ASSERT_EQ(result.hits.size(), 2u);
  EXPECT_EQ(result.total, 2u);
  EXPECT_EQ(Utf8(std::string(result.hits[0].text)), "逝く [いく;ゆく] /(v5k-s,vi) to blorpgo/to die/(P)/");
  EXPECT_EQ(result.hits[0].folded.size(), 1u);
  // The highlight points into the folded text.
  EXPECT_EQ(Utf8(std::string(result.hits[0].text.substr(result.hits[0].match_at, result.hits[0].match_len))),
            "to blorpgo");
  // And line_match_at into the line as the image has it.
  const QueryHit& hit = result.hits[0];
  EXPECT_EQ(Utf8(std::string(Words().engine->image().substr(hit.line + hit.line_match_at, hit.match_len))),
            "to blorpgo");
  EXPECT_EQ(Utf8(std::string(result.hits[1].text)), "逝く [ゆく] /(v5k-s,vi) to blorpgo/");
  EXPECT_EQ(result.hits[1].line_match_at, result.hits[1].match_at);
  // A copy of the result keeps the folded text.
  const QueryResult copy = result;
  EXPECT_EQ(copy.hits[0].text, result.hits[0].text);
  // With a limit of one the folded line does not come back as a second hit.
  request.limit = 1;
  const QueryResult one = Words().engine->Search(request);
  ASSERT_EQ(one.hits.size(), 1u);
  EXPECT_EQ(one.total, 2u);
}

TEST(QueryRank, TheTotalCountsEntriesFoldedPastTheLimit) {
  QueryRequest request;
  request.text = "to blorpsing";
  const QueryResult all = Words().engine->Search(request);
  ASSERT_EQ(all.hits.size(), 3u);
  EXPECT_EQ(all.total, 3u);
  const struct {
    std::size_t limit;
    std::vector<std::size_t> folded;  // lines folded into each hit shown
  } cases[] = {{1, {0}}, {2, {0, 1}}, {3, {0, 1, 1}}};
  for (const auto& c : cases) {
    request.limit = c.limit;
    const QueryResult got = Words().engine->Search(request);
    EXPECT_EQ(got.total, all.total) << "limit " << c.limit;
    ASSERT_EQ(got.hits.size(), c.limit);
    for (std::size_t i = 0; i < c.limit; ++i) {
      EXPECT_EQ(got.hits[i].text, all.hits[i].text) << "limit " << c.limit << ", hit " << i;
      EXPECT_EQ(got.hits[i].folded.size(), c.folded[i]) << "limit " << c.limit << ", hit " << i;
    }
  }
}

TEST(QueryRank, ALineFoundTwiceComesOnceAtItsBestRank) {
  // 猫 has the gloss "cat" whole and the word cat; its reading begins ねこ too.
  for (const char* typed : {"cat", "ねこ"}) {
    int seen = 0;
    for (const std::string& line : Ranked(typed, true)) seen += line.rfind("猫 ", 0) == 0;
    EXPECT_EQ(seen, 1) << typed;
  }
  EXPECT_EQ(Ranked("cat", true).front(), "猫 0");
}

TEST(QueryRank, HitsSayWhyTheyMatched) {
  QueryRequest request;
  request.text = "tabeta";
  const QueryResult r = Words().engine->Search(request);
  ASSERT_EQ(r.hits.size(), 1u);
  const QueryHit& h = r.hits[0];
  EXPECT_EQ(Utf8(r.kana), "たべた");
  EXPECT_EQ(Utf8(h.form), "たべる");
  EXPECT_TRUE(h.romaji);
  EXPECT_EQ(h.field, QueryField::kReading);
  EXPECT_EQ(h.chain, (std::vector<std::string>{"past"}));
  EXPECT_EQ(h.chain_text, "past");
  EXPECT_EQ(Utf8(std::string(h.text.substr(h.match_at, h.match_len))), "たべる");

  request.text = "prime minister";
  const QueryResult p = Words().engine->Search(request);
  ASSERT_EQ(p.hits.size(), 3u);
  EXPECT_EQ(p.hits[2].field, QueryField::kGloss);
  EXPECT_EQ(p.hits[2].text.substr(p.hits[2].match_at, p.hits[2].match_len), "prime minister");
  EXPECT_EQ(p.total, 3u);

  request.limit = 1;
  const QueryResult one = Words().engine->Search(request);
  EXPECT_EQ(one.hits.size(), 1u);
  EXPECT_EQ(one.total, 3u);
}

TEST(QueryRank, RomajiTypedWithROrKIsRomajiOnly) {
  // "go" with -r is ご only: no English lines.
  EXPECT_LINES(Ranked("go", false, 1), (Lines{"碁 0r", "五 0r"}), "-r");
  EXPECT_LINES(Ranked("go", false, 2), (Lines{"碁 0r", "五 0r"}), "-k");
}

}  // namespace
}  // namespace zelk::test
