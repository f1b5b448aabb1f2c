// The split of EDICT lines into headword, reading, senses and tags, on lines
// of the whole EDICT as they stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry_fields.h"
#include "entry_tags.h"

namespace zelk::test {
namespace {

std::string Text(std::string_view line, ByteRange r) { return std::string(line.substr(r.at, r.len)); }

// A sense as "tag,tag|gloss|gloss".
std::string Sense(std::string_view line, const SenseFields& s) {
  std::string out;
  for (std::size_t i = 0; i < s.tags.size(); ++i) out += (i ? "," : "") + std::string(s.tags[i]);
  for (ByteRange g : s.glosses) out += "|" + Text(line, g);
  return out;
}

TEST(EntryFields, SplitsRealLines) {
  // The text is UTF-8 here: the split looks at ASCII bytes only, which no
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
      {"カタログ /(n,vs) (uk) catalog/catalogue/(P)/", "カタログ", nullptr, true,
       {"n,vs,uk|catalog|catalogue"}},
      {"猫 [ねこ] /(n) (1) cat (esp. the domestic cat)/(n) (6) (uk) (col) bottom/", "猫", "ねこ", false,
       {"n|cat (esp. the domestic cat)", "n,uk,col|bottom"}},
      // A remark in parentheses that is no tag stays in the gloss.
      {"何か [なにか] /(exp,pn) (someone) something/(P)/", "何か", "なにか", true,
       {"exp,pn|(someone) something"}},
      {"喰べる [たべる] /(iK) (v1,vt) (1) to eat/", "喰べる", "たべる", false, {"iK,v1,vt|to eat"}},
      // Without numbers, a new part of speech after glosses opens a sense.
      {"ＡＢ [エービー] /(n) first/(adj-na) second/", "ＡＢ", "エービー", false, {"n|first", "adj-na|second"}},
      {"x /y/", "x", nullptr, false, {"|y"}},
      {"lonely", "lonely", nullptr, false, {}},
      {"<img src=x onerror=alert(1)> [ね] /(n) <b>bold<b>/", "<img", "ね", false,
       {"n|<b>bold<b>"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::string_view line = c.line;
    const EntryFields f = ParseEntryFields(line);
    EXPECT_EQ(Text(line, f.headword), c.headword);
    EXPECT_EQ(f.has_reading, c.reading != nullptr);
    if (c.reading) {
      EXPECT_EQ(Text(line, f.reading), c.reading);
    }
    EXPECT_EQ(f.common, c.common);
    std::vector<std::string> senses;
    for (const SenseFields& s : f.senses) senses.push_back(Sense(line, s));
    EXPECT_EQ(senses, c.senses);
  }
}

TEST(EntryFields, LocatesAMatch) {
  const std::string_view line = "食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on/to live off/";
  const EntryFields f = ParseEntryFields(line);
  auto at = [&](std::string_view what, std::size_t from = 0) {
    return ByteRange{static_cast<uint32_t>(line.find(what, from)), static_cast<uint32_t>(what.size())};
  };
  FieldSpot s = LocateInFields(f, at("食べる"));
  EXPECT_EQ(s.part, FieldPart::kHeadword);
  EXPECT_EQ(s.from, 0u);
  EXPECT_EQ(s.to, std::string_view("食べる").size());
  s = LocateInFields(f, at("べる", line.find('[')));
  EXPECT_EQ(s.part, FieldPart::kReading);
  EXPECT_EQ(s.from, std::string_view("た").size());
  s = LocateInFields(f, at("off"));
  EXPECT_EQ(s.part, FieldPart::kGloss);
  EXPECT_EQ(s.sense, 1u);
  EXPECT_EQ(s.gloss, 1u);
  EXPECT_EQ(s.from, std::string_view("to live ").size());
  EXPECT_EQ(s.to, s.from + 3);
  // A match on a tag is in no field shown as text.
  EXPECT_EQ(LocateInFields(f, at("vt")).part, FieldPart::kOther);
}

TEST(EntryTags, TheTableKnowsTheCommonTags) {
  for (const char* tag : {"n", "v1", "v5k-s", "adj-i", "adj-na", "vs", "exp", "uk", "comp", "MA"}) {
    SCOPED_TRACE(tag);
    const EntryTag* t = FindEntryTag(tag);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->meaning.empty());
  }
  EXPECT_EQ(FindEntryTag("v1")->kind, TagKind::kPartOfSpeech);
  EXPECT_EQ(FindEntryTag("uk")->kind, TagKind::kUsage);
  EXPECT_EQ(FindEntryTag("comp")->kind, TagKind::kField);
  EXPECT_EQ(FindEntryTag("ksb")->kind, TagKind::kDialect);
  for (const char* word : {"someone", "P", "esp.", "", "V1", "n,"}) EXPECT_EQ(FindEntryTag(word), nullptr) << word;
}

}  // namespace
}  // namespace zelk::test
