// The table of EDICT's gloss tags, sorted by tag for a binary search.
#include "entry_tags.h"

#include <algorithm>
#include <iterator>

namespace zelk {

namespace {

// Looks up the short tags that open dictionary glosses and names their kinds for the JSON answer.
// One constexpr table holds each tag with its meaning and kind, and a compile-time check of its
// order lets FindEntryTag search it by halves. The pointers handed out lead into that table, which
// lives as long as the program, so callers may keep them and compare them to tell whether two tags
// are the same. WriteEntry in handlers.cpp does so to list each tag once, and SearchJson then
// writes the meaning and TagKindName's word for the kind.
constexpr TagKind P = TagKind::kPartOfSpeech;
constexpr TagKind U = TagKind::kUsage;
constexpr TagKind F = TagKind::kField;
constexpr TagKind D = TagKind::kDialect;

// Sorted by tag, byte order (upper case before lower case).
constexpr EntryTag kTags[] = {
    {"Buddh", "Buddhism", F},
    {"Christn", "Christianity", F},
    {"MA", "martial arts", F},
    {"Shinto", "Shinto", F},
    {"X", "rude or X-rated term", U},
    {"abbr", "abbreviation", U},
    {"adj-f", "noun or verb acting prenominally", P},
    {"adj-i", "i-adjective (keiyoushi)", P},
    {"adj-ix", "i-adjective, yoi/ii class", P},
    {"adj-kari", "kari-adjective (archaic)", P},
    {"adj-ku", "ku-adjective (archaic)", P},
    {"adj-na", "na-adjective (keiyodoshi)", P},
    {"adj-nari", "archaic or formal form of na-adjective", P},
    {"adj-no", "noun that may take the genitive particle no", P},
    {"adj-pn", "pre-noun adjectival (rentaishi)", P},
    {"adj-shiku", "shiku-adjective (archaic)", P},
    {"adj-t", "taru-adjective", P},
    {"adv", "adverb (fukushi)", P},
    {"adv-to", "adverb taking the particle to", P},
    {"agric", "agriculture", F},
    {"anat", "anatomy", F},
    {"arch", "archaic", U},
    {"archit", "architecture", F},
    {"art", "art, aesthetics", F},
    {"astron", "astronomy", F},
    {"ateji", "ateji (kanji used for their sound)", U},
    {"aux", "auxiliary", P},
    {"aux-adj", "auxiliary adjective", P},
    {"aux-v", "auxiliary verb", P},
    {"baseb", "baseball", F},
    {"biochem", "biochemistry", F},
    {"biol", "biology", F},
    {"bot", "botany", F},
    {"bus", "business", F},
    {"chem", "chemistry", F},
    {"chn", "children's language", U},
    {"col", "colloquial", U},
    {"comp", "computing", F},
    {"conj", "conjunction", P},
    {"cop", "copula", P},
    {"ctr", "counter", P},
    {"dated", "dated term", U},
    {"derog", "derogatory", U},
    {"econ", "economics", F},
    {"ek", "written in kanji alone", U},
    {"elec", "electricity, electrical engineering", F},
    {"engr", "engineering", F},
    {"ent", "entomology", F},
    {"exp", "expression (phrase, clause)", P},
    {"fam", "familiar language", U},
    {"fem", "female term or language", U},
    {"finc", "finance", F},
    {"food", "food, cooking", F},
    {"form", "formal or literary term", U},
    {"geogr", "geography", F},
    {"geol", "geology", F},
    {"geom", "geometry", F},
    {"gikun", "gikun or jukujikun (a reading by meaning)", U},
    {"golf", "golf", F},
    {"gramm", "grammar", F},
    {"hanaf", "hanafuda", F},
    {"hist", "historical term", U},
    {"hob", "Hokkaido dialect", D},
    {"hon", "honorific (sonkeigo)", U},
    {"hum", "humble (kenjougo)", U},
    {"iK", "irregular kanji usage", U},
    {"id", "idiomatic expression", U},
    {"ik", "irregular kana usage", U},
    {"int", "interjection (kandoushi)", P},
    {"io", "irregular okurigana usage", U},
    {"joc", "jocular, humorous term", U},
    {"ksb", "Kansai dialect", D},
    {"ktb", "Kantou dialect", D},
    {"kyb", "Kyoto dialect", D},
    {"kyu", "Kyuushuu dialect", D},
    {"law", "law", F},
    {"ling", "linguistics", F},
    {"litf", "literary or formal term", U},
    {"m-sl", "manga slang", U},
    {"mahj", "mahjong", F},
    {"male", "male term or language", U},
    {"math", "mathematics", F},
    {"med", "medicine", F},
    {"mil", "military", F},
    {"music", "music", F},
    {"n", "noun", P},
    {"n-adv", "adverbial noun (fukushitekimeishi)", P},
    {"n-pr", "proper noun", P},
    {"n-pref", "noun used as a prefix", P},
    {"n-suf", "noun used as a suffix", P},
    {"n-t", "temporal noun (jisoumeishi)", P},
    {"nab", "Nagano dialect", D},
    {"net-sl", "Internet slang", U},
    {"num", "numeric", P},
    {"oK", "out-dated kanji", U},
    {"obs", "obsolete term", U},
    {"obsc", "obscure term", U},
    {"ok", "out-dated or obsolete kana usage", U},
    {"on-mim", "onomatopoeic or mimetic word", U},
    {"osb", "Osaka dialect", D},
    {"physics", "physics", F},
    {"pn", "pronoun", P},
    {"poet", "poetical term", U},
    {"pol", "polite (teineigo)", U},
    {"pref", "prefix", P},
    {"proverb", "proverb", U},
    {"prt", "particle", P},
    {"quote", "quotation", U},
    {"rare", "rare", U},
    {"rkb", "Ryuukyuu dialect", D},
    {"sens", "sensitive", U},
    {"shogi", "shogi", F},
    {"sl", "slang", U},
    {"sports", "sports", F},
    {"suf", "suffix", P},
    {"sumo", "sumo", F},
    {"thb", "Touhoku dialect", D},
    {"tsb", "Tosa dialect", D},
    {"tsug", "Tsugaru dialect", D},
    {"uk", "usually written in kana alone", U},
    {"unc", "unclassified", P},
    {"v1", "ichidan verb", P},
    {"v1-s", "ichidan verb, kureru special class", P},
    {"v2a-s", "nidan verb ending in u (archaic)", P},
    {"v4h", "yodan verb ending in hu/fu (archaic)", P},
    {"v4r", "yodan verb ending in ru (archaic)", P},
    {"v5aru", "godan verb, -aru special class", P},
    {"v5b", "godan verb ending in bu", P},
    {"v5g", "godan verb ending in gu", P},
    {"v5k", "godan verb ending in ku", P},
    {"v5k-s", "godan verb, iku/yuku special class", P},
    {"v5m", "godan verb ending in mu", P},
    {"v5n", "godan verb ending in nu", P},
    {"v5r", "godan verb ending in ru", P},
    {"v5r-i", "godan verb ending in ru, irregular", P},
    {"v5s", "godan verb ending in su", P},
    {"v5t", "godan verb ending in tsu", P},
    {"v5u", "godan verb ending in u", P},
    {"v5u-s", "godan verb ending in u, special class", P},
    {"v5uru", "godan verb, uru old class (old form of eru)", P},
    {"vi", "intransitive verb", P},
    {"vk", "kuru verb, special class", P},
    {"vn", "irregular nu verb", P},
    {"vr", "irregular ru verb, plain form in -ri", P},
    {"vs", "noun or participle taking the verb suru", P},
    {"vs-c", "su verb, precursor of the modern suru", P},
    {"vs-i", "suru verb, included", P},
    {"vs-s", "suru verb, special class", P},
    {"vt", "transitive verb", P},
    {"vulg", "vulgar expression or word", U},
    {"vz", "ichidan zuru verb (another form of -jiru verbs)", P},
    {"yoji", "four-character compound (yojijukugo)", U},
    {"zool", "zoology", F},
};

// Comparing neighbours is enough, since the order carries over from pair to pair. The test is
// strict, so a tag entered twice fails as well as one out of place. A tag goes before its own
// extensions, and '-' sorts before letters: "v5u", "v5u-s", "v5uru" is right, as is "iK", "id",
// "ik".
constexpr bool Sorted() {
  for (std::size_t i = 1; i < std::size(kTags); ++i)
    if (!(kTags[i - 1].tag < kTags[i].tag)) return false;
  return true;
}
// A new tag put in the wrong place stops the build here; at run time the search would silently
// miss some tags instead.
static_assert(Sorted(), "kTags must be sorted by tag for the binary search");

}  // namespace

// Matches whole tags with case kept: "ik" and "iK" are two entries, "IK" is none. An empty tag
// gives null too.
const EntryTag* FindEntryTag(std::string_view tag) {
  // Finds the first entry not less than the tag. For "uk" that is the entry itself; for "esp",
  // which is no tag, it is "exp", the next in order after "ent".
  const auto* it = std::lower_bound(std::begin(kTags), std::end(kTags), tag,
                                    [](const EntryTag& t, std::string_view s) { return t.tag < s; });
  // The end is tested first, because a word such as "zzz" sorts after "zool", the last entry, and
  // leaves nothing to read. The equality test then tells a hit from a mere neighbour.
  return it != std::end(kTags) && it->tag == tag ? it : nullptr;
}

// These words reach the client as each tag's "kind", so changing one changes the JSON. They are
// literals, so the returned view stays valid.
std::string_view TagKindName(TagKind kind) {
  // There is no default case, so a compiler that checks switches over enums can point here when a
  // kind is added.
  switch (kind) {
    case TagKind::kPartOfSpeech: return "pos";
    case TagKind::kUsage: return "usage";
    case TagKind::kField: return "field";
    case TagKind::kDialect: return "dialect";
  }
  // Reached only by a value outside the enumerators, for which the function would otherwise end
  // without returning.
  return "usage";
}

}  // namespace zelk
