// The kanji answer, field by field from the KANJIDIC entry.
#include "kanji_answer.h"

#include <cstdio>

#include "query/entry_line.h"

namespace zelk {

namespace {

// An empty list is written as an empty array, so a client can loop over it without a check.
void Texts(JsonOut& j, std::string_view key, const std::vector<std::string_view>& list) {
  j.Key(key).Array();
  for (std::string_view s : list) j.EucString(s);
  j.EndArray();
}

// Zero or less means KANJIDIC gives no value and becomes null, so it cannot be mistaken for a real
// count.
void Count(JsonOut& j, std::string_view key, int n) {
  j.Key(key);
  if (n > 0) {
    j.Number(static_cast<std::size_t>(n));
  } else {
    j.Null();
  }
}

}  // namespace

void WriteKanji(JsonOut& j, const KanjiEntry& e) {
  j.Object();
  WriteKanjiFields(j, e);
  j.EndObject();
}

// Writes the fields without the braces. WriteKanji wraps them as they are, while KanjiJson adds
// components and words to the same object.
void WriteKanjiFields(JsonOut& j, const KanjiEntry& e) {
  j.Key("kanji").EucString(e.kanji);
  Texts(j, "meanings", e.meanings);
  Texts(j, "on", e.on);
  Texts(j, "kun", e.kun);
  Texts(j, "nanori", e.nanori);
  Count(j, "strokes", e.strokes);
  Count(j, "grade", e.grade);
  Count(j, "jlpt", e.jlpt);
  Count(j, "frequency", e.frequency);
  j.Key("radical");
  if (e.radical > 0) {
    j.Object().Key("number").Number(static_cast<std::size_t>(e.radical));
    j.Key("radical").String(RadicalOf(e.radical)).EndObject();
  } else {
    j.Null();
  }
  // One buffer serves both codes, since String copies the text into the answer before it is used
  // again.
  char code[16];
  j.Key("unicode");
  if (e.unicode) {
    // Four hex digits at least, more when needed: 0x66F8 gives "U+66F8" and 0x2000B gives
    // "U+2000B".
    std::snprintf(code, sizeof code, "U+%04X", e.unicode);
    j.String(code);
  } else {
    j.Null();
  }
  std::snprintf(code, sizeof code, "%04X", e.jis);
  j.Key("jis").String(code);
  // What a learner reads, in words.
  j.Key("labels").Object();
  // The labels get the raw numbers, zeros included, so wording for a missing value is up to these
  // text functions.
  j.Key("grade").String(GradeText(e.grade)).Key("jlpt").String(JlptText(e.jlpt));
  j.Key("frequency").String(FrequencyText(e.frequency)).Key("radical").String(RadicalText(e.radical));
  j.EndObject();
}

namespace {

// The parts of the answer that need more than KANJIDIC: the kanji's
// components, and the commonest words that use it.
void WriteKanjiExtras(JsonOut& j, const KanjiEntry& k, const KanjiComponents* components,
                      const KanjiWords* words) {
  j.Key("components").Array();
  // Without a component table the array stays empty, but its key is still written. ComponentsOf
  // gives indexes into components(), whose shown text is what goes out.
  if (components)
    for (int i : components->ComponentsOf(k.kanji))
      j.String(components->components()[static_cast<std::size_t>(i)].shown);
  j.EndArray();
  j.Key("words").Array();
  if (words) {
    EntryLine e;
    for (std::string_view line : words->Commonest(k.kanji, kKanjiWordsShown)) {
      // The one EntryLine is filled again for each word, so its texts must be written before the
      // next line is read.
      ReadEntryLine(line, e);
      // Only the first gloss is shown; a line without one gives an empty string.
      const std::string_view gloss = e.glosses.empty() ? std::string_view() : e.Text(e.glosses.front());
      j.Object().Key("headword").EucString(e.Text(e.parts.headword_field));
      j.Key("reading").EucString(e.Text(e.parts.reading_field));
      j.Key("gloss").EucString(gloss);
      j.Key("common").Bool(e.parts.common).EndObject();
    }
  }
  j.EndArray();
}

}  // namespace

// The EUC-JP word is split into its kanji, and the UTF-8 one is only echoed back to the client.
std::string KanjiJson(const Kanjidic& kanjidic, std::string_view word_euc, std::string_view word_utf8,
                      const KanjiComponents* components, const KanjiWords* words) {
  std::string out;
  JsonOut j(out);
  j.Object().Key("word").String(word_utf8).Key("kanji").Array();
  for (std::string_view k : KanjiOfWord(word_euc)) {
    const KanjiEntry* e = kanjidic.Find(k);
    // A kanji that KANJIDIC does not hold is skipped, so the array may be shorter than the word's
    // list of kanji, or empty.
    if (!e) continue;
    j.Object();
    WriteKanjiFields(j, *e);
    WriteKanjiExtras(j, *e, components, words);
    j.EndObject();
  }
  j.EndArray().EndObject();
  return out;
}

}  // namespace zelk
