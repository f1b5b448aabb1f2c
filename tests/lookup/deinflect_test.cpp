// Deinflection: the rule table's forms, wrong candidates that must not appear, bounds, line classes, and Debian's EDICT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lookup/deinflect.h"
#include "lookup/deinflect_rules.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::Euc;
using test::Utf8;
using namespace word_class;

// The candidates as readable text, for failure messages.
std::string Shown(const std::vector<Deinflection>& candidates) {
  // Gives one line per candidate with its form, its class mask as a decimal number and its chain.
  // The candidates keep the order Deinflect gave them, so a failure about ordering can be read
  // straight from the text. The tests stream it into their messages, which gtest evaluates only
  // when a check fails.
  std::string text;
  for (const Deinflection& d : candidates)
    text += "  " + Utf8(d.form) + " [" + std::to_string(d.classes) + "] " + ChainText(d) + "\n";
  return text;
}

TEST(DeinflectRules, CompiledTableIsEucJpAndParses) {
  // An empty error means that the built-in text parsed to its end. A bad line would leave the
  // rules before it in the list, so a non-empty list alone would not prove this.
  EXPECT_EQ(DeinflectRulesError(), "");
  ASSERT_FALSE(DeinflectRules().empty());
  // The text was converted when the program was built: EUC-JP, no UTF-8 left.
  const std::string_view text = DeinflectRulesText();
  // The two searches belong together: the first shows that kana are present as EUC-JP, the second
  // that none were left as they were. The byte 0x81 has no place in EUC-JP text, so the second
  // search cannot hit a converted character by chance.
  EXPECT_NE(text.find(Euc("ましょう")), std::string_view::npos);
  EXPECT_EQ(text.find("\xE3\x81"), std::string_view::npos);  // the UTF-8 lead of the kana
  // The rules read as written: ます joins the continuative, the ichidan stem takes る.
  bool polite = false, stem = false;
  // Rules run from the inflected word back to the dictionary. For たべます the first rule sought here
  // removes ます and leaves the stem たべ with class i-stem; the second accepts that class and adds る,
  // giving たべる as v1. The out class of one step must meet the in class of the next, so both rules
  // are checked for their classes as well as their endings.
  for (const DeinflectRule& r : DeinflectRules()) {
    polite |= r.from == Euc("ます") && r.to.empty() && r.in == kMasu && r.out == kIStem &&
              r.name == "polite";
    stem |= r.from.empty() && r.to == Euc("る") && r.in == kIStem && r.out == kV1;
  }
  EXPECT_TRUE(polite);
  EXPECT_TRUE(stem);
  // The lower bound matters for the order of results. With a negative cost a longer chain could
  // become cheaper than one already handed out, and a search that yields its candidates one by one
  // could no longer yield the cheapest first.
  for (const DeinflectRule& r : DeinflectRules()) {
    EXPECT_GE(r.cost, 0) << r.name;
    EXPECT_LE(r.cost, kMaxRuleCost) << r.name;
  }
}

// The build's conversion of the rule file (embed_text.cmake, run as the
// build runs it): the source it writes holds the EUC-JP bytes, and a
// character EUC-JP lacks fails the build instead of vanishing.
TEST(DeinflectRules, BuildConvertsTheRuleFileOrFails) {
  test::TempDir dir;
  // Writes the text to a file, runs the conversion script on it through cmake and returns the
  // status of the shell command, 0 for success. What the command prints goes to a log in the same
  // directory, so that a failed conversion can show it in the test message.
  auto embed = [&](const std::string& text) {
    const std::string input = dir.Write("rules.txt", text);
    const std::string command = "cmake -DINPUT=" + input + " -DOUTPUT=" + dir.File("out.cpp") +
                                " -DNAME=Text -DHEADER=h.h -DICONV=iconv -DFROM=UTF-8 -DTO=EUC-JP"
                                " -P " ZELK_SOURCE_DIR "/src/lookup/embed_text.cmake"
                                " >" + dir.File("log") + " 2>&1";
    return std::system(command.c_str());
  };
  ASSERT_EQ(embed("た る final v1 10 past\n"), 0) << test::TempDir::Read(dir.File("log"));
  const std::string source = test::TempDir::Read(dir.File("out.cpp"));
  // The script writes each byte as a hex escape, the plain ASCII space included. た is A4 BF and る
  // is A4 EB in EUC-JP, with 20 between them.
  EXPECT_NE(source.find("\\xa4\\xbf\\x20\\xa4\\xeb"), std::string::npos) << source;  // た る
  // The generated source carries a check of its own length. In EUC-JP the line has 23 bytes: two
  // for each of the two kana, five spaces, final 5, v1 2, 10 2, past 4 and the newline. In UTF-8
  // each kana would take three bytes and the count would be 25.
  EXPECT_NE(source.find("sizeof kText - 1 == 23"), std::string::npos) << source;
  // The run before this one left its output here. If it stayed, the last check of the test would
  // read that old file and could not tell whether the failing run had written anything.
  std::remove(dir.File("out.cpp").c_str());
  EXPECT_NE(embed("\xF0\x9F\x98\x80 る final v1 10 past\n"), 0);  // U+1F600 has no EUC-JP form
  EXPECT_EQ(test::TempDir::Read(dir.File("out.cpp")), "");
}

TEST(DeinflectRules, ParserReadsFieldsAndRejectsMalformedLines) {
  static const struct Case {
    // Covers what may surround the fields (comments, blank lines, leading spaces, tabs, a carriage
    // return at the end) and each way a line can be refused. The cost may be 0 or 100 but not 101
    // or -1. Two endings written as "-" are both empty and so count as the same. A comma after the
    // last class leaves a name that is not known.
    const char* text;
    bool ok;
    const char* error;  // when not ok
    // Rules read before a bad line stay in the list. With a good first line and the unknown class
    // v9 in the second, the parser reports failure and the count is 1.
    size_t rules;       // rules read (before the bad line, if any)
  } kCases[] = {
      {"# comment\n\n  た る final v1 10 past\n", true, "", 1},
      {"た\tる\tfinal\tv1\t0\tnegative past\r\n", true, "", 1},
      {"- る i-stem v1 100 continuative\n", true, "", 1},
      {"た る final v1 past\n", false, "line 1: expected FROM TO IN OUT COST NAME", 0},
      {"た る final v1 10\n", false, "line 1: expected FROM TO IN OUT COST NAME", 0},
      {"た る final v1 10 past\nた る final v9 10 past\n", false,
       "line 2: unknown class in OUT: v9", 1},
      {"た る nope v1 10 past\n", false, "line 1: unknown class in IN: nope", 0},
      {"た る final v1, 10 past\n", false, "line 1: unknown class in OUT: v1,", 0},
      {"た た final v1 10 past\n", false, "line 1: FROM and TO are the same", 0},
      {"- - final v1 10 nothing\n", false, "line 1: FROM and TO are the same", 0},
      {"た る final v1 101 past\n", false, "line 1: COST is not a number from 0 to 100: 101", 0},
      {"た る final v1 -1 past\n", false, "line 1: COST is not a number from 0 to 100: -1", 0},
      {"た る final v1 ten past\n", false, "line 1: COST is not a number from 0 to 100: ten", 0},
  };
  for (const Case& c : kCases) {
    // Both are made anew for each case, so that the count and the message belong to this text
    // alone.
    std::vector<DeinflectRule> rules;
    std::string error;
    EXPECT_EQ(ParseDeinflectRules(c.text, &rules, &error), c.ok) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(rules.size(), c.rules) << c.text;
  }
}

TEST(DeinflectRules, ParserKeepsClassesCostNameAndEmptyEndings) {
  std::vector<DeinflectRule> rules;
  std::string error;
  // The two lines test the fields with more than one shape: "-" for an empty ending on either
  // side, a comma list that becomes one mask, and a name with a space in it. The endings are
  // compared as UTF-8 here, so the parser has to pass their bytes through unchanged whatever the
  // encoding.
  ASSERT_TRUE(ParseDeinflectRules("する - vs-i,masu vs 7 suru verb\n- る i-stem v1 0 stem\n",
                                  &rules, &error))
      << error;
  // Fatal, since the checks after it index both rules.
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].from, "する");
  EXPECT_EQ(rules[0].to, "");
  EXPECT_EQ(rules[0].in, kVsI | kMasu);
  EXPECT_EQ(rules[0].out, kVs);
  EXPECT_EQ(rules[0].cost, 7);
  EXPECT_EQ(rules[0].name, "suru verb");
  // Tells the two kinds of rule apart: the first removes the ending する, while the second matches
  // an empty ending and turns a bare i-stem into a word.
  EXPECT_FALSE(IsStemRule(rules[0]));
  EXPECT_EQ(rules[1].from, "");
  EXPECT_EQ(rules[1].to, "る");
  EXPECT_EQ(rules[1].in, kIStem);
  EXPECT_TRUE(IsStemRule(rules[1]));
}

// An inflected word, a dictionary form it must give with a class that fits
// the tag, and the chain expected for that candidate.
struct FormCase {
  // Typed as UTF-8 like the form and converted to EUC-JP by the tests, since Deinflect works on
  // EUC-JP bytes.
  const char* word;
  const char* form;
  const char* tag;
  // Rule names as ChainText writes them, the outermost first: たべました loses た and then ます, so it
  // reads "past of polite". The stem step that adds る at the end is not named there. It is named
  // when the word as typed is itself a stem, as 休み of 休む is "continuative" and 書かれ of 書く is
  // "continuative of passive".
  const char* chain;
};

// Four tests walk this table: one for the expected candidates, the others for uniqueness, order
// and the reused search. A new row therefore extends all of them. Since the chains are compared
// word for word, renaming a rule means changing its rows here too. A row asks for one candidate
// among possibly several and says nothing against the rest; wrong candidates have a table of their
// own in NoCandidateOfAWrongClass.
const FormCase kForms[] = {
    // Polite
    {"たべます", "たべる", "v1", "polite"},
    {"たべません", "たべる", "v1", "negative of polite"},
    {"たべました", "たべる", "v1", "past of polite"},
    {"たべませんでした", "たべる", "v1", "negative past of polite"},
    {"たべましょう", "たべる", "v1", "volitional of polite"},
    {"たべまして", "たべる", "v1", "te-form of polite"},
    {"食べます", "食べる", "v1", "polite"},
    {"かきます", "かく", "v5k", "polite"},
    {"いきます", "いく", "v5k-s", "polite"},
    {"およぎます", "およぐ", "v5g", "polite"},
    {"はなします", "はなす", "v5s", "polite"},
    {"まちます", "まつ", "v5t", "polite"},
    {"しにます", "しぬ", "v5n", "polite"},
    {"あそびます", "あそぶ", "v5b", "polite"},
    {"よみません", "よむ", "v5m", "negative of polite"},
    {"かえりました", "かえる", "v5r", "past of polite"},
    {"あります", "ある", "v5r-i", "polite"},
    {"かいます", "かう", "v5u", "polite"},
    {"いらっしゃいます", "いらっしゃる", "v5aru", "polite"},
    {"します", "する", "vs-i", "polite"},
    {"きます", "くる", "vk", "polite"},
    {"来ます", "来る", "vk", "polite"},
    // Negative
    {"たべない", "たべる", "v1", "negative"},
    {"たべなかった", "たべる", "v1", "past of negative"},
    {"食べなかった", "食べる", "v1", "past of negative"},
    {"かかない", "かく", "v5k", "negative"},
    {"いかない", "いく", "v5k-s", "negative"},
    {"およがない", "およぐ", "v5g", "negative"},
    {"はなさない", "はなす", "v5s", "negative"},
    {"またない", "まつ", "v5t", "negative"},
    {"しなない", "しぬ", "v5n", "negative"},
    {"あそばない", "あそぶ", "v5b", "negative"},
    {"よまない", "よむ", "v5m", "negative"},
    {"読まなかった", "読む", "v5m", "past of negative"},
    {"かえらない", "かえる", "v5r", "negative"},
    {"かわない", "かう", "v5u", "negative"},
    {"しない", "する", "vs-i", "negative"},
    {"あいさない", "あいする", "vs-s", "negative"},
    {"こない", "くる", "vk", "negative"},
    {"来ない", "来る", "vk", "negative"},
    {"こなかった", "くる", "vk", "past of negative"},
    {"たべなくて", "たべる", "v1", "te-form of negative"},
    {"たべなければ", "たべる", "v1", "conditional -ba of negative"},
    {"たべず", "たべる", "v1", "negative -zu"},
    {"いかず", "いく", "v5k-s", "negative -zu"},
    {"せず", "する", "vs-i", "negative -zu"},
    {"こず", "くる", "vk", "negative -zu"},
    // Past, every godan row
    {"たべた", "たべる", "v1", "past"},
    {"食べた", "食べる", "v1", "past"},
    {"かいた", "かく", "v5k", "past"},
    {"いった", "いく", "v5k-s", "past"},
    {"行った", "行く", "v5k-s", "past"},
    {"およいだ", "およぐ", "v5g", "past"},
    {"はなした", "はなす", "v5s", "past"},
    {"まった", "まつ", "v5t", "past"},
    {"しんだ", "しぬ", "v5n", "past"},
    {"あそんだ", "あそぶ", "v5b", "past"},
    {"よんだ", "よむ", "v5m", "past"},
    {"かえった", "かえる", "v5r", "past"},
    {"あった", "ある", "v5r-i", "past"},
    {"かった", "かう", "v5u", "past"},
    {"とうた", "とう", "v5u-s", "past"},
    {"した", "する", "vs-i", "past"},
    {"あいした", "あいする", "vs-s", "past"},
    {"きた", "くる", "vk", "past"},
    {"来た", "来る", "vk", "past"},
    {"しんじた", "しんずる", "vz", "past"},
    // Te-form
    {"たべて", "たべる", "v1", "te-form"},
    {"かいて", "かく", "v5k", "te-form"},
    {"いって", "いく", "v5k-s", "te-form"},
    {"行って", "行く", "v5k-s", "te-form"},
    {"およいで", "およぐ", "v5g", "te-form"},
    {"はなして", "はなす", "v5s", "te-form"},
    {"まって", "まつ", "v5t", "te-form"},
    {"しんで", "しぬ", "v5n", "te-form"},
    {"あそんで", "あそぶ", "v5b", "te-form"},
    {"よんで", "よむ", "v5m", "te-form"},
    {"かえって", "かえる", "v5r", "te-form"},
    {"かって", "かう", "v5u", "te-form"},
    {"して", "する", "vs-i", "te-form"},
    {"きて", "くる", "vk", "te-form"},
    {"来て", "来る", "vk", "te-form"},
    // -tai, and through the adjective it makes
    {"たべたい", "たべる", "v1", "tai-form"},
    {"たべたくない", "たべる", "v1", "negative of tai-form"},
    {"たべたかった", "たべる", "v1", "past of tai-form"},
    {"たべたくなかった", "たべる", "v1", "past of negative of tai-form"},
    {"かきたい", "かく", "v5k", "tai-form"},
    {"よみたい", "よむ", "v5m", "tai-form"},
    {"したい", "する", "vs-i", "tai-form"},
    {"きたい", "くる", "vk", "tai-form"},
    // Potential
    {"たべられる", "たべる", "v1", "passive or potential"},
    {"たべれる", "たべる", "v1", "potential"},
    {"かける", "かく", "v5k", "potential"},
    {"およげる", "およぐ", "v5g", "potential"},
    {"はなせる", "はなす", "v5s", "potential"},
    {"まてる", "まつ", "v5t", "potential"},
    {"しねる", "しぬ", "v5n", "potential"},
    {"あそべる", "あそぶ", "v5b", "potential"},
    {"よめる", "よむ", "v5m", "potential"},
    {"かえれる", "かえる", "v5r", "potential"},
    {"かえる", "かう", "v5u", "potential"},
    {"かけない", "かく", "v5k", "negative of potential"},
    {"こられる", "くる", "vk", "passive or potential"},
    {"来られる", "来る", "vk", "passive or potential"},
    {"これる", "くる", "vk", "potential"},
    // Passive
    {"かかれる", "かく", "v5k", "passive"},
    {"およがれる", "およぐ", "v5g", "passive"},
    {"はなされる", "はなす", "v5s", "passive"},
    {"またれる", "まつ", "v5t", "passive"},
    {"しなれる", "しぬ", "v5n", "passive"},
    {"あそばれる", "あそぶ", "v5b", "passive"},
    {"よまれる", "よむ", "v5m", "passive"},
    {"とられる", "とる", "v5r", "passive"},
    {"かわれる", "かう", "v5u", "passive"},
    {"される", "する", "vs-i", "passive"},
    {"見られる", "見る", "v1", "passive or potential"},
    {"よまれた", "よむ", "v5m", "past of passive"},
    // Causative and causative-passive
    {"たべさせる", "たべる", "v1", "causative"},
    {"かかせる", "かく", "v5k", "causative"},
    {"およがせる", "およぐ", "v5g", "causative"},
    {"はなさせる", "はなす", "v5s", "causative"},
    {"またせる", "まつ", "v5t", "causative"},
    {"しなせる", "しぬ", "v5n", "causative"},
    {"あそばせる", "あそぶ", "v5b", "causative"},
    {"よませる", "よむ", "v5m", "causative"},
    {"とらせる", "とる", "v5r", "causative"},
    {"かわせる", "かう", "v5u", "causative"},
    {"させる", "する", "vs-i", "causative"},
    {"こさせる", "くる", "vk", "causative"},
    {"来させる", "来る", "vk", "causative"},
    {"たべさせられる", "たべる", "v1", "passive or potential of causative"},
    {"かかされる", "かく", "v5k", "causative-passive"},
    {"かかせられる", "かく", "v5k", "passive or potential of causative"},
    {"させられる", "する", "vs-i", "passive or potential of causative"},
    {"たべさせられなかった", "たべる", "v1",
     "past of negative of passive or potential of causative"},
    {"書かせられました", "書く", "v5k", "past of polite of passive or potential of causative"},
    // Volitional
    {"たべよう", "たべる", "v1", "volitional"},
    {"かこう", "かく", "v5k", "volitional"},
    {"およごう", "およぐ", "v5g", "volitional"},
    {"はなそう", "はなす", "v5s", "volitional"},
    {"まとう", "まつ", "v5t", "volitional"},
    {"しのう", "しぬ", "v5n", "volitional"},
    {"あそぼう", "あそぶ", "v5b", "volitional"},
    {"よもう", "よむ", "v5m", "volitional"},
    {"かえろう", "かえる", "v5r", "volitional"},
    {"かおう", "かう", "v5u", "volitional"},
    {"しよう", "する", "vs-i", "volitional"},
    {"こよう", "くる", "vk", "volitional"},
    {"来よう", "来る", "vk", "volitional"},
    // Conditional -ba and -tara
    {"たべれば", "たべる", "v1", "conditional -ba"},
    {"かけば", "かく", "v5k", "conditional -ba"},
    {"およげば", "およぐ", "v5g", "conditional -ba"},
    {"はなせば", "はなす", "v5s", "conditional -ba"},
    {"まてば", "まつ", "v5t", "conditional -ba"},
    {"しねば", "しぬ", "v5n", "conditional -ba"},
    {"あそべば", "あそぶ", "v5b", "conditional -ba"},
    {"よめば", "よむ", "v5m", "conditional -ba"},
    {"かえれば", "かえる", "v5r", "conditional -ba"},
    {"かえば", "かう", "v5u", "conditional -ba"},
    {"すれば", "する", "vs-i", "conditional -ba"},
    {"くれば", "くる", "vk", "conditional -ba"},
    {"来れば", "来る", "vk", "conditional -ba"},
    {"たべたら", "たべる", "v1", "conditional -tara"},
    {"かいたら", "かく", "v5k", "conditional -tara"},
    {"いったら", "いく", "v5k-s", "conditional -tara"},
    {"よんだら", "よむ", "v5m", "conditional -tara"},
    {"かったら", "かう", "v5u", "conditional -tara"},
    {"したら", "する", "vs-i", "conditional -tara"},
    {"きたら", "くる", "vk", "conditional -tara"},
    {"来たら", "来る", "vk", "conditional -tara"},
    {"たべたり", "たべる", "v1", "tari-form"},
    // Progressive
    {"たべている", "たべる", "v1", "progressive"},
    {"たべていた", "たべる", "v1", "past of progressive"},
    {"たべています", "たべる", "v1", "polite of progressive"},
    {"かいている", "かく", "v5k", "progressive"},
    {"いっている", "いく", "v5k-s", "progressive"},
    {"よんでいない", "よむ", "v5m", "negative of progressive"},
    {"まっている", "まつ", "v5t", "progressive"},
    {"している", "する", "vs-i", "progressive"},
    {"きている", "くる", "vk", "progressive"},
    // Imperative
    {"たべろ", "たべる", "v1", "imperative"},
    {"かけ", "かく", "v5k", "imperative"},
    {"しろ", "する", "vs-i", "imperative"},
    {"こい", "くる", "vk", "imperative"},
    // I-adjectives
    {"たかくない", "たかい", "adj-i", "negative"},
    {"高くない", "高い", "adj-i", "negative"},
    {"たかかった", "たかい", "adj-i", "past"},
    {"たかくなかった", "たかい", "adj-i", "past of negative"},
    {"たかくて", "たかい", "adj-i", "te-form"},
    {"たかさ", "たかい", "adj-i", "noun -sa"},
    {"たかければ", "たかい", "adj-i", "conditional -ba"},
    {"たかかったら", "たかい", "adj-i", "conditional -tara"},
    {"たかく", "たかい", "adj-i", "adverb"},
    // Na-adjectives
    {"静かな", "静か", "adj-na", "attributive"},
    {"しずかだった", "しずか", "adj-na", "past"},
    {"静かじゃない", "静か", "adj-na", "negative"},
    {"静かではなかった", "静か", "adj-na", "past of negative"},
    {"きれいでした", "きれい", "adj-na", "polite past"},
    {"綺麗に", "綺麗", "adj-na", "adverb"},
    // A noun that takes する
    {"べんきょうした", "べんきょう", "vs", "past of suru verb"},
    {"勉強しません", "勉強", "vs", "negative of polite of suru verb"},
    {"設定します", "設定", "vs", "polite of suru verb"},
    {"設定しておきます", "設定", "vs", "polite of -te oku (in advance) of suru verb"},
    {"設定できる", "設定", "vs", "potential (dekiru)"},
    {"設定すべき", "設定", "vs", "should -beki of suru verb"},
    {"存在す", "存在", "vs", "written -su of suru verb"},
    // Auxiliaries after the te-form, and their contractions
    {"書いてしまった", "書く", "v5k", "past of -te shimau (completely)"},
    {"消えてしまいます", "消える", "v1", "polite of -te shimau (completely)"},
    {"書いてしまいました", "書く", "v5k", "past of polite of -te shimau (completely)"},
    {"書いちゃう", "書く", "v5k", "-chau (completely)"},
    {"読んじゃった", "読む", "v5m", "past of -chau (completely)"},
    {"書いちまう", "書く", "v5k", "-chimau (completely)"},
    {"書いておく", "書く", "v5k", "-te oku (in advance)"},
    {"書いとく", "書く", "v5k", "-toku (in advance)"},
    {"読んどいた", "読む", "v5m", "past of -toku (in advance)"},
    {"書いてある", "書く", "v5k", "-te aru (has been done)"},
    {"書いてない", "書く", "v5k", "-te nai (has not been done)"},
    {"書いてる", "書く", "v5k", "progressive -teru"},
    {"読んでた", "読む", "v5m", "past of progressive -teru"},
    {"書いとる", "書く", "v5k", "progressive -toru"},
    {"書いておる", "書く", "v5k", "progressive -te oru"},
    {"書いちゃ", "書く", "v5k", "-cha (-te wa)"},
    {"書いてください", "書く", "v5k", "-te kudasai (please)"},
    {"書かないでください", "書く", "v5k", "-te kudasai (please) of negative"},
    {"書かないで", "書く", "v5k", "te-form -naide of negative"},
    {"来てる", "来る", "vk", "progressive -teru"},
    {"伸びてゆきます", "伸びる", "v1", "polite of -te iku"},
    {"書きまし", "書く", "v5k", "continuative of polite"},
    {"書くべきでした", "書く", "v5k", "polite past of should -beki"},
    // The continuative alone, and a passive or causative stem alone
    {"休み", "休む", "v5m", "continuative"},
    {"及び", "及ぶ", "v5b", "continuative"},
    {"述べ", "述べる", "v1", "continuative"},
    {"存在し", "存在", "vs", "continuative of suru verb"},
    {"書かれ", "書く", "v5k", "continuative of passive"},
    {"設定され", "設定", "vs", "continuative of passive of suru verb"},
    {"休ませ", "休む", "v5m", "continuative of causative"},
    // Polite です after an adjective, written negatives and imperatives
    {"高いです", "高い", "adj-i", "polite"},
    {"高かったです", "高い", "adj-i", "polite past"},
    {"使いたいです", "使う", "v5u", "polite of tai-form"},
    {"書かねば", "書く", "v5k", "negative conditional -neba"},
    {"書かぬ", "書く", "v5k", "negative -nu"},
    {"ならぬ", "なる", "v5r", "negative -nu"},
    {"せぬ", "する", "vs-i", "negative -nu"},
    {"書くまい", "書く", "v5k", "negative volitional"},
    {"食べまい", "食べる", "v1", "negative volitional"},
    {"書かねばならない", "書く", "v5k", "must (-neba naranai)"},
    {"書かなければならない", "書く", "v5k", "must (-kereba naranai) of negative"},
    {"見よ", "見る", "v1", "imperative"},
    {"必要ならば", "必要", "adj-na", "conditional -ba"},
    {"必要である", "必要", "adj-na", "copula (written)"},
    {"必要であった", "必要", "adj-na", "past of copula (written)"},
    {"可能でない", "可能", "adj-na", "negative"},
    // One-kanji する verbs
    {"達しない", "達する", "vs-s", "negative"},
    {"達します", "達する", "vs-s", "polite"},
    {"発せられます", "発する", "vs-s", "polite of passive"},
    {"課せられない", "課する", "vs-s", "negative of passive"},
    {"決して", "決する", "vs-s", "te-form"},
    {"達すれば", "達する", "vs-s", "conditional -ba"},
    {"愛さない", "愛する", "vs-s", "negative"},
    // Spoken and colloquial forms
    {"食べすぎる", "食べる", "v1", "too much"},
    {"食べ過ぎた", "食べる", "v1", "past of too much"},
    {"高すぎる", "高い", "adj-i", "too much"},
    {"降りそう", "降りる", "v1", "-sou (looks like)"},
    {"降りそうな", "降りる", "v1", "attributive of -sou (looks like)"},
    {"高そう", "高い", "adj-i", "-sou (looks like)"},
    {"よさそう", "よい", "adj-i", "-sou (looks like)"},
    {"書きなさい", "書く", "v5k", "imperative -nasai"},
    {"食べたがる", "食べる", "v1", "-garu (shows signs of) of tai-form"},
    {"食べたがっている", "食べる", "v1", "progressive of -garu (shows signs of) of tai-form"},
    {"書かん", "書く", "v5k", "negative -n"},
    {"書かんかった", "書く", "v5k", "negative past -nkatta"},
    {"書かざる", "書く", "v5k", "negative -zaru"},
    {"泣かんばかり", "泣く", "v5k", "as if to -nbakari"},
    {"書かんとする", "書く", "v5k", "about to -ntosuru"},
    {"書かにゃ", "書く", "v5k", "negative conditional -nya"},
    {"書きゃ", "書く", "v5k", "conditional -ba (contracted)"},
    {"食べりゃ", "食べる", "v1", "conditional -ba (contracted)"},
    {"買や", "買う", "v5u", "conditional -ba (contracted)"},
    {"すりゃ", "する", "vs-i", "conditional -ba (contracted)"},
    {"高けりゃ", "高い", "adj-i", "conditional -ba (contracted)"},
    {"なきゃ", "ない", "adj-i", "conditional -ba (contracted)"},
    {"書かす", "書く", "v5k", "causative (short)"},
    {"買わす", "買う", "v5u", "causative (short)"},
    {"買わされる", "買う", "v5u", "causative-passive"},
    {"食べさす", "食べる", "v1", "causative (short)"},
    {"來さす", "來る", "vk", "causative (short)"},
    {"食べよっか", "食べる", "v1", "casual -kka of volitional"},
    {"書こっか", "書く", "v5k", "casual -kka of volitional"},
    {"書きませんかった", "書く", "v5k", "negative past (colloquial) of polite"},
    {"楽しげ", "楽しい", "adj-i", "-ge (seeming)"},
    {"楽しげな", "楽しい", "adj-i", "attributive of -ge (seeming)"},
    {"書かへん", "書く", "v5k", "negative (Kansai)"},
    {"食べへん", "食べる", "v1", "negative (Kansai)"},
    {"せえへん", "する", "vs-i", "negative (Kansai)"},
    {"けえへん", "くる", "vk", "negative (Kansai)"},
    // Casual adjective endings: -ai and -oi as a long e, -ui as a long i
    {"すげえ", "すごい", "adj-i", "casual"},
    {"あけぇ", "あかい", "adj-i", "casual"},
    {"たけー", "たかい", "adj-i", "casual"},
    {"いてえ", "いたい", "adj-i", "casual"},
    {"ちっちぇえ", "ちっちゃい", "adj-i", "casual"},
    {"さみい", "さむい", "adj-i", "casual"},
    {"わりぃ", "わるい", "adj-i", "casual"},
    {"知らねえ", "知る", "v5r", "casual of negative"},
    {"食べてえ", "食べる", "v1", "casual of tai-form"},
    // Polite conditionals and the polite negative volitional
    {"来ましたら", "来る", "vk", "conditional -tara of polite"},
    {"書きましたら", "書く", "v5k", "conditional -tara of polite"},
    {"食べませんでしたら", "食べる", "v1", "negative conditional -tara of polite"},
    {"しますれば", "する", "vs-i", "conditional -ba (formal) of polite"},
    {"作りますまい", "作る", "v5r", "negative volitional of polite"},
    // Kansai: the negatives and their past, the past negative なんだ, はる
    {"見いひん", "見る", "v1", "negative (Kansai)"},
    {"来えへん", "来る", "vk", "negative (Kansai)"},
    {"こおへん", "くる", "vk", "negative (Kansai)"},
    {"食べへんかった", "食べる", "v1", "past of negative (Kansai)"},
    {"行かなんだ", "行く", "v5k-s", "negative past -nanda (Kansai)"},
    {"食べなんだ", "食べる", "v1", "negative past -nanda (Kansai)"},
    {"せなんだ", "する", "vs-i", "negative past -nanda (Kansai)"},
    {"行かはる", "行く", "v5k-s", "honorific -haru (Kansai)"},
    {"行かはった", "行く", "v5k-s", "past of honorific -haru (Kansai)"},
    {"食べはる", "食べる", "v1", "honorific -haru (Kansai)"},
    {"しはる", "する", "vs-i", "honorific -haru (Kansai)"},
    {"書いてはる", "書く", "v5k", "honorific -te haru (Kansai)"},
    // The old honorific たまう after the continuative; のたまう inflects as itself
    {"書きたまう", "書く", "v5k", "honorific -tamau"},
    {"書き給う", "書く", "v5k", "honorific -tamau"},
    {"見たまえ", "見る", "v1", "imperative of honorific -tamau"},
    {"読み給え", "読む", "v5m", "imperative of honorific -tamau"},
    {"教えたもう", "教える", "v1", "honorific -tamau"},
    {"のたまわない", "のたまう", "v5u", "negative"},
    {"のたまった", "のたまう", "v5u", "past"},
    // 來る and 為る, the variant kanji, in every form
    {"來ない", "來る", "vk", "negative"},
    {"來た", "來る", "vk", "past"},
    {"來て", "來る", "vk", "te-form"},
    {"來ます", "來る", "vk", "polite"},
    {"來れば", "來る", "vk", "conditional -ba"},
    {"來よう", "來る", "vk", "volitional"},
    {"來い", "來る", "vk", "imperative"},
    {"來られる", "來る", "vk", "passive or potential"},
    {"來させる", "來る", "vk", "causative"},
    {"來ている", "來る", "vk", "progressive"},
    {"為ない", "為る", "vs-i", "negative"},
    {"為た", "為る", "vs-i", "past"},
    {"為て", "為る", "vs-i", "te-form"},
    {"為ます", "為る", "vs-i", "polite"},
    {"為れば", "為る", "vs-i", "conditional -ba"},
    {"為よう", "為る", "vs-i", "volitional"},
    {"為ろ", "為る", "vs-i", "imperative"},
    {"為ず", "為る", "vs-i", "negative -zu"},
    // ずる verbs
    {"論じない", "論ずる", "vz", "negative"},
    {"論ずれば", "論ずる", "vz", "conditional -ba"},
    {"論ぜず", "論ずる", "vz", "negative -zu"},
    {"論じます", "論ずる", "vz", "polite"},
    {"論じて", "論ずる", "vz", "te-form"},
    {"論ぜられる", "論ずる", "vz", "passive or potential"},
};

TEST(Deinflect, TableFormsGiveTheirDictionaryForm) {
  for (const FormCase& c : kForms) {
    const std::vector<Deinflection> got = Deinflect(Euc(c.word));
    // The tag becomes a mask. A tag that maps to 0 could not overlap the classes of any candidate,
    // so the check below stops with the tag's name before the search is blamed.
    const WordClasses want = TagClass(c.tag);
    ASSERT_NE(want, 0u) << c.tag;
    // Form, class and chain must fit in one and the same candidate. Found in three different
    // candidates they would prove nothing. The class test is an overlap, because both sides are
    // masks and may hold more than one class.
    bool found = false;
    for (const Deinflection& d : got)
      found |= d.form == Euc(c.form) && (d.classes & want) != 0 && ChainText(d) == c.chain;
    EXPECT_TRUE(found) << c.word << " should give " << c.form << " (" << c.tag << ") as \""
                       << c.chain << "\"; got:\n"
                       << Shown(got);
  }
}

TEST(Deinflect, EveryCandidateHasAChainADictionaryClassAndComesOnce) {
  for (const FormCase& c : kForms) {
    const std::string word = Euc(c.word);
    const std::vector<Deinflection> got = Deinflect(word);
    // Form and classes together make a candidate distinct, not the form alone. 見られる gives 見る once
    // as v1 and once as v5r, and both may stand in the list; the same form with the same mask may
    // not.
    std::set<std::pair<std::string, WordClasses>> seen;
    for (const Deinflection& d : got) {
      EXPECT_FALSE(d.chain.empty()) << c.word << " → " << Utf8(d.form);
      EXPECT_LE(d.chain.size(), kMaxDeinflectDepth) << c.word;
      // The two class checks form a pair. The first asks for at least one class inside
      // kDictionary, without which the candidate could fit no dictionary line; the second forbids
      // bits outside it, so the classes that merely link one rule to the next must be gone from
      // the result.
      EXPECT_NE(d.classes & kDictionary, 0u) << c.word << " → " << Utf8(d.form);
      EXPECT_EQ(d.classes & ~kDictionary, 0u) << c.word << " → " << Utf8(d.form);
      EXPECT_NE(d.form, word) << c.word;
      EXPECT_FALSE(d.form.empty()) << c.word;
      // The insertion reports false when the pair is already in the set, which is how a repeated
      // candidate is noticed while the set is being filled.
      EXPECT_TRUE(seen.emplace(d.form, d.classes).second)
          << c.word << " gives " << Utf8(d.form) << " twice";
    }
  }
}

TEST(Deinflect, CandidatesComeCheapestFirst) {
  for (const FormCase& c : kForms) {
    // Comparing neighbours is enough to show that the whole list is in order. Equal costs may
    // stand next to each other. Starting at 1 means that a list with no or one candidate passes
    // without an index going out of range.
    const std::vector<Deinflection> got = Deinflect(Euc(c.word));
    for (size_t i = 1; i < got.size(); ++i)
      EXPECT_LE(got[i - 1].cost, got[i].cost) << c.word << "\n" << Shown(got);
  }
}

// Where two dictionary forms fit, the usual analysis comes first.
TEST(Deinflect, TheRegularAnalysisComesBeforeTheRareOne) {
  static const struct Case {
    // Each word has two analyses that fit its ending. できます leaves the stem でき, which is できる
    // without る or, by the godan row, でく with き for く. Both belong in the list; the row fixes
    // which one a reader meets first. A change to a cost in the rule file can reorder such pairs,
    // and this table then tells.
    const char* word;
    const char* first;  // form, tag
    const char* first_tag;
    const char* later;
    const char* later_tag;
  } kCases[] = {
      {"できます", "できる", "v1", "でく", "v5k-s"},          // ichidan before godan
      {"できません", "できる", "v1", "でく", "v5k-s"},
      {"古ければ", "古い", "adj-i", "古ける", "v1"},          // adjective before verb
      {"指示します", "指示", "vs", "指示す", "v5s"},          // する noun before godan す
      {"消します", "消す", "v5s", "消する", "vs-s"},          // godan す before one-kanji する
      {"しない", "する", "vs-i", "しなう", "v5u"},           // an ending before a bare stem
      {"進んでいます", "進む", "v5m", "進ぶ", "v5b"},       // the common row first
      {"論じた", "論ずる", "vz", "論じる", "v1"},             // ずる before じる
      {"たべさせた", "たべさせる", "v1", "たべる", "v1"},    // one rule before two
      {"書いた", "書く", "v5k", "書いる", "v1"},
      {"降ります", "降りる", "v1", "降る", "v5r"},
      {"見られる", "見る", "v1", "見る", "v5r"},
  };
  for (const Case& c : kCases) {
    const std::vector<Deinflection> got = Deinflect(Euc(c.word));
    // Gives the place of the first candidate with this form and an overlapping class. The class is
    // needed as well as the form, because the row for 見られる compares 見る as v1 with 見る as v5r.
    auto at = [&](const char* form, const char* tag) {
      for (size_t i = 0; i < got.size(); ++i)
        if (got[i].form == Euc(form) && (got[i].classes & TagClass(tag)) != 0) return i;
      // Stands for "not found" and is larger than each real index.
      return got.size();
    };
    // Both places have to be checked against the size before they are compared. If the later form
    // were missing, its place would be got.size(), and the order check would pass without having
    // compared two candidates.
    const size_t first = at(c.first, c.first_tag), later = at(c.later, c.later_tag);
    EXPECT_LT(first, got.size()) << c.word << " gives no " << c.first << "\n" << Shown(got);
    EXPECT_LT(later, got.size()) << c.word << " gives no " << c.later << "\n" << Shown(got);
    EXPECT_LT(first, later) << c.word << ": " << c.first << " should come before " << c.later
                            << "\n" << Shown(got);
  }
}

TEST(Deinflect, NoCandidateOfAWrongClass) {
  // word, a form, and a tag that no candidate of that form may fit.
  static const struct Case {
    // The form may well appear in the list under another class, so each row names the class that
    // is wrong. たべた gives たべる, and as v1 that is right; as v5r it would have to be たべった.
    const char* word;
    const char* form;
    const char* tag;
  } kCases[] = {
      {"かいた", "かく", "v5k-s"},      // only 行く has った
      {"いった", "いく", "v5k"},        // a plain godan く verb has いた
      {"たべた", "たべる", "v5r"},      // ichidan past is not godan
      {"かえった", "かえる", "v1"},     // godan past is not ichidan
      {"みない", "みる", "v5r"},        // godan る negative is らない
      {"しない", "しる", "v5r"},
      {"こない", "こる", "v5r"},
      {"かかない", "かく", "v1"},
      {"よんだ", "よる", "v1"},
      {"よんだ", "よる", "v5r"},
      {"かける", "かく", "v1"},         // godan potential
      {"かえる", "かう", "v1"},
      {"たかくない", "たかい", "v1"},
      {"たべます", "たべる", "v5r"},
      {"はなします", "はなす", "vs-i"},
      {"とうた", "とう", "v5u"},        // only 問う-type verbs keep う before た
      {"かった", "かう", "v5u-s"},
      {"かいている", "かく", "v5k-s"},
      {"たべている", "たべる", "v5r"},
      {"いく", "いい", "adj-ix"},       // いい's adverb is よく
      {"いくて", "いい", "adj-ix"},
      {"達しない", "達す", "v5s"},      // a godan す verb's negative is さない
      {"書いとく", "書く", "v5k-s"},
      {"見よ", "見る", "v5r"},          // よ is the ichidan imperative
      {"書きゃ", "書く", "v1"},
      {"食べへん", "食べる", "v5r"},
      {"來ない", "來る", "v5r"},
      {"為ない", "為る", "v5r"},
      {"論ぜず", "論ずる", "v1"},
      {"書かれ", "書かれる", "v5r"},
      // The short causative takes no passive: a contracted causative-passive
      // exists for godan verbs not in す alone
      {"話さされる", "話す", "v5s"},
      {"はなさされる", "はなす", "v5s"},
      {"食べさされる", "食べる", "v1"},
      {"見さされる", "見る", "v1"},
      {"さされる", "する", "vs-i"},
      {"さされる", "する", "vs-s"},
      {"愛さされる", "愛する", "vs-s"},
      {"来さされる", "来る", "vk"},
      {"こさされる", "くる", "vk"},
      {"論じさされる", "論ずる", "vz"},
      {"論じさされる", "論じる", "v1"},
      {"食べさされた", "食べる", "v1"},
      {"話さされない", "話す", "v5s"},
      // 来る's irrealis こ takes the negatives only: its causative and
      // passive have rows of their own (こさせる, こられる)
      {"こせる", "くる", "vk"},
      {"来せる", "来る", "vk"},
      {"こす", "くる", "vk"},
      {"こはる", "くる", "vk"},
      {"來す", "來る", "vk"},
      // Casual endings fuse -ai, -oi and -ui only
      {"たけー", "たけい", "adj-i"},
      {"さみい", "さみい", "adj-i"},
  };
  for (const Case& c : kCases) {
    const std::vector<Deinflection> got = Deinflect(Euc(c.word));
    const WordClasses bad = TagClass(c.tag);
    // A tag that maps to 0 would make the row pass whatever Deinflect returned, because no mask
    // overlaps with 0. This check keeps a mistyped tag from hiding a wrong candidate.
    ASSERT_NE(bad, 0u) << c.tag;
    // Walks all the candidates instead of stopping at a match, so each offending one is reported
    // with the chain that led to it. An empty list passes too; that the right forms are found is
    // the business of kForms.
    for (const Deinflection& d : got)
      EXPECT_FALSE(d.form == Euc(c.form) && (d.classes & bad) != 0)
          << c.word << " must not give " << c.form << " as " << c.tag << " (" << ChainText(d)
          << ")";
  }
}

// An entry spelled as a form of the verb found (誤って of 誤る) against one
// that only shares its kana (下 and した, the past of する).
TEST(Deinflect, InflectsFromTellsAFormOfTheVerbFromAHomophone) {
  static const struct Case {
    // The word is the spelling of an entry, compared as written and not by its sound. 北 is read
    // きた, but only the spelling きた has an ending that leads back to くる.
    const char* word;
    const char* form;
    const char* tag;
    // True needs a chain of rules from the word to the form and a class that overlaps the tag. 誤って
    // leads to 誤る as v5r, so the same pair asked for as v1 is false.
    bool inflects;
  } kCases[] = {
      {"誤って", "誤る", "v5r", true},    {"あやまって", "あやまる", "v5r", true},
      {"下", "する", "vs-i", false},      {"した", "する", "vs-i", true},
      {"北", "くる", "vk", false},        {"きた", "くる", "vk", true},
      {"誤って", "誤る", "v1", false},    // the class must fit too
      {"誤る", "誤る", "v5r", false},     // a word is no inflection of itself
      {"書かされる", "書く", "v5k", true}, {"話さされる", "話す", "v5s", false},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(InflectsFrom(Euc(c.word), Euc(c.form), TagClass(c.tag)), c.inflects)
        << c.word << " of " << c.form << " (" << c.tag << ")";
}

TEST(Deinflect, WordsWithoutAnInflectedEndingGiveNothing) {
  // Besides the empty word and plain ASCII these are nouns with no inflected ending, and a long
  // mark standing alone. The mark closes casual forms such as たけー, but by itself it must not be
  // taken for one.
  static const char* const kWords[] = {"", "cat", "ねこ", "日本", "ー"};
  for (const char* w : kWords) {
    const std::vector<Deinflection> got = Deinflect(Euc(w));
    EXPECT_TRUE(got.empty()) << w << " gives\n" << Shown(got);
  }
}

TEST(Deinflect, AnEndingMustBeginOnACharacter) {
  // A JIS X 0212 character (three bytes, 0x8F first) whose last two bytes
  // look like た, then い: the たい rule must not cut the character.
  const std::string word = "\x8F" + Euc("たい");
  // What a plain comparison of bytes would produce. The word is 8F A4 BF A4 A4: one three-byte
  // character followed by い. The last four bytes equal たい, so removing them and adding る would
  // leave 8F A4 EB, a different character that was never in the word.
  const std::string cut = "\x8F" + Euc("る");
  for (const Deinflection& d : Deinflect(word)) EXPECT_NE(d.form, cut) << ChainText(d);
  // The same bytes after an ASCII letter are a real た.
  bool found = false;
  // The counterpart that must work: after a single-byte letter the same four bytes do begin on a
  // character, so the rule applies and leaves the letter with る. Without it the loop above would
  // also pass if the たい rule matched nothing at all.
  for (const Deinflection& d : Deinflect("x" + Euc("たい"))) found |= d.form == "x" + Euc("る");
  EXPECT_TRUE(found);
}

TEST(Deinflect, HostileInputStaysBounded) {
  // A word of regular grammar carried to excess: たべ, twenty times させられ and なかった make 4 + 160 + 8 =
  // 172 bytes. Nearly each step back leaves another ending that can be undone, so the limit on
  // depth has to end the chain.
  std::string repeated = Euc("たべ");
  for (int i = 0; i < 20; ++i) repeated += Euc("させられ");
  repeated += Euc("なかった");
  // Three kana that can be read as endings again and again, repeated up to the length limit. Each
  // round adds 6 bytes but asks for 8 to be free, so the result ends at least 2 bytes below the
  // limit and is still searched.
  std::string endings;
  while (endings.size() + 8 <= kMaxDeinflectWordBytes) endings += Euc("ないた");
  // The third word has exactly the greatest length allowed and no ending. The fourth puts 100000
  // bytes of A4 after ないない; as A4 A4 is い in EUC-JP, that is a run of 50000 い.
  const std::string words[] = {repeated, endings, std::string(kMaxDeinflectWordBytes, 'a'),
                               Euc("ないない") + std::string(100000, '\xA4')};
  for (const std::string& w : words) {
    const std::vector<Deinflection> got = Deinflect(w);
    // Strictly less, so a word that fills the list up to the cap counts as a failure. The cap is a
    // last resort, and these inputs should be held down by the limits on length and depth before
    // it is reached.
    EXPECT_LT(got.size(), kMaxDeinflectForms) << w.size();
    for (const Deinflection& d : got) {
      EXPECT_FALSE(d.chain.empty());
      EXPECT_LE(d.chain.size(), kMaxDeinflectDepth);
    }
  }
  // The chain for a long run of causative-passives is undone as far as the depth allows.
  EXPECT_FALSE(Deinflect(repeated).empty());
  // The word ends in a real た, so the past rule would apply if the search ran. It is refused for
  // its length, which is one letter plus た over the limit, and gives an empty list and not the
  // candidates of a shortened word.
  EXPECT_TRUE(Deinflect(std::string(kMaxDeinflectWordBytes + 1, 'a') + Euc("た")).empty());
}

// The search taken one candidate at a time, as the text reader takes it:
// one search reused from word to word (a long hostile one among them, and
// one left half done) gives each word's candidates as Deinflect does, in
// order of cost, the outermost rule first in each chain.
TEST(Deinflect, AReusedSearchTakenStepByStepGivesDeinflectsCandidates) {
  std::string hostile;
  while (hostile.size() + 8 <= kMaxDeinflectWordBytes) hostile += Euc("ないた");
  // The long word comes first, so that its many forms are in the search object when the short one
  // starts. Anything not cleared would then show up among the candidates of させられなかった.
  std::vector<std::string> words = {hostile, Euc("させられなかった")};
  for (const FormCase& c : kForms) words.push_back(Euc(c.word));
  // A word over the limit has no candidates, but it too must clear the search: otherwise the forms
  // of the word before it would be handed out again. The ordinary word after it shows that the
  // search still works after such a refusal.
  words.push_back(std::string(kMaxDeinflectWordBytes + 1, 'a') + Euc("た"));
  words.push_back(Euc("書かされなかった"));
  // Made once, outside the loop, since carrying it from word to word is what is being tested.
  // StartDeinflections must be called before the first NextDeinflection for each word.
  DeinflectSearch search;
  for (const std::string& w : words) {
    StartDeinflections(w, search);
    std::vector<Deinflection> got;
    // Holds the cost of the candidate before. Zero is a fair start because no rule costs less than
    // that.
    int cost = 0;
    // Each call that returns true has added one candidate, found at the back of search.candidates;
    // false means that the word has no more. The loop takes each one as it comes and does not wait
    // for the whole list.
    while (NextDeinflection(search)) {
      const DeinflectCandidate& c = search.candidates.back();
      // In a DeinflectCandidate the form is not a spelling but picks the entry of search.reached
      // that holds the cost. SpelledDeinflection is what turns the candidate into text, and it
      // needs the search for that, so it has to run before the next word starts.
      EXPECT_GE(search.reached[c.form].cost, cost) << Utf8(w);
      cost = search.reached[c.form].cost;
      got.push_back(SpelledDeinflection(search, c));
      // The outermost rule can be named without spelling out the chain. Its answer must agree with
      // the full chain, whose front is the rule that is undone first.
      EXPECT_EQ(OutermostRuleName(search, c), got.back().chain.front()) << Utf8(w);
    }
    const std::vector<Deinflection> want = Deinflect(w);
    // Fatal on unequal sizes, because the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), want.size()) << Utf8(w) << "\n" << Shown(got) << "want\n" << Shown(want);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].form, want[i].form) << Utf8(w);
      EXPECT_EQ(got[i].classes, want[i].classes) << Utf8(w);
      EXPECT_EQ(got[i].cost, want[i].cost) << Utf8(w);
      EXPECT_EQ(got[i].chain, want[i].chain) << Utf8(w);
      // The steps are compared through the line they print, which covers the form and the label of
      // each step in one string.
      EXPECT_EQ(ChainLine(w, got[i].steps), ChainLine(w, want[i].steps)) << Utf8(w);
    }
    // Left half done: the next word must not see this one's forms.
    StartDeinflections(w, search);
    // The return value does not matter here: for a word with candidates one has been taken and the
    // rest are left waiting, and for a word without any the call has merely returned false. Either
    // way the next round begins with a used search.
    NextDeinflection(search);
  }
}

TEST(Deinflect, LineClassesReadsTagGroupsOnly) {
  static const struct Case {
    const char* line;
    // The union of the classes in all the tag groups of the line, whatever the sense they stand
    // at. 食い has (n,v5u) and later (v5k), so both bits are expected. Zero means that nothing on
    // the line inflects: n, vi and vt have no bit, a group without its closing parenthesis is not
    // read, and final and masu are class names for the rule file alone.
    WordClasses classes;
  } kCases[] = {
      {"食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on (e.g. a salary)/(P)/", kV1},
      {"為る [する] /(oK) (vs-i) (1) (uk) to do/(suf,vs-i) (15) verbalizing suffix/", kVsI},
      {"行く [いく] /(v5k-s,vi) (1) to go/(aux-v) (7) to continue/(P)/", kV5kS},
      {"来る [きたる] /(adj-pn) (1) next/(v5r,vi) (2) to come/", kV5r},
      {"来る [くる] /(vk,vi) (1) to come/(vk,vi,aux-v) (2) to come back/(P)/", kVk},
      {"勉強 [べんきょう] /(n,vs) (1) study/(P)/", kVs},
      {"愛する [あいする] /(vs-s,vt) (1) to love/", kVsS},
      {"信ずる [しんずる] /(vz,vt) to believe/", kVz},
      {"問う [とう] /(v5u-s,vt) (1) to ask/", kV5uS},
      {"有る [ある] /(v5r-i,vi) (1) to be/", kV5rI},
      {"高い [たかい] /(adj-i) (1) high/tall/(P)/", kAdjI},
      {"いい /(adj-ix) (1) good/", kAdjIx},
      {"良い [よい] /(adj) good/", kAdjI},
      {"呉れる [くれる] /(v1-s,vt) (1) to give/", kV1},
      {"見易い [みやすい] /(adj-i) easy to see/v1 is no tag outside parentheses/", kAdjI},
      {"食い [くい] /(n,v5u) (1) eating/(v5k) (2) x/", kV5u | kV5k},
      {"猫 [ねこ] /(n) (1) cat/(n) (2) shamisen/", 0},
      {"X /(of a smell, noise, etc.) x/(final) (masu) not tags/", 0},
      {"X /(v5r to do/", 0},
      {"", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(LineClasses(Euc(c.line)), c.classes) << c.line;
}

TEST(Deinflect, ChainTextJoinsOutermostFirst) {
  static const struct Case {
    // The order is that of undoing, so the first name is the ending nearest the end of the word.
    // An empty chain gives an empty text, and a single name stands without "of".
    std::vector<std::string> chain;
    const char* text;
  } kCases[] = {
      {{}, ""},
      {{"past"}, "past"},
      {{"negative", "polite"}, "negative of polite"},
      {{"past", "negative", "causative"}, "past of negative of causative"},
  };
  for (const Case& c : kCases) {
    // Nothing but the chain is filled in, so the text has to come from the chain alone.
    Deinflection d;
    d.chain = c.chain;
    EXPECT_EQ(ChainText(d), c.text);
  }
}

// Whole-EDICT check: each word finds its dictionary line through a candidate
// whose classes fit the line's tags.

// ZELK_EDICT, else the test data's copy of the whole EDICT, else Debian's.
std::string EdictPath() {
  const char* path = std::getenv("ZELK_EDICT");
  // A variable that is set but empty counts as not set. A path given here is returned without a
  // look at the file: if it cannot be opened the test is skipped, and the other places are not
  // tried.
  if (path && *path) return path;
  const char* data = std::getenv("ZELK_DATA_DIR");
  const std::string copy = data && *data ? std::string(data) + "/edict" : std::string();
  // The copy is used only if it can be opened, so a data directory without an edict file falls
  // through to the system's path.
  if (!copy.empty() && std::ifstream(copy)) return copy;
  return "/usr/share/edict/edict";
}

struct EdictLine {
  std::string headword, reading;
  WordClasses classes;
};

// The headword and reading of an EDICT line: "HEADWORD [READING] /glosses/".
std::pair<std::string_view, std::string_view> Keys(std::string_view line) {
  // The results are views into the line and copy nothing, so they last as long as the text behind
  // the line. Searching for single ASCII bytes works on EUC-JP because no byte of a kana or kanji
  // lies in the ASCII range.
  size_t space = line.find(' ');
  if (space == std::string_view::npos) return {line, {}};
  std::string_view headword = line.substr(0, space);
  std::string_view reading;
  // The bracket must come directly after the first space; on a line such as "いい /(adj-ix) ..." the
  // reading stays empty, so a bracket inside the glosses is not taken for one. For "食べる [たべる] /"
  // the space is at byte 6 and the closing bracket at 14, so the reading starts at 8 and has 14 -
  // 6 - 2 = 6 bytes, three kana. Without a closing bracket it stays empty too.
  if (space + 1 < line.size() && line[space + 1] == '[') {
    size_t close = line.find(']', space);
    if (close != std::string_view::npos) reading = line.substr(space + 2, close - space - 2);
  }
  return {headword, reading};
}

TEST(DeinflectEdict, InflectedWordsFindTheirLines) {
  std::ifstream in(EdictPath(), std::ios::binary);
  // The dictionary is no part of the sources, so its absence skips the test instead of failing it.
  if (!in) GTEST_SKIP() << "no EDICT at " << EdictPath();
  std::stringstream bytes;
  bytes << in.rdbuf();
  // Holds the whole dictionary for the rest of the test. The lines, headwords and readings below
  // are views into this string, so it must neither change nor go away while they are in use.
  const std::string file = bytes.str();

  static const struct Case {
    const char* word;
    const char* headword;  // of the line that must be found
    const char* reading;
    bool first;            // its form is the first candidate that has a line at all
  } kCases[] = {
      {"たべた", "食べる", "たべる", true},
      {"たべません", "食べる", "たべる", true},
      {"行った", "行く", "いく", true},
      {"読まなかった", "読む", "よむ", true},
      {"高くない", "高い", "たかい", true},
      {"来ない", "来る", "くる", true},
      {"した", "為る", "する", true},
      {"見られる", "見る", "みる", false},  // 見られる has a line of its own
      {"たべさせられなかった", "食べる", "たべる", false},
      {"静かな", "静か", "しずか", true},
      {"きれいじゃなかった", "綺麗", "きれい", true},
      // The examples, and its ordering faults
      {"書いてしまった", "書く", "かく", true},
      {"書いておく", "書く", "かく", true},
      {"書いてある", "書く", "かく", true},
      {"書かないで", "書く", "かく", true},
      {"休み", "休む", "やすむ", true},
      {"設定され", "設定", "せってい", true},
      {"高いです", "高い", "たかい", true},
      {"達しない", "達する", "たっする", true},
      {"見よ", "見る", "みる", true},
      {"必要ならば", "必要", "ひつよう", true},
      {"できます", "出来る", "できる", true},
      {"できません", "出来る", "できる", true},
      {"古ければ", "古い", "ふるい", true},
      {"指示します", "指示", "しじ", true},
      {"設定しておきます", "設定", "せってい", true},
      {"発せられます", "発する", "はっする", true},
      {"課せられない", "課する", "かする", true},
      {"論じた", "論ずる", "ろんずる", true},
      {"使いたいです", "使う", "つかう", true},
      {"書いてしまいました", "書く", "かく", true},
  };
  // What the single pass over the dictionary collects for one case. Places are indexes into
  // candidates, where a smaller one means a cheaper analysis, and SIZE_MAX means that no line has
  // fitted so far.
  struct Want {
    std::vector<Deinflection> candidates;
    std::set<std::pair<std::string, std::string>> found;  // (headword, reading) of fitting lines
    size_t first_fit = SIZE_MAX;  // the first candidate that fits any line
    size_t wanted_fit = SIZE_MAX; // the first candidate that fits the wanted line
  };
  std::vector<Want> wants;
  std::set<std::string> forms;
  for (const Case& c : kCases) {
    // One entry per case in the same order, so that wants[k] and kCases[k] belong together in both
    // loops below.
    wants.push_back({Deinflect(Euc(c.word)), {}});
    // All the forms of all the cases in one set, used to decide quickly whether a line concerns
    // any of them.
    for (const Deinflection& d : wants.back().candidates) forms.insert(d.form);
  }

  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find('\n', start);
    // Lets a last line without a newline be read like the others; start then moves past the end of
    // the file and the loop stops.
    if (end == std::string::npos) end = file.size();
    const std::string_view line(file.data() + start, end - start);
    start = end + 1;
    const auto [headword, reading] = Keys(line);
    // A filter for speed. Most lines of a dictionary match no form, and for these the tags are not
    // parsed and the cases are not walked. Lines that pass are still checked against each
    // candidate below, so the filter decides nothing about the result.
    const bool by_headword = forms.count(std::string(headword)) != 0;
    const bool by_reading = !reading.empty() && forms.count(std::string(reading)) != 0;
    if (!by_headword && !by_reading) continue;
    const WordClasses classes = LineClasses(line);
    for (size_t k = 0; k < wants.size(); ++k) {
      Want& w = wants[k];
      // Both keys must match, since one spelling can head several lines: 来る is listed under くる and
      // under きたる.
      const bool wanted = headword == Euc(kCases[k].headword) && reading == Euc(kCases[k].reading);
      for (size_t i = 0; i < w.candidates.size(); ++i) {
        const Deinflection& d = w.candidates[i];
        // A candidate may meet the line by its kanji or by its kana: できます gives できる, which is the
        // reading of 出来る. The class must overlap the tags as well, which keeps out words that
        // merely look like the form.
        if ((d.form != headword && d.form != reading) || (d.classes & classes) == 0) continue;
        w.found.emplace(headword, reading);
        // The smaller place is kept because lines arrive in the order of the file, not in the
        // order of the candidates. A line that fits a costly candidate may come long before the
        // one that fits the cheapest.
        w.first_fit = std::min(w.first_fit, i);
        if (wanted) w.wanted_fit = std::min(w.wanted_fit, i);
      }
    }
  }

  for (size_t i = 0; i < wants.size(); ++i) {
    const Case& c = kCases[i];
    std::string found;
    for (const auto& [h, r] : wants[i].found) found += "  " + Utf8(h) + " [" + Utf8(r) + "]\n";
    // Holds for each case, whatever its flag says about the order. On failure the message lists
    // the lines that were found instead, with headword and reading.
    EXPECT_TRUE(wants[i].found.count({Euc(c.headword), Euc(c.reading)}))
        << c.word << " should find " << c.headword << " [" << c.reading << "]; found:\n"
        << found;
    // The order is judged only where the case asks for it. The two SIZE_MAX checks protect the
    // indexes below; a wanted line that was not found has already been reported by the check
    // above.
    if (c.first && wants[i].wanted_fit != SIZE_MAX && wants[i].first_fit != SIZE_MAX) {
      // Compares the spellings and not the places, since one form can stand in the list twice with
      // different classes. Candidates that have no line do not count: 古ければ may also give 古ける, and
      // what matters is that 古い is the first form the dictionary knows.
      EXPECT_EQ(wants[i].candidates[wants[i].first_fit].form,
                wants[i].candidates[wants[i].wanted_fit].form)
          << c.word << ": " << Utf8(wants[i].candidates[wants[i].first_fit].form)
          << " comes before " << c.headword << "\n" << Shown(wants[i].candidates);
    }
  }
}

}  // namespace
}  // namespace zelk
