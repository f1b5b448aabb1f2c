// KANJIDIC: real lines into fields, the file's load, lookup, and the ranking on the whole KANJIDIC.
#include "query/kanjidic.h"

#include "query/query.h"
#include "query/query_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

std::string Joined(const std::vector<std::string_view>& list) {
  std::string out;
  for (std::string_view s : list) {
    if (!out.empty()) out += ' ';
    out += Utf8(std::string(s));
  }
  return out;
}

// Real lines of Debian's KANJIDIC, cut where marked "...", and the fields
// read from them (readings and meanings as space-separated UTF-8 lists;
// meanings joined by "|").
struct LineCase {
  const char* line;
  const char* kanji;
  uint16_t jis;
  uint32_t unicode;
  int radical, nelson_radical, grade, strokes, frequency, jlpt;
  const char* on;
  const char* kun;
  const char* nanori;
  const char* radical_names;
  const char* meanings;
  std::size_t other;
};

const LineCase kLines[] = {
    // Everything present, one reading of each kind.
    {"猫 472D U732b B94 G8 S11 XJ15F25 F1702 J2 N2893 V3586 Ymao1 Ymao2 Wmyo ビョウ ねこ {cat} ",
     "猫", 0x472D, 0x732B, 94, 94, 8, 11, 1702, 2, "ビョウ", "ねこ", "", "", "cat", 6},
    // Several on and kun readings, okurigana after ".", T1 name readings.
    {"食 3F29 U98df B184 G2 S9 F328 J4 N5154 I8b0.1 Q8073.2 DR2865 Yshi2 Ysi4 Wsig Wsa ショク ジキ "
     "く.う く.らう た.べる は.む T1 ぐい {eat} {food} ",
     "食", 0x3F29, 0x98DF, 184, 184, 2, 9, 328, 4, "ショク ジキ", "く.う く.らう た.べる は.む", "ぐい", "",
     "eat|food", 8},
    // A suffix reading with "-", several name readings.
    {"水 3F65 U6c34 B85 G1 S4 F223 J4 N2482 DB1.A ZPP4-4-3 Yshui3 Wsu スイ みず みず- T1 うず ずみ つ "
     "ど み みさ みつ みな みん {water} ",
     "水", 0x3F65, 0x6C34, 85, 85, 1, 4, 223, 4, "スイ", "みず みず-", "うず ずみ つ ど み みさ みつ みな みん",
     "", "water", 5},
    // "-" before and after, "-" and "." together; a classical radical (C)
    // other than Nelson's (B).
    {"悪 302D U60aa B1 C61 G3 S11 XJ05828 F530 J3 N62 O1483A Ye4 Wag Wo アク オ わる.い わる- あ.し "
     "にく.い -にく.い ああ いずくに いずくんぞ にく.む {bad} {vice} {rascal} {false} {evil} {wrong} ",
     "悪", 0x302D, 0x60AA, 61, 1, 3, 11, 530, 3, "アク オ",
     "わる.い わる- あ.し にく.い -にく.い ああ いずくに いずくんぞ にく.む", "", "",
     "bad|vice|rascal|false|evil|wrong", 6},
    // No grade, frequency, JLPT level or name reading.
    {"唖 3022 U5516 B30 S10 XJ13560 XJ14D64 N939 V795 L2958 Yya1 Wa ア アク おし {mute} {dumb} ",
     "唖", 0x3022, 0x5516, 30, 30, 0, 10, 0, 0, "ア アク", "おし", "", "", "mute|dumb", 7},
    // Three stroke counts: the first is the count, the others miscounts.
    {"逢 3029 U9022 B162 G9 S10 S9 S11 F2116 N4694 Yfeng2 Wbong ホウ あ.う むか.える T1 あい おう "
     "{meeting} {tryst} {date} {rendezvous} ",
     "逢", 0x3029, 0x9022, 162, 162, 9, 10, 2116, 0, "ホウ", "あ.う むか.える", "あい おう", "",
     "meeting|tryst|date|rendezvous", 5},
    // T2: the names of the radical, after the name readings.
    {"缶 344C U7f36 B121 G8 S6 XJ06625 F1543 J1 V4624 ZPP4-6-2 Yfou3 Wbu カン かま T1 ふ べ T2 ほとぎ "
     "{tin can} {container} {jar radical (no. 121)} ",
     "缶", 0x344C, 0x7F36, 121, 121, 8, 6, 1543, 1, "カン", "かま", "ふ べ", "ほとぎ",
     "tin can|container|jar radical (no. 121)", 5},
    // A kun reading with the long-vowel mark; a meaning with digits and a dot.
    {"碼 627B U78bc B112 S15 V4030 MN24368 MP8.0389 I5a10.1 Q1162.7 Yma3 Wma バ メ やーど やある "
     "{number} {wharf} {agate} {yard (91.44 cm)} ",
     "碼", 0x627B, 0x78BC, 112, 112, 0, 15, 0, 0, "バ メ", "やーど やある", "", "",
     "number|wharf|agate|yard (91.44 cm)", 7},
    // Made up: a number that does not read, and a dash before a letter, are other fields.
    {"亜 3021 U4e9c B1 G8 S7 Fx -x J1 ア つ.ぐ {Asia}", "亜", 0x3021, 0x4E9C, 1, 1, 8, 7, 0, 1, "ア", "つ.ぐ",
     "", "", "Asia", 2},
};

TEST(KanjiLine, FieldsOfRealLines) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    const std::string line = Euc(c.line);
    KanjiEntry e;
    ASSERT_TRUE(ParseKanjiLine(line, e));
    EXPECT_EQ(Utf8(std::string(e.kanji)), c.kanji);
    EXPECT_EQ(e.jis, c.jis);
    EXPECT_EQ(e.unicode, c.unicode);
    EXPECT_EQ(e.radical, c.radical);
    EXPECT_EQ(e.nelson_radical, c.nelson_radical);
    EXPECT_EQ(e.grade, c.grade);
    EXPECT_EQ(e.strokes, c.strokes);
    EXPECT_EQ(e.frequency, c.frequency);
    EXPECT_EQ(e.jlpt, c.jlpt);
    EXPECT_EQ(Joined(e.on), c.on);
    EXPECT_EQ(Joined(e.kun), c.kun);
    EXPECT_EQ(Joined(e.nanori), c.nanori);
    EXPECT_EQ(Joined(e.radical_names), c.radical_names);
    std::string meanings;
    for (std::string_view m : e.meanings) meanings += (meanings.empty() ? "" : "|") + std::string(m);
    EXPECT_EQ(meanings, c.meanings);
    EXPECT_EQ(e.other.size(), c.other);
    EXPECT_EQ(e.line, line);
  }
}

TEST(KanjiLine, NotKanjiLines) {
  const char* const lines[] = {
      "",
      "# KANJIDIC JIS X 0208 Kanji Information File/",
      "cat 472D U732b",
      "猫 [ねこ] /(n) cat/(P)/",  // an EDICT line
      "猫 472 U732b",
      "猫 472G U732b",
      "猫猫 472D U732b",
  };
  for (const char* l : lines) {
    KanjiEntry e;
    EXPECT_FALSE(ParseKanjiLine(Euc(l), e)) << l;
  }
}

TEST(KanjiLine, MeaningWithoutItsBraceEndsTheLine) {
  const std::string line = Euc("猫 472D B94 {cat} {small tig");
  KanjiEntry e;
  ASSERT_TRUE(ParseKanjiLine(line, e));
  ASSERT_EQ(e.meanings.size(), 2u);
  EXPECT_EQ(e.meanings[1], "small tig");
  EXPECT_EQ(e.radical, 94);
}

TEST(Kanjidic, IsKanjidicByHeaderOrFirstLine) {
  EXPECT_TRUE(IsKanjidic(Euc("\n# KANJIDIC JIS X 0208 Kanji Information File/\n")));
  EXPECT_TRUE(IsKanjidic(Euc("# a comment\n猫 472D U732b B94 {cat}\n")));
  EXPECT_FALSE(IsKanjidic(Euc("\n　？？？ /EDICT/\n猫 [ねこ] /(n) cat/(P)/\n")));
  EXPECT_FALSE(IsKanjidic(Euc("猫 [ねこ] /(n) cat/\n")));
  EXPECT_FALSE(IsKanjidic(""));
}

TEST(Kanjidic, RadicalTable) {
  const struct {
    int number;
    const char* radical;
  } cases[] = {{1, "一"}, {9, "人"}, {30, "口"}, {63, "戸"}, {85, "水"}, {94, "犬"}, {112, "石"},
               {121, "缶"}, {162, "辵"}, {174, "青"}, {184, "食"}, {201, "黄"}, {203, "黒"}, {214, "龠"}};
  for (const auto& c : cases) EXPECT_EQ(RadicalOf(c.number), c.radical) << c.number;
  EXPECT_EQ(RadicalOf(0), "");
  EXPECT_EQ(RadicalOf(215), "");
  // Every radical is one character with an EUC-JP form (five of JIS X 0212),
  // and none is given twice.
  std::vector<std::string> seen;
  for (int n = 1; n <= 214; ++n) {
    const std::string r(RadicalOf(n));
    ASSERT_EQ(r.size(), 3u) << n;
    const std::size_t euc = Euc(r).size();
    EXPECT_TRUE(euc == 2 || (euc == 3 && (n == 2 || n == 58 || n == 104 || n == 114 || n == 162)))
        << n;
    for (const std::string& s : seen) EXPECT_NE(s, r) << n;
    seen.push_back(r);
  }
}

TEST(Kanjidic, KanjiOfWords) {
  const struct {
    const char* word;
    const char* kanji;
  } cases[] = {
      {"食べる猫", "食 猫"}, {"猫食猫", "猫 食"}, {"ねこ", ""}, {"ネコ々ー", ""}, {"cat", ""},
      {"日本語", "日 本 語"}, {"亜腕弌熙", "亜 腕 弌 熙"},  // the first and last of both levels
  };
  for (const auto& c : cases) EXPECT_EQ(Joined(KanjiOfWord(Euc(c.word))), c.kanji) << c.word;
  // A kanji of JIS X 0212 (three bytes), half-width katakana and a cut character.
  const std::string word = "\x8f\xb0\xa1\x8e\xb1\xb0";
  ASSERT_EQ(KanjiOfWord(word).size(), 1u);
  EXPECT_EQ(KanjiOfWord(word)[0], "\x8f\xb0\xa1");
}

TEST(Kanjidic, ReadingKeys) {
  const struct {
    const char* reading;
    const char* key;
  } cases[] = {{"た.べる", "たべる"}, {"ショク", "しょく"}, {"-にく.い", "にくい"}, {"みず-", "みず"},
               {"ヴァ", "ヴぁ"},  // ヴ has no hiragana in JIS X 0208
               {"キロメートル", "きろめーとる"}, {"やーど", "やーど"}};
  for (const auto& c : cases) EXPECT_EQ(Utf8(ReadingKey(Euc(c.reading))), c.key) << c.reading;
}

TEST(Kanjidic, PathOrder) {
  TempDir dir;
  const std::string packaged = dir.Write("packaged", "");
  const std::string words = dir.File("words");  // need not exist
  // Nothing beside the dictionary: the packaged one, else none.
  EXPECT_EQ(KanjidicPath("", words, packaged), packaged);
  EXPECT_EQ(KanjidicPath("", words, dir.File("none")), "");
  // Beside the dictionary, before the packaged one; the option before both.
  const std::string beside = dir.Write("kanjidic", "");
  EXPECT_EQ(KanjidicPath("", words, packaged), beside);
  EXPECT_EQ(KanjidicPath("mine", words, packaged), "mine");
}

TEST(Kanjidic, LoadAndFind) {
  TempDir dir;
  const std::string path =
      dir.Write("kanjidic", Euc("# KANJIDIC test\n猫 472D U732b B94 G8 S11 F1702 ビョウ ねこ {cat}\r\n"
                                "水 3F65 U6c34 B85 G1 S4 F223 スイ みず {water}\n"
                                "猫 472D U732b B94 {second}\n"));
  Kanjidic k;
  std::string error;
  ASSERT_TRUE(k.Load(path, error)) << error;
  ASSERT_EQ(k.entries().size(), 3u);
  const KanjiEntry* neko = k.Find(Euc("猫"));
  ASSERT_NE(neko, nullptr);
  EXPECT_EQ(neko->meanings.at(0), "cat");  // the first line of a kanji given twice
  EXPECT_EQ(neko->at, 16u);
  EXPECT_FALSE(neko->line.ends_with('\r'));
  EXPECT_EQ(k.Find(Euc("水"))->strokes, 4);
  EXPECT_EQ(k.Find(Euc("犬")), nullptr);
  // The entries stay valid when the object moves.
  Kanjidic moved = std::move(k);
  EXPECT_EQ(moved.Find(Euc("猫"))->meanings.at(0), "cat");
}

TEST(Kanjidic, LoadFailures) {
  TempDir dir;
  Kanjidic k;
  std::string error;
  EXPECT_FALSE(k.Load(dir.File("none"), error));
  EXPECT_EQ(error, dir.File("none") + ": No such file or directory");
  EXPECT_FALSE(k.Load(dir.path(), error));  // a folder
  EXPECT_EQ(error, dir.path() + ": Is a directory");
  const std::string edict = dir.Write("edict", Euc("猫 [ねこ] /(n) cat/(P)/\n"));
  EXPECT_FALSE(k.Load(edict, error));
  EXPECT_EQ(error, edict + ": not a KANJIDIC file (no kanji line)");
  EXPECT_TRUE(k.entries().empty());
}

// The ranking rules on a small KANJIDIC of real lines, cut, plus two made up
// for the rules the real lines do not reach alone.
TEST(KanjidicSearch, RulesInOrder) {
  const std::string text = Euc(
      "# KANJIDIC\n"
      "猫 472D U732b B94 G8 S11 F1702 J2 ビョウ ねこ {cat}\n"
      "貓 6C46 U8c93 B153 S16 ビョウ ミョウ ねこ {cat}\n"
      "食 3F29 U98df B184 G2 S9 F328 J4 ショク ジキ く.う く.らう た.べる は.む T1 ぐい {eat} {food}\n"
      "喰 3674 U55b0 B30 G9 S12 く.う く.らう T1 じき {eat} {drink} {receive (a blow)}\n"
      "植 3F22 U690d B75 G3 S12 F777 ショク チ う.える う.わる {plant}\n"
      "職 3F26 U8077 B128 G5 S18 F473 ショク ソク {post} {employment} {work}\n"
      "犬 3824 U72ac B94 G1 S4 F1326 ケン いぬ いぬ- {dog}\n"
      "仔 3B46 U4ed4 B9 G9 S5 シ コ サイ T1 ねこ {offspring} {cat's cradle} {catfish cat}\n"
      "狸 4C2C U72f8 B94 S10 リ たぬき {tanuki} {raccoon} {to cat}\n"
      "描 4941 U63cf B64 G8 S11 F1384 ビョウ えが.く か.く {sketch} {category}\n");
  const Kanjidic k(text);
  ASSERT_EQ(k.entries().size(), 10u);
  const struct {
    const char* query;
    const char* kanji;  // in rank order
    const char* tiers;  // e: exact, w: word, p: prefix
  } cases[] = {
      // Meanings equal ("to cat" too) by frequency, kanji without one after;
      // then a whole word inside a meaning, then a name reading; then prefixes.
      {"cat", "猫 貓 狸 仔 描", "eeewp"},
      {"CAT", "猫 貓 狸 仔 描", "eeewp"},
      {"ねこ", "猫 貓 仔", "eew"},
      {"ネコ", "猫 貓 仔", "eew"},
      {"たべる", "食", "e"},
      {"た.べる", "食", "e"},
      {"しょく", "食 職 植", "eee"},
      {"ショク", "食 職 植", "eee"},
      {"く", "食 喰", "ww"},           // the stem of く.う, before its dot
      {"くら", "食 喰", "pp"},         // く.らう begins with it
      {"いぬ", "犬", "e"},             // いぬ, and いぬ- without its dash
      {"食", "食", "e"},               // the kanji itself
      {"eat", "食 喰", "ee"},
      {"cradle", "仔", "w"},
      {"dr", "喰", "p"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) {
    std::string kanji, tiers;
    for (const KanjiHit& h : k.Search(Euc(c.query))) {
      if (!kanji.empty()) kanji += ' ';
      kanji += Utf8(std::string(h.entry->kanji));
      tiers += "ewdp"[static_cast<int>(h.tier)];
      EXPECT_GE(h.matched.data(), h.entry->line.data()) << c.query;
      EXPECT_LE(h.matched.data() + h.matched.size(), h.entry->line.data() + h.entry->line.size());
    }
    EXPECT_EQ(kanji, c.kanji) << c.query;
    EXPECT_EQ(tiers, c.tiers) << c.query;
  }
  // Why it matched.
  const std::vector<KanjiHit> hits = k.Search(Euc("たべる"));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].field, QueryField::kReading);
  EXPECT_EQ(Utf8(std::string(hits[0].matched)), "た.べる");
  EXPECT_EQ(k.Search("cat")[0].field, QueryField::kGloss);
  EXPECT_EQ(k.Search("cat")[0].matched, "cat");
  EXPECT_EQ(k.Search(Euc("猫"))[0].field, QueryField::kHeadword);
  EXPECT_TRUE(k.Search("").empty());
}

// The engine's search over KANJIDIC: forms merged, prefixes as over EDICT,
// the hits placed in the image.
TEST(KanjidicSearch, EngineResult) {
  const std::string image = "\n" + Euc(
      "# KANJIDIC\n"
      "猫 472D U732b B94 G8 S11 F1702 J2 ビョウ ねこ {cat}\n"
      "根 3A2C U6839 B75 G3 S10 F826 コン ね {root}\n"
      "描 4941 U63cf B64 G8 S11 F1384 ビョウ えが.く か.く {sketch} {category}\n"
      "寝 3F32 U5bdd B40 G8 S13 F1034 シン ね.る {lie down}\n") + "\n";
  const Kanjidic k(image);
  const struct {
    std::vector<KanjiQueryForm> forms;
    bool all;
    const char* kanji;
    bool prefix_only;
  } cases[] = {
      // "neko" as English finds nothing; its kana ねこ is exact.
      {{{"neko", false}, {Euc("ねこ"), true}}, false, "猫", false},
      {{{"cat", false}}, false, "猫", false},                 // 描's category is a prefix only
      {{{"cat", false}}, true, "猫 描", false},
      {{{"cate", false}}, false, "描", true},                // nothing better: the prefixes
      {{{Euc("ね"), false}}, false, "根 寝", false},        // ね, then the stem of ね.る
      {{{Euc("ね"), false}}, true, "根 寝 猫", false},      // ねこ begins with ね
      {{{"cat", false}, {Euc("ね"), true}}, false, "猫 根 寝", false},  // each once, romaji after
      {{{"dog", false}}, true, "", false},
  };
  for (const auto& c : cases) {
    QueryRequest request;
    request.all = c.all;
    QueryResult result;
    result.kana = "kept";
    SearchKanjidic(k, c.forms, request, result);
    std::string kanji;
    for (const QueryHit& h : result.hits) {
      if (!kanji.empty()) kanji += ' ';
      kanji += Utf8(std::string(h.text.substr(0, 2)));
      EXPECT_EQ(image.substr(h.line, h.text.size()), h.text);
      EXPECT_LE(h.match_at + h.match_len, h.text.size());
    }
    EXPECT_EQ(kanji, c.kanji) << c.forms[0].text << (c.all ? " all" : "");
    EXPECT_EQ(result.prefix_only, c.prefix_only) << c.forms[0].text;
    EXPECT_EQ(result.total, result.hits.size());
    EXPECT_EQ(result.kana, "kept");
  }
  // Why and where: the kana of the romaji form, its reading in the line.
  QueryRequest request;
  QueryResult result;
  SearchKanjidic(k, {{"neko", false}, {Euc("ねこ"), true}}, request, result);
  ASSERT_EQ(result.hits.size(), 1u);
  const QueryHit& h = result.hits[0];
  EXPECT_TRUE(h.romaji);
  EXPECT_EQ(h.form, Euc("ねこ"));
  EXPECT_EQ(h.tier, QueryTier::kExact);
  EXPECT_EQ(h.field, QueryField::kReading);
  EXPECT_EQ(h.text.substr(h.match_at, h.match_len), Euc("ねこ"));
  // The limit cuts the hits, not the total.
  request.all = true;
  request.limit = 1;
  SearchKanjidic(k, {{Euc("ね"), false}}, request, result);
  EXPECT_EQ(result.hits.size(), 1u);
  EXPECT_EQ(result.total, 3u);
}

// The query engine over a KANJIDIC image ranks by SearchKanjidic; over
// EDICT it does not.
TEST(KanjidicSearch, EngineOverKanjidic) {
  const std::string image = "\n" + Euc(
      "# KANJIDIC JIS X 0208 Kanji Information File/\n"
      "仔 3B46 U4ed4 B9 G9 S5 シ コ サイ T1 ねこ {offspring} {cat's cradle}\n"
      "描 4941 U63cf B64 G8 S11 F1384 ビョウ えが.く か.く {sketch} {category}\n"
      "猫 472D U732b B94 G8 S11 F1702 J2 ビョウ ねこ {cat}\n"
      "食 3F29 U98df B184 G2 S9 F328 J4 ショク ジキ く.う く.らう た.べる は.む T1 ぐい {eat} {food}\n") +
      "\n";
  QueryIndex index;
  BuildQueryIndex(image, DictionaryStamp{}, index, 1);
  const QueryEngine engine(image, index);
  const struct {
    const char* text;
    int romaji;
    const char* kanji;
  } cases[] = {
      {"cat", 0, "猫 仔"},       // the meaning, then a word of a meaning; not 描's category
      {"neko", 0, "猫 仔"},      // romaji: its kana ねこ, a reading, then a name reading
      {"taberu", 1, "食"},
      {"たべる", 0, "食"},
      {"ｼｮｸ", 0, "食"},          // half-width katakana, folded as over EDICT
      {"  eat ", 0, "食"},
  };
  for (const auto& c : cases) {
    QueryRequest request;
    request.text = Euc(c.text);
    request.romaji = c.romaji;
    const QueryResult result = engine.Search(request);
    std::string kanji;
    for (const QueryHit& h : result.hits) {
      if (!kanji.empty()) kanji += ' ';
      kanji += Utf8(std::string(h.text.substr(0, 2)));
      EXPECT_EQ(image.substr(h.line, h.text.size()), h.text) << c.text;
    }
    EXPECT_EQ(kanji, c.kanji) << c.text;
  }
  QueryRequest neko;
  neko.text = "neko";
  const QueryResult result = engine.Search(neko);
  ASSERT_FALSE(result.hits.empty());
  EXPECT_TRUE(result.hits[0].romaji);
  EXPECT_EQ(result.kana, Euc("ねこ"));

  // EDICT lines are searched as EDICT: the KANJIDIC ranking is not used.
  const std::string edict = "\n" + Euc("猫 [ねこ] /(n) cat/(P)/\n") + "\n";
  QueryIndex edict_index;
  BuildQueryIndex(edict, DictionaryStamp{}, edict_index, 1);
  const QueryEngine edict_engine(edict, edict_index);
  QueryRequest cat;
  cat.text = "cat";
  const QueryResult edict_result = edict_engine.Search(cat);
  ASSERT_EQ(edict_result.hits.size(), 1u);
  EXPECT_EQ(edict_result.hits[0].field, QueryField::kGloss);
}

// The whole KANJIDIC of the kanjidic package, as the tests' data holds it.
std::string KanjidicPath() {
  const char* data = std::getenv("ZELK_DATA_DIR");
  if (data && std::ifstream(std::string(data) + "/kanjidic")) return std::string(data) + "/kanjidic";
  return "/usr/share/edict/kanjidic";
}

TEST(KanjidicSearch, WholeKanjidic) {
  Kanjidic k;
  std::string error;
  ASSERT_TRUE(k.Load(KanjidicPath(), error)) << error << " (package kanjidic)";
  EXPECT_GT(k.entries().size(), 6000u);
  const struct {
    const char* query;
    const char* first;
  } cases[] = {
      {"cat", "猫"}, {"water", "水"}, {"たべる", "食"}, {"ねこ", "猫"}, {"ネコ", "猫"},
      {"しょく", "職"}, {"ショク", "職"}, {"eat", "食"}, {"dog", "犬"}, {"みず", "水"},
      {"tree", "木"}, {"いぬ", "犬"}, {"猫", "猫"},
  };
  for (const auto& c : cases) {
    const std::vector<KanjiHit> hits = k.Search(Euc(c.query));
    ASSERT_FALSE(hits.empty()) << c.query;
    EXPECT_EQ(Utf8(std::string(hits[0].entry->kanji)), c.first) << c.query;
    EXPECT_EQ(hits[0].tier, QueryTier::kExact) << c.query;
  }
  // The engine over the whole file ranks alike (romaji through its kana).
  {
    const std::string image = "\n" + TempDir::Read(KanjidicPath()) + "\n";
    QueryIndex index;
    BuildQueryIndex(image, DictionaryStamp{}, index);
    const QueryEngine engine(image, index);
    const struct {
      const char* query;
      const char* first;
    } firsts[] = {{"cat", "猫"}, {"water", "水"}, {"たべる", "食"}, {"ねこ", "猫"}, {"neko", "猫"}};
    for (const auto& c : firsts) {
      QueryRequest request;
      request.text = Euc(c.query);
      const QueryResult result = engine.Search(request);
      ASSERT_FALSE(result.hits.empty()) << c.query;
      EXPECT_EQ(Utf8(std::string(result.hits[0].text.substr(0, 2))), c.first) << c.query;
      EXPECT_EQ(result.hits[0].tier, QueryTier::kExact) << c.query;
    }
  }
  // The kanji read しょく are all exact, those whose main on reading it is
  // (職 F305, 食 F328) before one that has it as a rarer reading (続 F192).
  std::vector<std::string> shoku;
  for (const KanjiHit& h : k.Search(Euc("しょく")))
    if (h.tier == QueryTier::kExact) shoku.push_back(Utf8(std::string(h.entry->kanji)));
  const auto place = [&](const char* kanji) {
    return std::find(shoku.begin(), shoku.end(), kanji) - shoku.begin();
  };
  EXPECT_EQ(place("職"), 0);
  EXPECT_EQ(place("食"), 1);
  EXPECT_LT(place("植"), place("続"));
  EXPECT_LT(place("続"), static_cast<long>(shoku.size()));
  // Every kanji line of the file reads, with the fields every line has.
  for (const KanjiEntry& e : k.entries()) {
    ASSERT_EQ(e.kanji.size(), 2u) << e.at;
    EXPECT_NE(e.jis, 0) << e.at;
    EXPECT_NE(e.unicode, 0u) << e.at;
    EXPECT_FALSE(RadicalOf(e.radical).empty()) << e.at;
    EXPECT_GT(e.strokes, 0) << e.at;
    EXPECT_FALSE(e.meanings.empty() && e.on.empty() && e.kun.empty()) << e.at;
    EXPECT_EQ(k.Find(e.kanji), &e);
  }
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// What a learner reads of real KANJIDIC lines (cut): grade, JLPT level,
// frequency rank and radical in words, and the name readings kept apart.
TEST(KanjidicLabels, LinesInWords) {
  const struct {
    const char* line;
    const char* grade;
    const char* jlpt;
    const char* frequency;
    const char* radical;
    const char* nanori;
  } cases[] = {
      {"一 306C U4e00 B1 G1 S1 F2 J4 イチ イツ ひと- ひと.つ T1 かず {one}", "grade 1 (taught in elementary school)",
       "old JLPT level 4", "2nd most used of 2,500", "1 一", "かず"},
      {"引 307A U5f15 B57 G2 S4 F218 J3 イン ひ.く ひ.ける T1 いな ひき {pull}",
       "grade 2 (taught in elementary school)", "old JLPT level 3", "218th most used of 2,500", "57 弓",
       "いな ひき"},
      {"悪 302D U60aa B1 C61 G3 S11 F530 J3 アク オ わる.い {bad}", "grade 3 (taught in elementary school)",
       "old JLPT level 3", "530th most used of 2,500", "61 心", ""},
      {"愛 3026 U611b B87 C61 G4 S13 F640 J2 アイ いと.しい T1 あ {love}",
       "grade 4 (taught in elementary school)", "old JLPT level 2", "640th most used of 2,500", "61 心", "あ"},
      {"圧 3035 U5727 B27 C32 G5 S5 F718 J2 アツ お.す {pressure}", "grade 5 (taught in elementary school)",
       "old JLPT level 2", "718th most used of 2,500", "32 土", ""},
      {"異 305B U7570 B102 G6 S11 F631 J2 イ こと {uncommon}", "grade 6 (taught in elementary school)",
       "old JLPT level 2", "631st most used of 2,500", "102 田", ""},
      {"猫 472D U732b B94 G8 S11 F1702 J2 ビョウ ねこ {cat}", "secondary school (jōyō)", "old JLPT level 2",
       "1,702nd most used of 2,500", "94 犬", ""},
      {"亜 3021 U4e9c B1 C7 G8 S7 F1509 J1 ア つ.ぐ T1 や {Asia}", "secondary school (jōyō)", "old JLPT level 1",
       "1,509th most used of 2,500", "7 二", "や"},
      // No JLPT level, no frequency: nothing said of them.
      {"喰 3674 U55b0 B30 G9 S12 く.う く.らう T1 じき {eat}", "for names (jinmeiyō)", "", "", "30 口", "じき"},
      {"娃 3023 U5a03 B38 G9 S9 ア アイ ワ うつく.しい T1 い {beautiful}", "for names (jinmeiyō)", "", "",
       "38 女", "い"},
      {"薗 3172 U8597 B140 G10 S16 エン オン T1 ぞの {garden}", "for names (jinmeiyō)", "", "", "140 艸", "ぞの"},
      // No grade either.
      {"唖 3022 U5516 B30 S10 ア アク おし {mute}", "", "", "", "30 口", ""},
      {"侠 3622 U4fa0 B9 S8 F2385 キョウ {chivalry}", "", "", "2,385th most used of 2,500", "9 人", ""},
      {"鵠 3974 U9d60 B196 S18 F2292 コク {swan}", "", "", "2,292nd most used of 2,500", "196 鳥", ""},
      {"偕 5073 U5055 B9 S11 F2466 カイ {together}", "", "", "2,466th most used of 2,500", "9 人", ""},
      {"仇 3558 U4ec7 B9 S4 F2322 キュウ グ あだ {foe}", "", "", "2,322nd most used of 2,500", "9 人", ""},
  };
  for (const auto& c : cases) {
    const std::string line = Euc(c.line);
    KanjiEntry e;
    ASSERT_TRUE(ParseKanjiLine(line, e)) << c.line;
    EXPECT_EQ(GradeText(e.grade), c.grade) << c.line;
    EXPECT_EQ(JlptText(e.jlpt), c.jlpt) << c.line;
    EXPECT_EQ(FrequencyText(e.frequency), c.frequency) << c.line;
    EXPECT_EQ(RadicalText(e.radical), c.radical) << c.line;
    EXPECT_EQ(Joined(e.nanori), c.nanori) << c.line;
  }
  // The ordinals of the teens and of the hundreds after them.
  const struct {
    int rank;
    const char* text;
  } ranks[] = {{1, "1st"}, {3, "3rd"}, {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
               {101, "101st"}, {111, "111th"}, {112, "112th"}, {1000, "1,000th"}, {2501, "2,501st"}};
  for (const auto& r : ranks) EXPECT_EQ(FrequencyText(r.rank), std::string(r.text) + " most used of 2,500");
  EXPECT_EQ(GradeText(7), "grade 7");
  EXPECT_EQ(RadicalText(0), "");
  EXPECT_EQ(RadicalText(300), "300");
}

}  // namespace
}  // namespace zelk::test
