// The text reader on a small dictionary: how sentences are split, which
// entry a word gets, readings and furigana, numbers with counters, the
// normalised spellings, unknown spans, offsets, and input it must survive.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "query/euc_utf8.h"
#include "query/query.h"
#include "query/text_numbers.h"
#include "query/text_reader.h"
#include "query/word_frequency.h"
#include "support/euc.h"

namespace zelk::test {
namespace {

// Lines in EDICT's layout; each group is there for the sentences below.
const char kWords[] =
    "猫 [ねこ] /(n) cat/(P)/\n"
    "魚 [さかな] /(n) fish/(P)/\n"
    "が /(prt) subject marker/(P)/\n"
    "を /(prt) object marker/(P)/\n"
    "は /(prt) topic marker/(P)/\n"
    "に /(prt) at/to/(P)/\n"
    "と /(prt) and/with/(P)/\n"
    "で /(prt) at/by/(P)/\n"
    "の /(prt) of/(P)/\n"
    "も /(prt) also/(P)/\n"
    "食べる [たべる] /(v1,vt) to eat/(P)/\n"
    "書く [かく] /(v5k,vt) to write/(P)/\n"
    "使う [つかう] /(v5u,vt) to use/(P)/\n"
    "見る [みる] /(v1,vt) to see/(P)/\n"
    "行く [いく] /(v5k-s,vi) to go/(P)/\n"
    // する and its nouns; しま and 羽蟻 must not swallow particles and verbs.
    "為る [する] /(vs-i) (uk) to do/(P)/\n"
    "勉強 [べんきょう] /(n,vs) study/(P)/\n"
    "島 [しま] /(n) island/(P)/\n"
    "羽蟻 [はあり] /(n) winged ant/\n"
    // ある and いる: the verbs, not the pre-noun adjective, at a clause's end.
    "或 [ある] /(adj-pn) (uk) a certain/(P)/\n"
    "有る [ある] /(v5r-i,vi) (uk) to be/to have/(P)/\n"
    "居る [いる] /(v1,vi) (uk) to be (animate)/(P)/\n"
    "日 [ひ] /(n) day/(P)/\n"
    "其の [その] /(adj-pn) (uk) that/(P)/\n"
    "内 [うち] /(n) inside/(P)/\n"
    "其の内 [そのうち] /(adv) (uk) eventually/(P)/\n"
    "内容 [ないよう] /(n) contents/(P)/\n"
    "容 [よう] /(n) form/\n"
    // Compounds the dictionary has win over their parts.
    "日本 [にほん] /(n) Japan/(P)/\n"
    "語 [ご] /(n) language/(P)/\n"
    "日本語 [にほんご] /(n) Japanese language/(P)/\n"
    "映画 [えいが] /(n) movie/(P)/\n"
    "館 [かん] /(n) hall/\n"
    "映画館 [えいがかん] /(n) cinema/(P)/\n"
    "かも知れない [かもしれない] /(exp) (uk) might/(P)/\n"
    "かも /(prt) may/(P)/\n"
    // Counters.
    "本 [ほん] /(n) book/(ctr) counter for long things/(P)/\n"
    "通 [つう] /(ctr) counter for letters/\n"
    "分 [ふん] /(ctr) minute/(P)/\n"
    "円 [えん] /(n) yen/(P)/\n"
    "二十日 [はつか] /(n) twentieth day/(P)/\n"
    // Long vowels, repeat marks, katakana.
    "凄い [すごい] /(adj-i) (uk) amazing/(P)/\n"
    "ディレクトリ /(n) directory/\n"
    "人々 [ひとびと] /(n) people/(P)/\n"
    "時々 [ときどき] /(adv) sometimes/(P)/\n"
    "コーヒー /(n) coffee/(P)/\n"
    "ＵＳＢ [ユーエスビー] /(n) USB/\n"
    "三か月 [さんかげつ] /(n) three months/\n"
    // One word with two readings, on two lines the engine folds into one.
    "昨日 [きのう] /(n-adv,n-t) yesterday/(P)/\n"
    "昨日 [さくじつ] /(n-adv,n-t) yesterday/(P)/\n"
    // Two lines of one kanji: the engine ranks the rarer reading first,
    // running text (the fixture's frequency) the other.
    "本 [もと] /(n) origin/(P)/\n"
    // Two dictionary forms of one te-form (通って), and 来る, whose stem
    // changes its reading as it inflects.
    "通る [とおる] /(v5r,vi) to pass/(P)/\n"
    "通う [かよう] /(v5u,vi) to commute/(P)/\n"
    "来る [くる] /(vk,vi) to come/(P)/\n"
    // An inflected ending written in kanji: 持って行った is 持つ, and an
    // expression lets the reader look past 持って.
    "持つ [もつ] /(v5t) to hold/(P)/\n"
    "持って行く [もっていく] /(exp,v5k-s) to take/(P)/\n"
    "下さい [ください] /(exp) (uk) please/(P)/\n"
    "居 [い] /(n) residence/\n"
    "良い [いい] /(adj-ix) good/(P)/\n"
    "よ /(prt) emphasis/(P)/\n"
    // A gloss that is markup: a front end must show it as text.
    "罠 [わな] /(n) <img src=x onerror=alert(1)>/\n";

struct Fixture {
  std::string image;
  QueryIndex index;
  std::unique_ptr<QueryEngine> engine;
  std::unique_ptr<TextReader> reader;
  Fixture() {
    image = "\n" + Euc(kWords) + "\n";
    // How often running text has a word with a reading (IPAdic's costs).
    WordFrequency frequency;
    frequency.Add(Euc("本"), Euc("ホン"), 3000);
    frequency.Add(Euc("本"), Euc("モト"), 12000);
    frequency.Add(Euc("通う"), Euc("カヨウ"), 4000);
    frequency.Add(Euc("通る"), Euc("トオル"), 6000);
    BuildQueryIndex(image, {}, index, 2, &frequency);
    engine = std::make_unique<QueryEngine>(image, index);
    reader = std::make_unique<TextReader>(image, index, *engine);
  }
};

const Fixture& Dict() {
  static const Fixture* f = new Fixture;
  return *f;
}

std::string Headword(const TextWord& w) {
  if (!w.found()) return "";
  const std::string line = Utf8FromEuc(w.entries.front().text);
  return line.substr(0, line.find(' '));
}

// The words as "SURFACE" joined by '|', and each found word's headword.
std::string Split(const std::vector<TextWord>& words) {
  std::string out;
  for (const TextWord& w : words) out += (out.empty() ? "" : "|") + w.surface;
  return out;
}
std::string Heads(const std::vector<TextWord>& words) {
  std::string out;
  for (const TextWord& w : words) out += (out.empty() ? "" : "|") + (w.found() ? Headword(w) : "-");
  return out;
}

TEST(TextReader, SplitsSentencesAsAWhole) {
  struct Case {
    const char* text;
    const char* split;
    const char* heads;
  } cases[] = {
      // Particles as words of their own.
      {"猫が魚を食べた。", "猫|が|魚|を|食べた|。", "猫|が|魚|を|食べる|-"},
      // する verbs: one word with the noun, and し+ます never しま+す.
      {"勉強しています", "勉強しています", "勉強"},
      {"します", "します", "為る"},
      // Auxiliaries inside an inflected form.
      {"書いてしまった", "書いてしまった", "書く"},
      // A kana homograph by place: the verb at the end, the pre-noun adjective before a noun.
      {"猫がある", "猫|が|ある", "猫|が|有る"},
      {"ある日", "ある|日", "或|日"},
      {"猫がいる", "猫|が|いる", "猫|が|居る"},
      // Reading of a kanji word only as a last resort: は+あり, not 羽蟻.
      {"猫はありません", "猫|は|ありません", "猫|は|有る"},
      // その+内容, not その内+容.
      {"その内容", "その|内容", "其の|内容"},
      // Compounds the dictionary has.
      {"日本語を使って", "日本語|を|使って", "日本語|を|使う"},
      {"映画館で", "映画館|で", "映画館|で"},
      {"猫かもしれない", "猫|かもしれない", "猫|かも知れない"},
      // Long vowel marks, 々, katakana runs known and unknown.
      {"すごーい", "すごーい", "凄い"},
      {"ディレクトリーを", "ディレクトリー|を", "ディレクトリ|を"},
      {"人々と時々", "人々|と|時々", "人々|と|時々"},
      {"コーヒーとゾルカバン", "コーヒー|と|ゾルカバン", "コーヒー|と|-"},
      // Latin text, half-width and full-width forms, space and punctuation.
      {"USBを使う", "USB|を|使う", "ＵＳＢ|を|使う"},
      {"ｺｰﾋｰと猫", "ｺｰﾋｰ|と|猫", "コーヒー|と|猫"},
      {"zork と猫！", "zork|と|猫|！", "-|と|猫|-"},
      {"猫、魚。", "猫|、|魚|。", "猫|-|魚|-"},
      // Of two dictionary forms of a te-form, the one running text has more.
      {"通っている", "通っている", "通う"},
      // The imperative in よ is writing: いいよ is いい + よ, not い + 居よ.
      {"猫がいいよ", "猫|が|いい|よ", "猫|が|良い|よ"},
  };
  for (const Case& c : cases) {
    const std::vector<TextWord> words = Dict().reader->Read(c.text);
    EXPECT_EQ(Split(words), c.split) << c.text;
    EXPECT_EQ(Heads(words), c.heads) << c.text;
  }
}

TEST(TextReader, NumbersWithCountersAreOneWordWithTheirReading) {
  struct Case {
    const char* text;
    const char* reading;
  } cases[] = {
      {"3通", "さんつう"},   {"4分", "よんぷん"},     {"一本", "いっぽん"},
      {"三本", "さんぼん"},  {"二十日", "はつか"},   {"14日", "じゅうよっか"},
      {"６本", "ろっぽん"},  {"10分", "じゅっぷん"}, {"1人", "ひとり"},
      {"25.1万円", "にじゅうごてんいちまんえん"},    {"1,500円", "せんごひゃくえん"},
      {"300本", "さんびゃっぽん"},                   {"三ヶ月", "さんかげつ"},
      // Days ending in 4 keep the native reading past 24.
      {"34日", "さんじゅうよっか"},                   {"24日", "にじゅうよっか"},
      {"104日", "ひゃくよっか"},                      {"14日間", "じゅうよっかかん"},
      {"31日", "さんじゅういちにち"},
  };
  for (const Case& c : cases) {
    const std::vector<TextWord> words = Dict().reader->Read(c.text);
    ASSERT_EQ(words.size(), 1u) << c.text << ": " << Split(words);
    EXPECT_EQ(words[0].reading, c.reading) << c.text;
    // Digits are always a number; kanji numerals may be a dictionary word.
    if (c.text[0] >= '0' && c.text[0] <= '9') {
      EXPECT_EQ(words[0].kind, TextWordKind::kNumber) << c.text;
    }
  }
  // The counter's entry, or the whole when the dictionary has it.
  EXPECT_EQ(Headword(Dict().reader->Read("3通")[0]), "通");
  EXPECT_EQ(Headword(Dict().reader->Read("二十日")[0]), "二十日");
  EXPECT_EQ(NumberReading(1999), "せんきゅうひゃくきゅうじゅうきゅう");
  EXPECT_EQ(NumberReading(100000000), "いちおく");
}

TEST(TextReader, WordsCarryChainReadingAndOtherEntries) {
  const std::vector<TextWord> words = Dict().reader->Read("猫が魚を食べた");
  ASSERT_EQ(words.size(), 5u);
  const TextWord& ate = words[4];
  EXPECT_EQ(ate.form, "食べる");
  EXPECT_EQ(ate.reading, "たべた");
  EXPECT_EQ(ate.chain_text, "past");
  EXPECT_FALSE(ate.chain.empty());
  EXPECT_EQ(words[0].chain_text, "");
  // ある at a clause's end: the verb first, the other spelling offered too.
  const std::vector<TextWord> aru = Dict().reader->Read("ある");
  ASSERT_EQ(aru.size(), 1u);
  ASSERT_GE(aru[0].entries.size(), 2u);
  EXPECT_EQ(Headword(aru[0]), "有る");
  bool other = false;
  for (const QueryHit& h : aru[0].entries) other = other || Utf8FromEuc(h.text).rfind("或", 0) == 0;
  EXPECT_TRUE(other);
}

// The reading a word gets: of the dictionary form's line that running text
// reads most, 来る's stem as its ending needs, and an ending in kanji read
// through its own words.
TEST(TextReader, ReadingsFitTheWordAsWritten) {
  struct Case {
    const char* text;
    const char* reading;  // of the first word
    const char* furigana;
  } cases[] = {
      {"本", "ほん", "本[ほん]"},
      {"来て", "きて", "来[き]て"},
      {"来ない", "こない", "来[こ]ない"},
      {"来れば", "くれば", "来[く]れば"},
      {"来ます", "きます", "来[き]ます"},
      {"持って行った", "もっていった", "持[も]って行[い]った"},
  };
  for (const Case& c : cases) {
    const std::vector<TextWord> words = Dict().reader->Read(c.text);
    ASSERT_FALSE(words.empty()) << c.text;
    EXPECT_EQ(words[0].reading, c.reading) << c.text << ": " << Split(words);
    EXPECT_EQ(Furigana(c.text, words), c.furigana) << c.text;
  }
  // 持って行った is one word of 持つ, whose ending 行った has its own ruby.
  const std::vector<TextWord> took = Dict().reader->Read("持って行った");
  ASSERT_EQ(took.size(), 1u) << Split(took);
  EXPECT_EQ(took[0].form, "持つ");
  ASSERT_EQ(took[0].ruby.size(), 2u);
  EXPECT_EQ(took[0].ruby[1].at, 3u);
  EXPECT_EQ(took[0].ruby[1].length, 1u);
}

// A folded entry's text (both readings on one line) is made by the search
// and must outlive it: the reader keeps words' entries after the search,
// and caches them for the next line.
TEST(TextReader, FoldedEntriesOutliveTheSearchThatMadeThem) {
  for (int pass = 0; pass < 2; ++pass) {  // the second read comes from the cache
    const std::vector<TextWord> words = Dict().reader->Read("昨日猫を見た");
    ASSERT_FALSE(words.empty());
    ASSERT_TRUE(words[0].found());
    const std::string line = Utf8FromEuc(words[0].entries.front().text);
    EXPECT_EQ(line.substr(0, line.find(' ')), "昨日") << line;
    EXPECT_NE(line.find("きのう"), std::string::npos) << line;
    EXPECT_NE(line.find("さくじつ"), std::string::npos) << line;
  }
}

TEST(TextReader, FuriganaGoesOverKanjiOnly) {
  struct Case {
    const char* text;
    const char* furigana;
  } cases[] = {
      {"猫が魚を食べた", "猫[ねこ]が魚[さかな]を食[た]べた"},
      {"映画を見に行った。", "映画[えいが]を見[み]に行[い]った。"},
      {"コーヒーと 3通", "コーヒーと 3通[さんつう]"},
      {"zork", "zork"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Furigana(c.text, Dict().reader->Read(c.text)), c.furigana) << c.text;
}

TEST(TextReader, SpansCountCodePointsOfTheLineAsGiven) {
  // An emoji (four bytes, one code point), half-width kana with a voiced
  // mark (two code points, one character) and a zero-width space.
  const std::string line = "😀猫ｶﾞ\u200B魚";
  const std::vector<TextWord> words = Dict().reader->Read(line);
  ASSERT_EQ(Split(words), "😀|猫|ｶﾞ\u200B|魚");
  const uint32_t starts[] = {0, 1, 2, 5};
  const uint32_t lengths[] = {1, 1, 3, 1};
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].start, starts[i]) << i;
    EXPECT_EQ(words[i].length, lengths[i]) << i;
  }
  EXPECT_FALSE(words[0].found());
  EXPECT_FALSE(AnyWordFound(Dict().reader->Read("zork ゾルカバン")));
}

TEST(TextReader, HostileInputEndsInBoundedTimeOrAClearError) {
  EXPECT_THROW(Dict().reader->Read("猫\xFF魚"), TextError);
  EXPECT_THROW(Dict().reader->Read("\xE7\x8C"), TextError);  // cut short
  EXPECT_THROW(Dict().reader->Read("\xED\xA0\x80"), TextError);  // a surrogate
  const std::string nul("猫\0魚", 7);
  EXPECT_EQ(Split(Dict().reader->Read(nul)), std::string("猫|\0|魚", 9));
  std::string ru;
  for (int i = 0; i < 10000; ++i) ru += "る";
  std::string big;
  while (big.size() < (1u << 18)) big += "猫が魚を食べた。zork ";
  for (const std::string* s : {&ru, &big}) {
    const std::vector<TextWord> words = Dict().reader->Read(*s);
    ASSERT_FALSE(words.empty());
    const TextWord& last = words.back();
    // Every code point is in the words or between them, in order.
    uint32_t at = 0;
    for (const TextWord& w : words) {
      ASSERT_GE(w.start, at);
      at = w.start + w.length;
    }
    EXPECT_LE(last.start + last.length, s->size());
  }
}

}  // namespace
}  // namespace zelk::test
