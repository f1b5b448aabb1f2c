// The kanji answer, field by field from the KANJIDIC entry.
#include "kanji_answer.h"

#include <cstdio>

namespace zelk {

namespace {

// Writes KANJIDIC entries as JSON through JsonOut. KanjiJson splits the EUC-JP word into its
// kanji, looks each up and passes those found to WriteKanji, which uses the small helpers for
// lists and counts; an empty list stays an empty array.
void Texts(JsonOut& j, std::string_view key, const std::vector<std::string_view>& list) {
  j.Key(key).Array();
  for (std::string_view s : list) j.EucString(s);
  j.EndArray();
}

// Zero or less means the number is not given, so it becomes null rather than a misleading 0.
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
  j.Object().Key("kanji").EucString(e.kanji);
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
  // One buffer serves both codes, as String copies the text out before the next snprintf.
  char code[16];
  j.Key("unicode");
  if (e.unicode) {
    std::snprintf(code, sizeof code, "U+%04X", e.unicode);
    j.String(code);
  } else {
    j.Null();
  }
  std::snprintf(code, sizeof code, "%04X", e.jis);
  j.Key("jis").String(code).EndObject();
}

std::string KanjiJson(const Kanjidic& kanjidic, std::string_view word_euc, std::string_view word_utf8) {
  std::string out;
  JsonOut j(out);
  j.Object().Key("word").String(word_utf8).Key("kanji").Array();
  for (std::string_view k : KanjiOfWord(word_euc))
    if (const KanjiEntry* e = kanjidic.Find(k)) WriteKanji(j, *e);
  j.EndArray().EndObject();
  return out;
}

}  // namespace zelk
