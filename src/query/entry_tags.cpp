// The table of EDICT's tags, sorted by tag for a binary search: built by the
// compiler, so finding a tag costs a few comparisons and no set-up.
#include "query/entry_tags.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace zelk {

namespace {

// Sorted by tag, byte order (upper case before lower case). The flags are
// the ranking's: changing them changes what the learner index says of a
// line, so the index builder's version goes with them.
constexpr EntryTag kTags[] = {
    {"Buddh", "Buddhism", "Buddhism", TagKind::kField, 0, 0},
    {"Christn", "Christianity", "Christianity", TagKind::kField, 0, 0},
    {"MA", "martial arts", "martial arts", TagKind::kField, 0, 0},
    {"P", "common word", "common word", TagKind::kNote, 0, 0},
    {"Shinto", "Shinto", "Shinto", TagKind::kField, 0, 0},
    {"X", "rude or X-rated", "rude or X-rated term", TagKind::kRegister, tag_flag::kRegister, 0},
    {"abbr", "abbreviation", "abbreviation", TagKind::kRegister, tag_flag::kRegister, 0},
    {"adj", "adjective", "adjective (an i-adjective in older files)", TagKind::kPartOfSpeech, 0, word_class::kAdjI},
    {"adj-f", "prenominal", "noun or verb acting prenominally", TagKind::kPartOfSpeech, 0, 0},
    {"adj-i", "i-adjective", "i-adjective (keiyoushi)", TagKind::kPartOfSpeech, 0, word_class::kAdjI},
    {"adj-ix", "i-adjective", "i-adjective, yoi/ii class", TagKind::kPartOfSpeech, 0, word_class::kAdjIx},
    {"adj-kari", "kari-adjective", "kari-adjective (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"adj-ku", "ku-adjective", "ku-adjective (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"adj-na", "na-adjective", "na-adjective (keiyodoshi)", TagKind::kPartOfSpeech, 0, word_class::kAdjNa},
    {"adj-nari", "nari-adjective", "archaic or formal form of na-adjective", TagKind::kPartOfSpeech, 0, 0},
    {"adj-no", "no-adjective", "noun that may take the genitive particle no", TagKind::kPartOfSpeech, 0, 0},
    {"adj-pn", "pre-noun adjectival", "pre-noun adjectival (rentaishi)", TagKind::kPartOfSpeech, 0, 0},
    {"adj-shiku", "shiku-adjective", "shiku-adjective (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"adj-t", "taru-adjective", "taru-adjective", TagKind::kPartOfSpeech, 0, 0},
    {"adv", "adverb", "adverb (fukushi)", TagKind::kPartOfSpeech, 0, 0},
    {"adv-to", "adverb taking to", "adverb taking the particle to", TagKind::kPartOfSpeech, 0, 0},
    {"agric", "agriculture", "agriculture", TagKind::kField, 0, 0},
    {"anat", "anatomy", "anatomy", TagKind::kField, 0, 0},
    {"arch", "archaic", "archaic", TagKind::kRegister, tag_flag::kDemoting, 0},
    {"archit", "architecture", "architecture", TagKind::kField, 0, 0},
    {"art", "art", "art, aesthetics", TagKind::kField, 0, 0},
    {"astron", "astronomy", "astronomy", TagKind::kField, 0, 0},
    {"ateji", "ateji", "ateji (kanji used for their sound)", TagKind::kSpelling, 0, 0},
    {"audvid", "audiovisual", "audiovisual", TagKind::kField, 0, 0},
    {"aux", "auxiliary", "auxiliary", TagKind::kPartOfSpeech, 0, 0},
    {"aux-adj", "auxiliary adjective", "auxiliary adjective", TagKind::kPartOfSpeech, 0, 0},
    {"aux-v", "auxiliary verb", "auxiliary verb", TagKind::kPartOfSpeech, 0, 0},
    {"aviat", "aviation", "aviation", TagKind::kField, 0, 0},
    {"baseb", "baseball", "baseball", TagKind::kField, 0, 0},
    {"biochem", "biochemistry", "biochemistry", TagKind::kField, 0, 0},
    {"biol", "biology", "biology", TagKind::kField, 0, 0},
    {"bot", "botany", "botany", TagKind::kField, 0, 0},
    {"bus", "business", "business", TagKind::kField, 0, 0},
    {"char", "character", "character (a name of a character in a story or a game)", TagKind::kNote, 0, 0},
    {"chem", "chemistry", "chemistry", TagKind::kField, 0, 0},
    {"chn", "children's language", "children's language", TagKind::kRegister, tag_flag::kRegister, 0},
    {"col", "colloquial", "colloquial", TagKind::kRegister, tag_flag::kRegister, 0},
    {"comp", "computing", "computing", TagKind::kField, 0, 0},
    {"conj", "conjunction", "conjunction", TagKind::kPartOfSpeech, 0, 0},
    {"cop", "copula", "copula", TagKind::kPartOfSpeech, 0, 0},
    {"cop-da", "copula", "copula", TagKind::kPartOfSpeech, 0, 0},
    {"cryst", "crystallography", "crystallography", TagKind::kField, 0, 0},
    {"ctr", "counter", "counter", TagKind::kPartOfSpeech, tag_flag::kAffix, 0},
    {"dated", "dated", "dated term", TagKind::kRegister, 0, 0},
    {"derog", "derogatory", "derogatory", TagKind::kRegister, tag_flag::kRegister, 0},
    {"eK", "kanji only", "exclusively kanji", TagKind::kSpelling, 0, 0},
    {"ecol", "ecology", "ecology", TagKind::kField, 0, 0},
    {"econ", "economics", "economics", TagKind::kField, 0, 0},
    {"ek", "kanji only", "written in kanji alone", TagKind::kSpelling, 0, 0},
    {"elec", "electricity", "electricity, electrical engineering", TagKind::kField, 0, 0},
    {"electr", "electronics", "electronics", TagKind::kField, 0, 0},
    {"engr", "engineering", "engineering", TagKind::kField, 0, 0},
    {"ent", "entomology", "entomology", TagKind::kField, 0, 0},
    {"exp", "expression", "expression (phrase, clause)", TagKind::kPartOfSpeech, 0, 0},
    {"fam", "familiar", "familiar language", TagKind::kRegister, tag_flag::kRegister, 0},
    {"fem", "female language", "female term or language", TagKind::kRegister, tag_flag::kRegister, 0},
    {"finc", "finance", "finance", TagKind::kField, 0, 0},
    {"food", "food", "food, cooking", TagKind::kField, 0, 0},
    {"genet", "genetics", "genetics", TagKind::kField, 0, 0},
    {"geogr", "geography", "geography", TagKind::kField, 0, 0},
    {"geol", "geology", "geology", TagKind::kField, 0, 0},
    {"geom", "geometry", "geometry", TagKind::kField, 0, 0},
    {"gikun", "gikun", "gikun or jukujikun (a reading by meaning)", TagKind::kSpelling, 0, 0},
    {"golf", "golf", "golf", TagKind::kField, 0, 0},
    {"gramm", "grammar", "grammar", TagKind::kField, 0, 0},
    {"hanaf", "hanafuda", "hanafuda", TagKind::kField, 0, 0},
    {"hist", "historical", "historical term", TagKind::kRegister, 0, 0},
    {"hob:", "Hokkaido dialect", "Hokkaido dialect", TagKind::kDialect, 0, 0},
    {"hon", "honorific", "honorific (sonkeigo)", TagKind::kRegister, tag_flag::kRegister, 0},
    {"hum", "humble", "humble (kenjougo)", TagKind::kRegister, tag_flag::kRegister, 0},
    {"iK", "irregular kanji", "irregular kanji usage", TagKind::kSpelling, tag_flag::kSpelling, 0},
    {"id", "idiom", "idiomatic expression", TagKind::kNote, 0, 0},
    {"ik", "irregular kana", "irregular kana usage", TagKind::kSpelling, tag_flag::kSpelling | tag_flag::kKanaSpelling, 0},
    {"int", "interjection", "interjection (kandoushi)", TagKind::kPartOfSpeech, 0, 0},
    {"io", "irregular okurigana", "irregular okurigana usage", TagKind::kSpelling, 0, 0},
    {"joc", "jocular", "jocular, humorous term", TagKind::kRegister, tag_flag::kRegister, 0},
    {"ksb:", "Kansai dialect", "Kansai dialect", TagKind::kDialect, 0, 0},
    {"ktb:", "Kantou dialect", "Kantou dialect", TagKind::kDialect, 0, 0},
    {"kyb:", "Kyoto dialect", "Kyoto dialect", TagKind::kDialect, 0, 0},
    {"kyu:", "Kyuushuu dialect", "Kyuushuu dialect", TagKind::kDialect, 0, 0},
    {"law", "law", "law", TagKind::kField, 0, 0},
    {"ling", "linguistics", "linguistics", TagKind::kField, 0, 0},
    {"litf", "literary", "literary or formal term", TagKind::kRegister, 0, 0},
    {"logic", "logic", "logic", TagKind::kField, 0, 0},
    {"m-sl", "manga slang", "manga slang", TagKind::kRegister, tag_flag::kRegister, 0},
    {"mahj", "mahjong", "mahjong", TagKind::kField, 0, 0},
    {"male", "male language", "male term or language", TagKind::kRegister, tag_flag::kRegister, 0},
    {"male-sl", "male slang", "male slang", TagKind::kRegister, tag_flag::kRegister, 0},
    {"math", "mathematics", "mathematics", TagKind::kField, 0, 0},
    {"mech", "mechanical engineering", "mechanical engineering", TagKind::kField, 0, 0},
    {"med", "medicine", "medicine", TagKind::kField, 0, 0},
    {"mil", "military", "military", TagKind::kField, 0, 0},
    {"music", "music", "music", TagKind::kField, 0, 0},
    {"n", "noun", "noun", TagKind::kPartOfSpeech, 0, 0},
    {"n-adv", "adverbial noun", "adverbial noun (fukushitekimeishi)", TagKind::kPartOfSpeech, 0, 0},
    {"n-pr", "proper noun", "proper noun", TagKind::kPartOfSpeech, 0, 0},
    {"n-pref", "noun, as a prefix", "noun used as a prefix", TagKind::kPartOfSpeech, tag_flag::kAffix, 0},
    {"n-suf", "noun, as a suffix", "noun used as a suffix", TagKind::kPartOfSpeech, tag_flag::kAffix, 0},
    {"n-t", "temporal noun", "temporal noun (jisoumeishi)", TagKind::kPartOfSpeech, 0, 0},
    {"nab:", "Nagano dialect", "Nagano dialect", TagKind::kDialect, 0, 0},
    {"net-sl", "Internet slang", "Internet slang", TagKind::kRegister, tag_flag::kRegister, 0},
    {"noh", "noh", "noh (theatre)", TagKind::kField, 0, 0},
    {"num", "numeric", "numeric", TagKind::kPartOfSpeech, 0, 0},
    {"oK", "out-dated kanji", "out-dated kanji", TagKind::kSpelling, tag_flag::kSpelling, 0},
    {"obs", "obsolete", "obsolete term", TagKind::kRegister, tag_flag::kDemoting, 0},
    {"obsc", "obscure", "obscure term", TagKind::kRegister, 0, 0},
    {"ok", "out-dated kana", "out-dated or obsolete kana usage", TagKind::kSpelling, tag_flag::kSpelling | tag_flag::kKanaSpelling, 0},
    {"on-mim", "onomatopoeia", "onomatopoeic or mimetic word", TagKind::kNote, 0, 0},
    {"ornith", "ornithology", "ornithology", TagKind::kField, 0, 0},
    {"osb:", "Osaka dialect", "Osaka dialect", TagKind::kDialect, 0, 0},
    {"pej", "pejorative", "pejorative", TagKind::kRegister, tag_flag::kRegister, 0},
    {"pharm", "pharmacology", "pharmacology", TagKind::kField, 0, 0},
    {"phil", "philosophy", "philosophy", TagKind::kField, 0, 0},
    {"photo", "photography", "photography", TagKind::kField, 0, 0},
    {"physics", "physics", "physics", TagKind::kField, 0, 0},
    {"physiol", "physiology", "physiology", TagKind::kField, 0, 0},
    {"pn", "pronoun", "pronoun", TagKind::kPartOfSpeech, 0, 0},
    {"poet", "poetical", "poetical term", TagKind::kRegister, tag_flag::kRegister, 0},
    {"pol", "polite", "polite (teineigo)", TagKind::kRegister, 0, 0},
    {"pref", "prefix", "prefix", TagKind::kPartOfSpeech, tag_flag::kAffix, 0},
    {"proverb", "proverb", "proverb", TagKind::kNote, 0, 0},
    {"prt", "particle", "particle", TagKind::kPartOfSpeech, 0, 0},
    {"psych", "psychology", "psychology, psychiatry", TagKind::kField, 0, 0},
    {"quote", "quotation", "quotation", TagKind::kNote, 0, 0},
    {"rare", "rare", "rare", TagKind::kRegister, tag_flag::kDemoting, 0},
    {"rkb:", "Ryuukyuu dialect", "Ryuukyuu dialect", TagKind::kDialect, 0, 0},
    {"sens", "sensitive", "sensitive", TagKind::kNote, 0, 0},
    {"shogi", "shogi", "shogi", TagKind::kField, 0, 0},
    {"sl", "slang", "slang", TagKind::kRegister, tag_flag::kRegister, 0},
    {"sports", "sports", "sports", TagKind::kField, 0, 0},
    {"suf", "suffix", "suffix", TagKind::kPartOfSpeech, tag_flag::kAffix, 0},
    {"sumo", "sumo", "sumo", TagKind::kField, 0, 0},
    {"thb:", "Touhoku dialect", "Touhoku dialect", TagKind::kDialect, 0, 0},
    {"tradem", "trademark", "trademark", TagKind::kNote, 0, 0},
    {"tsb:", "Tosa dialect", "Tosa dialect", TagKind::kDialect, 0, 0},
    {"tsug:", "Tsugaru dialect", "Tsugaru dialect", TagKind::kDialect, 0, 0},
    {"uK", "kanji usually", "word usually written using kanji alone", TagKind::kSpelling, 0, 0},
    {"uk", "usually kana", "usually written in kana alone", TagKind::kSpelling, tag_flag::kKana, 0},
    {"unc", "unclassified", "unclassified", TagKind::kPartOfSpeech, 0, 0},
    {"v-unspec", "verb", "verb of an unspecified class", TagKind::kPartOfSpeech, 0, 0},
    {"v1", "ichidan verb", "ichidan verb", TagKind::kPartOfSpeech, 0, word_class::kV1},
    {"v1-s", "ichidan verb", "ichidan verb, kureru special class", TagKind::kPartOfSpeech, 0, word_class::kV1},
    {"v2a", "nidan verb", "nidan verb ending in u (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2a-s", "nidan verb", "nidan verb ending in u, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2b-k", "nidan verb", "nidan verb ending in bu, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2b-s", "nidan verb", "nidan verb ending in bu, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2d-k", "nidan verb", "nidan verb ending in dzu, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2d-s", "nidan verb", "nidan verb ending in dzu, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2g-k", "nidan verb", "nidan verb ending in gu, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2g-s", "nidan verb", "nidan verb ending in gu, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2h-k", "nidan verb", "nidan verb ending in hu/fu, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2h-s", "nidan verb", "nidan verb ending in hu/fu, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2k-k", "nidan verb", "nidan verb ending in ku, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2k-s", "nidan verb", "nidan verb ending in ku, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2m-k", "nidan verb", "nidan verb ending in mu, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2m-s", "nidan verb", "nidan verb ending in mu, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2n-k", "nidan verb", "nidan verb ending in nu, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2n-s", "nidan verb", "nidan verb ending in nu, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2r", "nidan verb", "nidan verb ending in ru (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2r-k", "nidan verb", "nidan verb ending in ru, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2r-s", "nidan verb", "nidan verb ending in ru, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2s-s", "nidan verb", "nidan verb ending in su, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2t-k", "nidan verb", "nidan verb ending in tsu, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2t-s", "nidan verb", "nidan verb ending in tsu, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2w-s", "nidan verb", "nidan verb ending in u with we conjugation, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2y-k", "nidan verb", "nidan verb ending in yu, upper class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2y-s", "nidan verb", "nidan verb ending in yu, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v2z-s", "nidan verb", "nidan verb ending in zu, lower class (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v4b", "yodan verb", "yodan verb ending in bu (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v4g", "yodan verb", "yodan verb ending in gu (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v4h", "yodan verb", "yodan verb ending in hu/fu (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v4k", "yodan verb", "yodan verb ending in ku (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v4m", "yodan verb", "yodan verb ending in mu (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v4n", "yodan verb", "yodan verb ending in nu (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v4r", "yodan verb", "yodan verb ending in ru (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v4s", "yodan verb", "yodan verb ending in su (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v4t", "yodan verb", "yodan verb ending in tsu (archaic)", TagKind::kPartOfSpeech, 0, 0},
    {"v5", "godan verb", "godan verb", TagKind::kPartOfSpeech, 0, 0},
    {"v5aru", "godan verb", "godan verb, -aru special class", TagKind::kPartOfSpeech, 0, word_class::kV5aru},
    {"v5b", "godan verb", "godan verb ending in bu", TagKind::kPartOfSpeech, 0, word_class::kV5b},
    {"v5g", "godan verb", "godan verb ending in gu", TagKind::kPartOfSpeech, 0, word_class::kV5g},
    {"v5k", "godan verb", "godan verb ending in ku", TagKind::kPartOfSpeech, 0, word_class::kV5k},
    {"v5k-s", "godan verb", "godan verb, iku/yuku special class", TagKind::kPartOfSpeech, 0, word_class::kV5kS},
    {"v5m", "godan verb", "godan verb ending in mu", TagKind::kPartOfSpeech, 0, word_class::kV5m},
    {"v5n", "godan verb", "godan verb ending in nu", TagKind::kPartOfSpeech, 0, word_class::kV5n},
    {"v5r", "godan verb", "godan verb ending in ru", TagKind::kPartOfSpeech, 0, word_class::kV5r},
    {"v5r-i", "godan verb", "godan verb ending in ru, irregular", TagKind::kPartOfSpeech, 0, word_class::kV5rI},
    {"v5s", "godan verb", "godan verb ending in su", TagKind::kPartOfSpeech, 0, word_class::kV5s},
    {"v5t", "godan verb", "godan verb ending in tsu", TagKind::kPartOfSpeech, 0, word_class::kV5t},
    {"v5u", "godan verb", "godan verb ending in u", TagKind::kPartOfSpeech, 0, word_class::kV5u},
    {"v5u-s", "godan verb", "godan verb ending in u, special class", TagKind::kPartOfSpeech, 0, word_class::kV5uS},
    {"v5uru", "godan verb", "godan verb, uru old class (old form of eru)", TagKind::kPartOfSpeech, 0, 0},
    {"v5z", "godan verb", "godan verb ending in zu", TagKind::kPartOfSpeech, 0, 0},
    {"vi", "intransitive", "intransitive verb", TagKind::kPartOfSpeech, 0, 0},
    {"vidg", "video games", "video games", TagKind::kField, 0, 0},
    {"vk", "kuru verb", "kuru verb, special class", TagKind::kPartOfSpeech, 0, word_class::kVk},
    {"vn", "nu verb", "irregular nu verb", TagKind::kPartOfSpeech, 0, 0},
    {"vr", "ru verb", "irregular ru verb, plain form in -ri", TagKind::kPartOfSpeech, 0, 0},
    {"vs", "suru verb", "noun or participle taking the verb suru", TagKind::kPartOfSpeech, 0, word_class::kVs},
    {"vs-c", "su verb", "su verb, precursor of the modern suru", TagKind::kPartOfSpeech, 0, 0},
    {"vs-i", "suru verb", "suru verb, included", TagKind::kPartOfSpeech, 0, word_class::kVsI},
    {"vs-s", "suru verb", "suru verb, special class", TagKind::kPartOfSpeech, 0, word_class::kVsS},
    {"vt", "transitive", "transitive verb", TagKind::kPartOfSpeech, 0, 0},
    {"vulg", "vulgar", "vulgar expression or word", TagKind::kRegister, tag_flag::kRegister, 0},
    {"vz", "zuru verb", "ichidan zuru verb (another form of -jiru verbs)", TagKind::kPartOfSpeech, 0, word_class::kVz},
    {"yoji", "yojijukugo", "four-character compound (yojijukugo)", TagKind::kNote, 0, 0},
    {"zool", "zoology", "zoology", TagKind::kField, 0, 0},
};

// Each row must be strictly less than the next, so a repeated tag fails as well as a misplaced
// one. A shorter tag stands before its longer forms ("adj", "adj-f"), and upper case goes before
// lower even inside a tag: "iK", "id", "ik", because K is 0x4B, d is 0x64 and k is 0x6B.
constexpr bool Sorted() {
  // Starts at 1 because each row is compared with the one before it. Neighbours are enough: if
  // every adjacent pair rises, the whole table does.
  for (std::size_t i = 1; i < std::size(kTags); ++i)
    if (!(kTags[i - 1].tag < kTags[i].tag)) return false;
  return true;
}
// A new row in the wrong place stops the build here. Without this check, the walk that fills
// kFirstByteStarts would stall at the row and the binary search could miss tags that are present;
// a group naming such a tag, "(v5k)" say, would then be read as the gloss's own text.
static_assert(Sorted(), "kTags must be sorted by tag for the binary search");

// Where the tags of each first byte begin in kTags (the table is sorted, so
// they stand together); the search then looks among those few only. Every
// entry reader asks for every word in brackets, so this is often run.
constexpr std::array<uint16_t, 257> kFirstByteStarts = [] {
  // There are 257 places for 256 byte values, so that starts[b + 1] is the end of b's rows even
  // for b = 255. The values are row indices, which have to fit in 16 bits.
  std::array<uint16_t, 257> starts{};
  // k is the next row not yet given to a byte. It is never set back, so the two loops together
  // pass over the table once.
  std::size_t k = 0;
  // The first rows are Buddh, Christn, MA, P, Shinto, X, abbr, so 'B' gets 0, 'C' 1, 'M' 2 and 'a'
  // 6. The 27 rows from abbr to aviat belong to 'a', which puts 'b' at 33 and, after its five
  // rows, 'c' at 38.
  for (std::size_t b = 0; b < 256; ++b) {
    // Stored before the rows of b are passed, so it is the index of the first of them. A byte that
    // begins no tag gets the same value as the byte after it, which makes its range empty: 'D' and
    // 'E' are both 2.
    starts[b] = static_cast<uint16_t>(k);
    while (k < std::size(kTags) && static_cast<unsigned char>(kTags[k].tag[0]) == b) ++k;
  }
  // After the last byte k has passed the rows of every first byte, so this closes the range of
  // byte 255.
  starts[256] = static_cast<uint16_t>(k);
  return starts;
}();
// If k had stopped at a row out of order, the last value would fall short of the table's size, and
// the rows from there on would lie in no byte's range.
static_assert(kFirstByteStarts[256] == std::size(kTags), "every tag has a first byte");

}  // namespace

// Returns the table's row for exactly this tag, or nullptr when the table has none. Case counts
// ("ik" and "iK" are different rows), and so do a dialect's colon ("ksb" is not "ksb:") and
// spaces, so " vt" out of "(v1, vt)" is not found. GroupFlags relies on the nullptr: one unknown
// word clears kTagKnown and the walk takes the whole group as text. The row is static and each tag
// has just one, so callers may keep the pointer, as GlossPart::tags does.
const EntryTag* FindEntryTag(std::string_view tag) {
  // An empty string has no first byte to look up below. Empty words do arrive: GroupFlags splits
  // "v1," into "v1" and "", and asks for "" once for a group "()". With nullptr here, both groups
  // count as text.
  if (tag.empty()) return nullptr;
  // The cast matters for the EUC-JP bytes of a Japanese note in parentheses. Where char is signed
  // they are negative, and as an index they would read in front of the array.
  const auto first = static_cast<unsigned char>(tag[0]);
  // [lo, hi) holds the rows that share the first byte: for "bus" it is rows 33 to 37, baseb,
  // biochem, biol, bot and bus. For a digit or a byte of a multibyte character lo equals hi, and
  // the search ends without comparing a tag.
  const EntryTag* lo = kTags + kFirstByteStarts[first];
  // first is widened to int before 1 is added, so 255 gives 256, the extra last place, and does
  // not wrap round to 0.
  const EntryTag* hi = kTags + kFirstByteStarts[first + 1];
  // Finds the first row not less than tag. The comparison takes the row first and the string
  // second, the order in which lower_bound passes them, and it must agree with the byte order that
  // Sorted() checks.
  const auto* it = std::lower_bound(lo, hi, tag, [](const EntryTag& t, std::string_view s) { return t.tag < s; });
  // lower_bound gives a place, not a match, so both tests are needed. For "bit" it stops at "bot",
  // the next tag up, and the comparison turns that into nullptr. For "zoom" it runs past "zool" to
  // hi, which is the end of the whole table and must not be read; hence the test against hi comes
  // first.
  return it != hi && it->tag == tag ? it : nullptr;
}

// A view of the static table itself, with nothing copied, so it stays valid as long as the program
// runs. The rows come in byte order of their tags with the kinds mixed, so a caller that wants
// them by kind has to group them.
std::span<const EntryTag> EntryTags() { return kTags; }

// Gives a fixed lower-case word for a kind. The views are of string literals, so they never
// dangle. The kind is a matter of naming alone: what a tag does to a line's ranking is in its
// flags, and two tags of one kind may differ there.
std::string_view TagKindName(TagKind kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point here
  // when TagKind gains a value.
  switch (kind) {
    // The rows of this kind are the ones PartOfSpeechWords writes out. They are also the only rows
    // in the table with a word_class or with tag_flag::kAffix.
    case TagKind::kPartOfSpeech: return "pos";
    // Rows of this kind have no flags and no word class. A group "(comp)" is therefore taken off
    // the gloss as a known tag, but leaves its sense neither marked nor demoted.
    case TagKind::kField: return "field";
    // The kind is wider than the flag of the same name: "arch", "obs" and "rare" carry kDemoting
    // instead, and "dated", "hist", "litf", "obsc" and "pol" carry no flag at all.
    case TagKind::kRegister: return "register";
    // The tags of this kind are stored with their colon, as in "ksb:", and are found only when it
    // is there.
    case TagKind::kDialect: return "dialect";
    // Of these rows "iK", "ik", "oK" and "ok" have kSpelling, which sets EntryParts::demoted, and
    // "uk" has kKana. Others, such as "ateji" and "io", say something of the spelling without any
    // flag.
    case TagKind::kSpelling: return "spelling";
    // "P" is among these. ReadEntry handles a gloss that is just "(P)" before it looks at groups;
    // this row is what makes a "(P)" in front of further text a known tag and not part of the
    // gloss.
    case TagKind::kNote: return "note";
  }
  // Reached only by a value that is none of the enumerators above, which a cast can produce. It
  // gets the same word as kNote, so the caller always has a name to use.
  return "note";
}

// Joins the short words of the part-of-speech tags, in the order given, into one phrase with a
// capital: v5k, v5r, vi and uk give "Godan verb, intransitive". Tags of other kinds are passed
// over, and when no part of speech is left the result is empty. The pointers must not be null,
// since each is read without a test. Some words hold a comma themselves ("noun, as a prefix"), so
// the result cannot be split back into tags at its commas.
std::string PartOfSpeechWords(std::span<const EntryTag* const> tags) {
  std::string out;
  // Each tag is checked against all those before it, which is quadratic but needs no set. A gloss
  // keeps at most kMostTags, 8, so for its tags the cost is small.
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i]->kind != TagKind::kPartOfSpeech) continue;
    // (v5k,v5r) are both "godan verb": said once.
    const bool said = std::any_of(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(i),
                                  [&](const EntryTag* t) {
                                    // It is the words that are compared, not the tags: "cop" and
                                    // "cop-da" are both "copula" and give it once, while "n" and
                                    // "n-pref" differ and are both written. The kind is tested too
                                    // because an earlier tag of another kind was never written,
                                    // and so must not keep this one out.
                                    return t->kind == TagKind::kPartOfSpeech && t->words == tags[i]->words;
                                  });
    // The first tag with given words is the one that writes them, so a later repeat does not
    // change the order.
    if (said) continue;
    // Asks whether anything has been written, not whether i is 0, because leading tags may have
    // been skipped. For uk then n, the first word is written at i = 1 and must have no comma
    // before it.
    if (!out.empty()) out += ", ";
    out += tags[i]->words;
  }
  // Raises the first letter of the whole phrase only, so "noun, temporal noun" becomes "Noun,
  // temporal noun". The emptiness test comes first because out[0] of an empty string is no letter.
  // The arithmetic is plain ASCII and does not depend on the locale: 'n' is 110, and 110 - 97 + 65
  // is 78, 'N'.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace zelk
