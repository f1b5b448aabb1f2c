// The learner index builder's output is a stored format: the same
// dictionary must give the same bytes however the build is cut into
// threads, and the same bytes the builder gave before it was
// made to work in bounded memory. "Before" is held as checksums of the
// words that builder wrote for each fixture below (and for Debian's whole
// EDICT, when it is installed and is the file they were taken from); a
// change meant to alter the index (with a version bump) renews them, and
// the test prints the new values. The values here are of index version 6:
// the small fixtures' checks are version 5's with only the version word
// changed, and the whole EDICT's changed with the postings' sense, which
// is now held up to 7, and with (pol) no longer weighed as a register.
// Version 8 only adds the folds table after the lines and the key samples
// after it, so the checks are of each index as version 6 wrote it (both
// cut out, the header as it was), and the two are checked against each
// line's text and each key's place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "query/query.h"
#include "support/euc.h"

namespace zelk::test {
namespace {

// FNV-1a over the index's words as version 6 stored them (little-endian):
// without the folds table and key samples, the header's offsets and check
// as they were then.
uint64_t WordsCheck(const QueryIndex& index) {
  const std::size_t lines = index.lines(), folds_at = index.words[12] + 2 * lines;
  const std::size_t added = 2 * index.fold_count() + 2 * KeySamples(index.keys());
  std::vector<uint32_t> words(index.words, index.words + folds_at);
  words.insert(words.end(), index.words + folds_at + added, index.words + index.count);
  words[1] = 6;
  words[13] -= static_cast<uint32_t>(added);
  words[14] -= static_cast<uint32_t>(added);
  words[17] = QueryHeaderCheck(words.data());
  uint64_t h = 14695981039346656037ull;
  for (const uint32_t w : words)
    for (int b = 0; b < 4; ++b) h = (h ^ ((w >> (8 * b)) & 0xFF)) * 1099511628211ull;
  return h;
}

// How many lines' fold keys in the index are not those their texts give
// (FoldKeyOf of the line as the engine reads it: to its newline, without
// carriage returns and NUL bytes at its end), where a line whose key no
// other line shares has 0, as it never folds.
std::size_t WrongFoldKeys(const QueryIndex& index, std::string_view image) {
  std::vector<uint32_t> keys;
  for (uint32_t n = 0; n < index.lines(); ++n) {
    const uint32_t at = index.line_table()[2 * n];
    std::string_view line = image.substr(at, image.find('\n', at) - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    keys.push_back(FoldKeyOf(line));
  }
  std::map<uint32_t, int> lines_of;
  for (const uint32_t k : keys) ++lines_of[k];
  std::size_t wrong = 0;
  for (uint32_t n = 0; n < index.lines(); ++n) {
    const uint32_t want = keys[n] != 0 && lines_of[keys[n]] > 1 ? keys[n] : 0;
    wrong += FoldKeyOfLine(index, n) != want;
  }
  return wrong;
}

// How many of every step'th key (and the last) FindKeys does not find at
// its own number, exactly, and among the keys that begin with its first
// one, five and nine bytes: the key samples that narrow the search must
// never leave a key out.
std::size_t KeysNotFound(const QueryIndex& index, std::string_view image, uint32_t step) {
  std::size_t missed = 0;
  auto look = [&](uint32_t k) {
    const KeyKind kind = k < index.kind_first(KeyKind::kGloss)       ? KeyKind::kJapanese
                         : k < index.kind_first(KeyKind::kGlossWord) ? KeyKind::kGloss
                                                                     : KeyKind::kGlossWord;
    const std::string_view text = image.substr(index.key_table()[2 * k], index.key_table()[2 * k + 1] & 0xFF);
    uint32_t first = 0, last = 0;
    FindKeys(index, image, kind, text, false, first, last);
    missed += first != k || last != k + 1;
    for (std::size_t n = 1; n <= 9 && n <= text.size(); n += 4) {
      FindKeys(index, image, kind, text.substr(0, n), true, first, last);
      missed += k < first || k >= last;
    }
  };
  for (uint32_t k = 0; k < index.keys(); k += step) look(k);
  if (index.keys() > 0) look(index.keys() - 1);
  return missed;
}


// The viewer's image of a dictionary's bytes.
std::string ImageOf(const std::string& bytes) { return "\n" + bytes + "\n"; }

DictionaryStamp FixedStamp(const std::string& bytes) {
  DictionaryStamp stamp;
  stamp.size = bytes.size();
  stamp.mtime_sec = 1700000000;
  stamp.mtime_nsec = 5;
  stamp.content = ContentCheck(bytes);
  return stamp;
}

// A dictionary of a few megabytes, so that the build cuts it into parts:
// headwords and readings drawn from small sets (keys shared by many lines,
// some lines repeating a word in one gloss), glosses from a small word list.
std::string Generated(std::size_t lines) {
  static const char* const kKanji[] = {"猫", "犬", "水", "日", "本", "語", "行", "食", "山", "川"};
  static const char* const kKana[] = {"ね", "こ", "い", "ぬ", "み", "ず", "に", "ほ", "ん", "ア", "イ", "ー"};
  static const char* const kWords[] = {"cat", "Cat", "water", "go", "to", "the", "eat", "an", "of",
                                       "extraordinarily", "mountain", "river", "(n)", "(P)", "at"};
  uint64_t x = 88172645463325252ull;
  auto next = [&](uint64_t n) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x % n;
  };
  std::string out;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string head, reading, text;
    for (uint64_t k = 0, n = 1 + next(3); k < n; ++k) head += kKanji[next(std::size(kKanji))];
    for (uint64_t k = 0, n = 1 + next(4); k < n; ++k) reading += kKana[next(std::size(kKana))];
    text = head + " [" + reading + "] /";
    for (uint64_t g = 0, n = 1 + next(4); g < n; ++g) {
      if (g == 0 && next(2)) text += "(v5k,vt) (1) ";
      std::string gloss;
      for (uint64_t w = 0, m = 1 + next(4); w < m; ++w)
        gloss += (w ? " " : "") + std::string(kWords[next(std::size(kWords))]);
      if (next(5) == 0) gloss += " " + gloss;  // a word twice in one gloss
      text += gloss + "/";
    }
    if (next(4) == 0) text += "(P)/";
    out += text + (next(50) == 0 ? "\r\n" : "\n");
  }
  return Euc(out);
}

struct Fixture {
  const char* name;
  std::string bytes;
  uint64_t check;  // of the index the earlier builder wrote
};

std::vector<Fixture> Fixtures() {
  return {
      {"folding and common lines",
       Euc("猫 [ねこ] /(n) (1) cat (esp. the domestic cat)/(n) (2) shamisen/(P)/\n"
           "ネコ [ねこ] /(n) Cat/cat/\n"
           "猫舌 [ねこじた] /(n) dislike of very hot food/cat tongue/\n"
           "食べる [たべる] /(v1,vt) to eat/(P)/\n"
           "行く [いく;ゆく] /(v5k-s,vi) (1) to go/to move/(2) to arrive at/(P)/\n"),
       0x4aeb7a8c6c8f958d},
      {"a word twice in its key's first line",
       Euc("犬 [いぬ] /(n) dog dog/Dog/dog/DOG dog/\n"
           "狗 [いぬ] /(n) dog/\n"),
       0xb9f303cea19fa55d},
      {"long keys sharing their first sixteen bytes",
       Euc("長 [ながい] /(n) an extraordinarily long gloss one/an extraordinarily long gloss/"
           "an extraordinarily long gloss two/AN EXTRAORDINARILY LONG GLOSS/exactly16bytes!!/"
           "exactly16bytes!/\n"),
       0x4171eeaff0c6d1f4},
      {"line ends, blank lines, a key past 255 bytes, NUL bytes",
       Euc("空 [から] /(n) empty/\r\n\n\n無 /(n) nothing/\n") + "\xC7\xAD [\xA4\xCD] /" +
           std::string(300, 'a') + "/b" + std::string(1, '\0') + "c/\n" + "last [x] /no newline/",
       0x11f4e58b767d357b},
      {"a dictionary cut into parts", Generated(60000), 0x2da072dc802c0516},
  };
}

TEST(QueryIndexBytes, EqualsTheEarlierBuilderAndDoesNotDependOnHowItIsCut) {
  for (const Fixture& f : Fixtures()) {
    const std::string image = ImageOf(f.bytes);
    for (const unsigned workers : {1u, 2u, 3u, 8u}) {
      // The large one in its most parts only (three): it takes seconds in a sanitizer build.
      if (f.bytes.size() > (1u << 20) && workers != 3) continue;
      QueryIndex index;
      BuildQueryIndex(image, FixedStamp(f.bytes), index, workers, nullptr);
      EXPECT_EQ(WordsCheck(index), f.check)
          << f.name << " (workers " << workers << "): 0x" << std::hex << WordsCheck(index);
      EXPECT_EQ(WrongFoldKeys(index, image), 0u) << f.name << " (workers " << workers << ")";
      EXPECT_EQ(KeysNotFound(index, image, 1), 0u) << f.name << " (workers " << workers << ")";
    }
  }
}

// Lines that differ only in their readings share a key; a line without
// readings has none; any other difference gives another key.
TEST(QueryIndexBytes, FoldKeysJoinOnlyLinesThatDifferInTheirReadings) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"行く [いく] /(v5k-s,vi) to go/(P)/", "行く [ゆく] /(v5k-s,vi) to go/(P)/", true},
      {"日本 [にほん] /(n) Japan/(P)/", "日本 [にっぽん;にほん] /(n) Japan/(P)/", true},
      {"日本 [にほん] /(n) Japan/(P)/", "日本 [にっぽん] /(n) Japan/", false},
      {"生 [なま] /(n) raw/", "生 [せい] /(n) life/", false},
      {"猫 [ねこ] /(n) cat/", "ネコ [ねこ] /(n) cat/", false},
      {"ab [x] /c/", "a [x] /bc/", false},
  };
  for (const Case& c : cases) {
    const uint32_t a = FoldKeyOf(Euc(c.a)), b = FoldKeyOf(Euc(c.b));
    EXPECT_NE(a, 0u) << c.a;
    EXPECT_EQ(a == b, c.same) << c.a << " | " << c.b;
  }
  for (const char* none : {"無 /(n) nothing/", "no fields at all", "", "x [y] no slash"})
    EXPECT_EQ(FoldKeyOf(Euc(none)), 0u) << none;
}

std::string EdictPath() {
  const char* path = std::getenv("ZELK_EDICT");
  return path && *path ? path : "/usr/share/edict/edict";
}

// The whole EDICT the recorded check was taken from (Debian's edict
// package), told by its size and content check.
constexpr uint64_t kEdictSize = 18964712;
constexpr uint64_t kEdictContent = 0xad3d220088a8e1ee;
constexpr uint64_t kEdictIndexCheck = 0x915edaf5c3c986da;

TEST(QueryIndexBytes, WholeEdictEqualsTheEarlierBuilder) {
  std::ifstream in(EdictPath(), std::ios::binary);
  if (!in) GTEST_SKIP() << "no EDICT at " << EdictPath();
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string dictionary = bytes.str();
  if (dictionary.size() != kEdictSize || ContentCheck(dictionary) != kEdictContent)
    GTEST_SKIP() << "EDICT at " << EdictPath() << " is another edition (size " << dictionary.size()
                 << ", content 0x" << std::hex << ContentCheck(dictionary) << ")";
  QueryIndex index;
  BuildQueryIndex(ImageOf(dictionary), FixedStamp(dictionary), index, 0, nullptr);
  EXPECT_EQ(WordsCheck(index), kEdictIndexCheck) << "0x" << std::hex << WordsCheck(index);
  EXPECT_EQ(WrongFoldKeys(index, ImageOf(dictionary)), 0u);
  EXPECT_EQ(KeysNotFound(index, ImageOf(dictionary), 61), 0u);
  // The learner index stays no larger than the dictionary it indexes.
  EXPECT_LE(index.count * sizeof(uint32_t), dictionary.size());
}

}  // namespace
}  // namespace zelk::test
