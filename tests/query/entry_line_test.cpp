// The entry reader and the tag table: real and hostile lines read into
// headword, reading, senses, tags and glosses; the table against every
// leading tag group of Debian's whole EDICT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "query/entry_line.h"
#include "query/entry_tags.h"
#include "support/euc.h"

namespace zelk::test {
namespace {

// A sense as "tag,tag|gloss|gloss".
std::string Sense(const EntryLine& e, const EntrySense& s) {
  std::string out;
  bool first = true;
  for (const EntryTag* t : e.TagsOf(s)) {
    out += (first ? "" : ",") + std::string(t->tag);
    first = false;
  }
  for (Span g : e.GlossesOf(s)) out += "|" + std::string(e.Text(g));
  return out;
}

TEST(EntryLine, ReadsRealAndHostileLines) {
  // The text is UTF-8 here: the reader looks at ASCII bytes only, which no
  // multibyte character of EUC-JP or UTF-8 holds.
  static const struct {
    const char* line;
    const char* headword;
    const char* reading;  // null: none
    bool common;
    std::vector<std::string> senses;
  } kCases[] = {
      {"食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on (e.g. a salary)/to live off/(P)/",
       "食べる", "たべる", true, {"v1,vt|to eat", "v1,vt|to live on (e.g. a salary)|to live off"}},
      // Two senses, each with its part of speech before its number and its
      // notes after it: never one sense whose gloss starts with the tags.
      {"ほとめく /(v4k) (1) (arch) to make a noise/to make a racket/(v4k) (2) (arch) (ktb:) to give a "
       "heartfelt reception/to welcome/",
       "ほとめく", nullptr, false,
       {"v4k,arch|to make a noise|to make a racket", "v4k,arch,ktb:|to give a heartfelt reception|to welcome"}},
      // A dialect as EDICT writes it, with its colon.
      {"甘ちちこい [あまちちこい] /(adj-i) (ksb:) sickly-sweet/overly sweet/", "甘ちちこい", "あまちちこい",
       false, {"adj-i,ksb:|sickly-sweet|overly sweet"}},
      {"われは仮説をつくらず [われはかせつをつくらず] /(exp) (quote) I feign no hypotheses/hypotheses non "
       "fingo/",
       "われは仮説をつくらず", "われはかせつをつくらず", false,
       {"exp,quote|I feign no hypotheses|hypotheses non fingo"}},
      {"カタログ /(n,vs) (uk) catalog/catalogue/(P)/", "カタログ", nullptr, true, {"n,vs,uk|catalog|catalogue"}},
      // A remark in parentheses that is no tag stays in the gloss, and so
      // does a tag after it; an unknown dialect is text too.
      {"何か [なにか] /(exp,pn) (someone) (uk) something/", "何か", "なにか", false,
       {"exp,pn|(someone) (uk) something"}},
      {"x /(n) (zzz:) word/", "x", nullptr, false, {"n|(zzz:) word"}},
      // A group with one word that is no tag is text as a whole.
      {"x /(n,someone) word/", "x", nullptr, false, {"|(n,someone) word"}},
      // A line-wide spelling tag before the part of speech; a tag once per sense.
      {"喰べる [たべる] /(iK) (v1,vt) (1) (v1) to eat/", "喰べる", "たべる", false, {"iK,v1,vt|to eat"}},
      // EDICT2: several headwords and readings, marks on them, EntL.
      {"思う;想う(iK) [おもう(P);おもふ(ok)] /(v5u,vt) to think/(P)/EntL1591050X/", "思う;想う(iK)",
       "おもう(P);おもふ(ok)", true, {"v5u,vt|to think"}},
      // An unclosed group, spaces around glosses, an empty gloss, a tags-only gloss.
      {"x /(v5r to do/", "x", nullptr, false, {"|(v5r to do"}},
      {"x [] / (n)  spaced  //(adj-na)/", "x", "", false, {"n|spaced"}},
      // Sense numbers as written, even out of order.
      {"x /(n) (2) b/(1) a/", "x", nullptr, false, {"n|b", "|a"}},
      // More tags than a gloss keeps at hand: read again, none lost.
      {"x /(n,vs,adj-na,adj-no) (uk) (col) (sl) (abbr) (arch) (rare) w/", "x", nullptr, false,
       {"n,vs,adj-na,adj-no,uk,col,sl,abbr,arch,rare|w"}},
      // A group that turns out to be text takes back the tags it began with.
      {"x /(n,vs,adj-na,adj-no) (uk) (col) (sl) (abbr,someone) w/", "x", nullptr, false,
       {"n,vs,adj-na,adj-no,uk,col,sl|(abbr,someone) w"}},
      {"x /(n,vs,adj-na,adj-no) (uk) (col) (sl) (abbr) (arch,someone) w/", "x", nullptr, false,
       {"n,vs,adj-na,adj-no,uk,col,sl,abbr|(arch,someone) w"}},
      // EDICT2's fields in braces are tags of the table too, or text.
      {"x /(n) {food} (uk) dish/{someone} text/", "x", nullptr, false, {"n,food,uk|dish|{someone} text"}},
      {"x /y/", "x", nullptr, false, {"|y"}},
      {"x/y/", "x", nullptr, false, {"|y"}},
      {"lonely", "lonely", nullptr, false, {}},
      {"", "", nullptr, false, {}},
      {"<img src=x onerror=alert(1)> [ね] /(n) <b>bold<b>/", "<img", "ね", false, {"n|<b>bold<b>"}},
  };
  EntryLine e;  // one object for every line: nothing of one line is left in the next
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    ReadEntryLine(c.line, e);
    EXPECT_EQ(e.Text(e.parts.headword_field), c.headword);
    EXPECT_EQ(e.parts.has_reading, c.reading != nullptr);
    if (c.reading) {
      EXPECT_EQ(e.Text(e.parts.reading_field), c.reading);
    }
    EXPECT_EQ(e.parts.common, c.common);
    std::vector<std::string> senses;
    for (const EntrySense& s : e.senses) senses.push_back(Sense(e, s));
    EXPECT_EQ(senses, c.senses);
  }
}

TEST(EntryLine, KeepsEntLAndTheHeadwordParts) {
  EntryLine e;
  ReadEntryLine("思う;想う(iK) [おもう] /(v5u) to think/EntL1591050X/", e);
  EXPECT_EQ(e.Text(e.parts.entl), "EntL1591050X");
  ASSERT_EQ(e.parts.headword_count, 2);
  EXPECT_EQ(e.Text(e.parts.headwords[1]), "想う");
  EXPECT_TRUE(e.parts.headword_spelling[1]);
  EXPECT_FALSE(e.parts.headword_spelling[0]);
  ReadEntryLine("x /y/", e);
  EXPECT_TRUE(e.parts.entl.empty());
  // More parts than the engine keys: the field shown keeps them all.
  ReadEntryLine("a;b;c;d;e;f;g;h;i;j [k] /(999) y/", e);
  EXPECT_EQ(e.Text(e.parts.headword_field), "a;b;c;d;e;f;g;h;i;j");
  EXPECT_EQ(e.parts.headword_count, EntryParts::kMostHeadwords);
  ASSERT_EQ(e.senses.size(), 1u);
  EXPECT_EQ(e.senses[0].number, 999u);
}

TEST(EntryLine, LocatesAMatch) {
  const std::string_view line = "食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on/to live off/";
  EntryLine e;
  ReadEntryLine(line, e);
  auto at = [&](std::string_view what, std::size_t from = 0) {
    return LocateInEntry(e, static_cast<uint32_t>(line.find(what, from)), static_cast<uint32_t>(what.size()));
  };
  FieldSpot s = at("食べる");
  EXPECT_EQ(s.part, FieldPart::kHeadword);
  EXPECT_EQ(s.from, 0u);
  EXPECT_EQ(s.to, std::string_view("食べる").size());
  s = at("べる", line.find('['));
  EXPECT_EQ(s.part, FieldPart::kReading);
  EXPECT_EQ(s.from, std::string_view("た").size());
  s = at("off");
  EXPECT_EQ(s.part, FieldPart::kGloss);
  EXPECT_EQ(s.sense, 1u);
  EXPECT_EQ(s.gloss, 1u);
  EXPECT_EQ(s.from, std::string_view("to live ").size());
  EXPECT_EQ(s.to, s.from + 3);
  EXPECT_EQ(e.Text(s.field), "to live off");
  // A match on a tag is in no field shown as text.
  EXPECT_EQ(at("vt").part, FieldPart::kOther);
}

TEST(EntryTags, KindsWordsAndClasses) {
  static const struct {
    const char* tag;
    TagKind kind;
    const char* kind_name;
  } kCases[] = {
      {"v5k-s", TagKind::kPartOfSpeech, "pos"}, {"comp", TagKind::kField, "field"},
      {"col", TagKind::kRegister, "register"},  {"ksb:", TagKind::kDialect, "dialect"},
      {"iK", TagKind::kSpelling, "spelling"},   {"quote", TagKind::kNote, "note"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tag);
    const EntryTag* t = FindEntryTag(c.tag);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_EQ(TagKindName(t->kind), c.kind_name);
  }
  for (const EntryTag& t : EntryTags()) {
    SCOPED_TRACE(std::string(t.tag));
    EXPECT_EQ(FindEntryTag(t.tag), &t);
    EXPECT_FALSE(t.words.empty());
    EXPECT_FALSE(t.meaning.empty());
    // A word class is a part of speech's, and each class is named by a tag.
    if (t.word_class) {
      EXPECT_EQ(t.kind, TagKind::kPartOfSpeech);
    }
  }
  WordClasses named = 0;
  for (const EntryTag& t : EntryTags()) named |= t.word_class;
  EXPECT_EQ(named, word_class::kDictionary);
  for (const char* word : {"someone", "esp.", "", "V1", "n,", "ksb", "xyz:"})
    EXPECT_EQ(FindEntryTag(word), nullptr) << word;
}

TEST(EntryTags, PartOfSpeechWords) {
  static const struct {
    std::vector<const char*> tags;
    const char* words;
  } kCases[] = {
      {{"v5k-s", "vi"}, "Godan verb, intransitive"},
      {{"n", "vs"}, "Noun, suru verb"},
      {{"v5k", "v5r", "vt"}, "Godan verb, transitive"},  // one heading for two rows
      {{"uk", "adj-na", "col"}, "Na-adjective"},
      {{"uk", "ksb:"}, ""},
      {{}, ""},
  };
  for (const auto& c : kCases) {
    std::vector<const EntryTag*> tags;
    for (const char* t : c.tags) tags.push_back(FindEntryTag(t));
    EXPECT_EQ(PartOfSpeechWords(tags), c.words);
  }
}

TEST(EntryLine, APartOfSpeechHoldsUntilASenseNamesItsOwn) {
  static const struct {
    const char* line;
    std::vector<std::string> pos;  // of each sense
  } kCases[] = {
      {"行く [いく] /(v5k-s,vi) (1) to go/(v5k-s,vi) (2) to proceed/(aux-v) (7) to continue/",
       {"Godan verb, intransitive", "Godan verb, intransitive", "Auxiliary verb"}},
      {"x /(n,vs) (1) a/(2) (uk) b/(adj-na) (3) c/(4) d/", {"Noun, suru verb", "Noun, suru verb", "Na-adjective", "Na-adjective"}},
      {"x /(1) (uk) a/(n) (2) b/", {"", "Noun"}},
  };
  EntryLine e;
  for (const auto& c : kCases) {
    ReadEntryLine(c.line, e);
    std::vector<std::string> pos;
    for (std::size_t s = 0; s < e.senses.size(); ++s) pos.push_back(e.PartOfSpeechOf(s));
    EXPECT_EQ(pos, c.pos) << c.line;
  }
}

std::string EdictPath() {
  const char* path = std::getenv("ZELK_EDICT");
  return path && *path ? path : "/usr/share/edict/edict";
}

// The leading groups of a gloss, read here on their own terms (not by the
// reader under test): "(n,vs) (1) (uk) text" gives n,vs 1 uk.
std::vector<std::string> LeadingGroups(std::string_view gloss) {
  std::vector<std::string> groups;
  std::size_t at = 0;
  for (;;) {
    while (at < gloss.size() && gloss[at] == ' ') ++at;
    if (at >= gloss.size() || gloss[at] != '(') return groups;
    const std::size_t close = gloss.find(')', at);
    const std::size_t open = gloss.find('(', at + 1);
    if (close == std::string_view::npos || (open != std::string_view::npos && open < close)) return groups;
    groups.emplace_back(gloss.substr(at + 1, close - at - 1));
    at = close + 1;
  }
}

bool IsNumber(const std::string& g) {
  return !g.empty() && g.size() <= 3 && g.find_first_not_of("0123456789") == std::string::npos;
}

bool AllKnown(const std::string& g) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = g.find(',', at);
    if (!FindEntryTag(std::string_view(g).substr(at, comma - at))) return false;
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

// Text opens many glosses with a word in parentheses, "(one's) lover", so a
// group counts as a tag group only where EDICT puts tags: before the sense
// number, first in the line, before a group that is a tag or a number, or
// shaped as a list "(n,vs)" or a dialect "(ksb:)".
TEST(EntryTags, KnowEveryLeadingTagOfTheWholeEdict) {
  std::ifstream in(EdictPath(), std::ios::binary);
  if (!in) GTEST_SKIP() << "no EDICT at " << EdictPath() << " (Debian's edict package installs it)";
  std::map<std::string, std::string> unknown;  // the group, a line that has it
  std::size_t lines = 0, groups_seen = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::size_t at = slash + 1;
    for (bool first = true; at < line.size(); first = false) {
      const std::size_t end = std::min(line.find('/', at), line.size());
      const std::vector<std::string> groups = LeadingGroups(std::string_view(line).substr(at, end - at));
      at = end + 1;
      std::size_t number = groups.size();
      for (std::size_t i = 0; i < groups.size(); ++i)
        if (IsNumber(groups[i])) number = i;
      for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::string& g = groups[i];
        if (IsNumber(g) || g.find(' ') != std::string::npos) continue;
        ++groups_seen;
        if (AllKnown(g)) continue;
        const bool before_tag = i + 1 < groups.size() && (IsNumber(groups[i + 1]) || AllKnown(groups[i + 1]));
        const bool tag_place = (number < groups.size() && i < number) || (first && i == 0) || before_tag ||
                               g.find(',') != std::string::npos || g.back() == ':';
        if (tag_place) unknown.emplace(g, Utf8(line.substr(0, 120)));
      }
    }
  }
  EXPECT_GT(lines, 100000u) << "not the whole EDICT";
  EXPECT_GT(groups_seen, 100000u);
  for (const auto& [group, line] : unknown) ADD_FAILURE() << "unknown tag group (" << group << ") in: " << line;
}

}  // namespace
}  // namespace zelk::test
