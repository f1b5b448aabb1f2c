// The romaji-kana table against a table of its own, written in kana.
#include "input/kana_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;
using test::Utf8;

// Row k stands for pair k of the table, so the order counts as well as the contents. The kana are
// written in UTF-8 here and converted for the comparison to EUC-JP, the form the table holds.
struct Row {
  const char* key;
  const char* hiragana;
  const char* katakana;
};

// Every key of the table, in its order, with both of its kana.
const Row kRows[] = {
    {"-", "う", "ー"},
    {"xa", "ぁ", "ァ"},
    {"a", "あ", "ア"},
    {"ba", "ば", "バ"},
    {"be", "べ", "ベ"},
    {"bi", "び", "ビ"},
    {"bo", "ぼ", "ボ"},
    {"bu", "ぶ", "ブ"},
    {"bya", "びゃ", "ビャ"},
    {"byo", "びょ", "ビョ"},
    {"cha", "ちゃ", "チャ"},
    {"che", "ちぇ", "チェ"},
    {"chi", "ち", "チ"},
    {"dzi", "ぢ", "ヂ"},
    {"cho", "ちょ", "チョ"},
    {"chu", "ちゅ", "チュ"},
    {"cya", "ちゃ", "チャ"},
    {"cye", "ちぇ", "チェ"},
    {"cyi", "ち", "チ"},
    {"cyo", "ちょ", "チョ"},
    {"cyu", "ちゅ", "チュ"},
    {"da", "だ", "ダ"},
    {"de", "で", "デ"},
    {"di", "でぃ", "ディ"},
    {"do", "ど", "ド"},
    {"du", "どぅ", "ドゥ"},
    {"xe", "ぇ", "ェ"},
    {"e", "え", "エ"},
    {"fa", "ふぁ", "ファ"},
    {"fe", "ふぇ", "フェ"},
    {"fi", "ふぃ", "フィ"},
    {"fo", "ふぉ", "フォ"},
    {"fu", "ふ", "フ"},
    {"ga", "が", "ガ"},
    {"ge", "げ", "ゲ"},
    {"gi", "ぎ", "ギ"},
    {"go", "ご", "ゴ"},
    {"gu", "ぐ", "グ"},
    {"gya", "ぎゃ", "ギャ"},
    {"gyo", "ぎょ", "ギョ"},
    {"gyu", "ぎゅ", "ギュ"},
    {"ha", "は", "ハ"},
    {"he", "へ", "ヘ"},
    {"hi", "ひ", "ヒ"},
    {"ho", "ほ", "ホ"},
    {"hu", "ふ", "フ"},
    {"hya", "ひゃ", "ヒャ"},
    {"hye", "ひぇ", "ヒェ"},
    {"hyo", "ひょ", "ヒョ"},
    {"hyu", "ひゅ", "ヒュ"},
    {"xi", "ぃ", "ィ"},
    {"i", "い", "イ"},
    {"ja", "じゃ", "ジャ"},
    {"je", "じぇ", "ジェ"},
    {"ji", "じ", "ジ"},
    {"jo", "じょ", "ジョ"},
    {"ju", "じゅ", "ジュ"},
    {"jya", "じゃ", "ジャ"},
    {"jye", "じぇ", "ジェ"},
    {"jyi", "じ", "ジ"},
    {"jyo", "じょ", "ジョ"},
    {"jyu", "じゅ", "ジュ"},
    {"ka", "か", "カ"},
    {"ke", "け", "ケ"},
    {"ki", "き", "キ"},
    {"ko", "こ", "コ"},
    {"ku", "く", "ク"},
    {"kya", "きゃ", "キャ"},
    {"kye", "きぇ", "キェ"},
    {"kyo", "きょ", "キョ"},
    {"kyu", "きゅ", "キュ"},
    {"ma", "ま", "マ"},
    {"me", "め", "メ"},
    {"mi", "み", "ミ"},
    {"mo", "も", "モ"},
    {"mu", "む", "ム"},
    {"na", "な", "ナ"},
    {"ne", "ね", "ネ"},
    {"ni", "に", "ニ"},
    {"no", "の", "ノ"},
    {"nu", "ぬ", "ヌ"},
    {"nya", "にゃ", "ニャ"},
    {"nye", "にぇ", "ニェ"},
    {"nyo", "にょ", "ニョ"},
    {"nyu", "にゅ", "ニュ"},
    {"q", "ん", "ン"},
    {"n'", "ん", "ン"},
    {"xo", "ぉ", "ォ"},
    {"o", "お", "オ"},
    {"pa", "ぱ", "パ"},
    {"pe", "ぺ", "ペ"},
    {"pi", "ぴ", "ピ"},
    {"po", "ぽ", "ポ"},
    {"pu", "ぷ", "プ"},
    {"pya", "ぴゃ", "ピャ"},
    {"pye", "ぴぇ", "ピェ"},
    {"pyo", "ぴょ", "ピョ"},
    {"pyu", "ぴゅ", "ピュ"},
    {"ra", "ら", "ラ"},
    {"re", "れ", "レ"},
    {"ri", "り", "リ"},
    {"ro", "ろ", "ロ"},
    {"ru", "る", "ル"},
    {"rya", "りゃ", "リャ"},
    {"rye", "りぇ", "リェ"},
    {"ryo", "りょ", "リョ"},
    {"ryu", "りゅ", "リュ"},
    {"sa", "さ", "サ"},
    {"se", "せ", "セ"},
    {"sha", "しゃ", "シャ"},
    {"she", "しぇ", "シェ"},
    {"shi", "し", "シ"},
    {"sho", "しょ", "ショ"},
    {"shu", "しゅ", "シュ"},
    {"si", "し", "シ"},
    {"so", "そ", "ソ"},
    {"su", "す", "ス"},
    {"sya", "しゃ", "シャ"},
    {"sye", "しぇ", "シェ"},
    {"syi", "し", "シ"},
    {"syo", "しょ", "ショ"},
    {"syu", "しゅ", "シュ"},
    {"ta", "た", "タ"},
    {"te", "て", "テ"},
    {"ti", "ち", "チ"},
    {"to", "と", "ト"},
    {"tsu", "つ", "ツ"},
    {"t-", "っ", "ッ"},
    {"*", "っ", "ッ"},
    {"tu", "つ", "ツ"},
    {"dzu", "づ", "ヅ"},
    {"tya", "ちゃ", "チャ"},
    {"tye", "ちぇ", "チェ"},
    {"tyi", "ち", "チ"},
    {"tyo", "ちょ", "チョ"},
    {"tyu", "ちゅ", "チュ"},
    {"xu", "ぅ", "ゥ"},
    {"u", "う", "ウ"},
    {"wa", "わ", "ワ"},
    {"we", "ゑ", "ヱ"},
    {"wi", "ゐ", "ヰ"},
    {"wo", "を", "ヲ"},
    {"xya", "ゃ", "ャ"},
    {"ya", "や", "ヤ"},
    {"ye", "え", "エ"},
    {"xyo", "ょ", "ョ"},
    {"yo", "よ", "ヨ"},
    {"xyu", "ゅ", "ュ"},
    {"yu", "ゆ", "ユ"},
    {"za", "ざ", "ザ"},
    {"ze", "ぜ", "ゼ"},
    {"zi", "ずぃ", "ズィ"},
    {"zo", "ぞ", "ゾ"},
    {"zu", "ず", "ズ"},
};

// Turns the null of an unknown chunk into a visible marker, so that found and missing chunks can
// be compared and printed as plain strings. A found value is read up to its zero byte.
std::string Lookup(int mode, const std::string& chunk) {
  const char* v = KanaLookup(mode, chunk.c_str(), chunk.size());
  return v ? std::string(v) : std::string("<none>");
}

TEST(KanaTable, EveryKeyGivesItsKanaInBothHalves) {
  // The loop below visits just the rows listed here, so without this count a key added to the
  // table but not to the list would go unseen.
  ASSERT_EQ(std::size(kRows), static_cast<std::size_t>(kKanaPairs));
  for (const Row& r : kRows) {
    // Mode 1 searches the hiragana half and mode 2 the katakana half. The halves can differ by
    // more than script: "-" gives う in the first and ー in the second.
    EXPECT_EQ(Lookup(1, r.key), Euc(r.hiragana)) << "hiragana of " << r.key << ": "
                                                 << Utf8(Lookup(1, r.key));
    EXPECT_EQ(Lookup(2, r.key), Euc(r.katakana)) << "katakana of " << r.key << ": "
                                                 << Utf8(Lookup(2, r.key));
  }
}

TEST(KanaTable, HalvesHoldTheSameKeysInTheSameOrderOnceEach) {
  std::set<std::string> seen;
  // Keys and values alternate: pair k has its key at string 2k and its kana at 2k + 1, so pair 2
  // uses strings 4 and 5 for "a" and あ. The katakana half repeats this layout kKanaHalfStrings
  // further on.
  for (int k = 0; k < kKanaPairs; ++k) {
    const std::string hira_key = kanatab[2 * k].data();
    const std::string kata_key = kanatab[kKanaHalfStrings + 2 * k].data();
    EXPECT_EQ(hira_key, kRows[k].key) << "pair " << k;
    EXPECT_EQ(kata_key, kRows[k].key) << "pair " << k;
    // insert reports false for a key already in the set. The hiragana key is enough, as both
    // halves have just been compared with the same row.
    EXPECT_TRUE(seen.insert(hira_key).second) << "key twice: " << hira_key;
    // Every field is zero-terminated inside its 5 bytes.
    for (int s : {2 * k, 2 * k + 1, kKanaHalfStrings + 2 * k, kKanaHalfStrings + 2 * k + 1})
      EXPECT_EQ(kanatab[s][kKanaFieldSize - 1], 0) << "string " << s;
  }
}

// The conversion's bound on the converted kana rests on this.
TEST(KanaTable, NoValueIsLongerThanTwiceItsKey) {
  // Lengths are in bytes, and a kana takes two in EUC-JP: "a" gives 2 of the 2 allowed, "di" 4 of
  // 4, "kya" 4 of 6. So 29 typed characters convert to at most 58 bytes. The step of two goes from
  // key to key through both halves.
  for (int s = 0; s < kKanatabStrings; s += 2)
    EXPECT_LE(std::strlen(kanatab[s + 1].data()), 2 * std::strlen(kanatab[s].data()))
        << kanatab[s].data();
}

// A chunk has to match a key as a whole: "ky" falls short of "kya" and "kaa" goes past "ka", so
// neither is found. Modes 0 and 3 have no half to search. The last three chunks would turn into
// letters under careless bit masking: 0xC1 without its top bit is A, 0xE1 is a, and 0x01 with 0x60
// set is a.
TEST(KanaTable, LookupRulesForChunks) {
  struct Case {
    int mode;
    std::string chunk;
    std::string want;  // UTF-8, or <none>
  } cases[] = {
      {1, "ka", "か"},    {2, "ka", "カ"},      {1, "-", "う"},     {2, "-", "ー"},
      {1, "dzu", "づ"},   {2, "dzu", "ヅ"},     {1, "KA", "か"},    {1, "Ka", "か"},
      {2, "kA", "カ"},    {1, "kyu", "きゅ"},   {1, "N'", "ん"},    {1, "q", "ん"},
      {1, "*", "っ"},     {1, "T-", "っ"},      {1, "n", "<none>"}, {1, "k", "<none>"},
      {1, "nn", "<none>"}, {1, "", "<none>"},   {2, "n", "<none>"}, {1, "kaa", "<none>"},
      {1, "ky", "<none>"}, {1, "my", "<none>"}, {1, "kyuu", "<none>"},
      {0, "ka", "<none>"}, {3, "ka", "<none>"},
      // Only A-Z fold: a high byte or a mark is never changed into a letter.
      {1, "\xc1", "<none>"}, {1, "\xe1", "<none>"}, {1, "k\x01", "<none>"},
  };
  for (const Case& c : cases) {
    const std::string want = c.want == "<none>" ? c.want : Euc(c.want);
    EXPECT_EQ(Lookup(c.mode, c.chunk), want) << "mode " << c.mode << " chunk " << c.chunk;
  }
}

// The length is the chunk's: a longer buffer behind it does not count.
TEST(KanaTable, LookupReadsOnlyTheGivenLength) {
  // Pointers are compared here, not text, so both calls must end at the same table field.
  EXPECT_EQ(KanaLookup(1, "kax", 2), KanaLookup(1, "ka", 2));
  // One byte of "kyu" is "k", which is no key; a search that read on to the zero byte would find
  // きゅ.
  EXPECT_EQ(KanaLookup(1, "kyu", 1), nullptr);
}

}  // namespace
}  // namespace zelk
