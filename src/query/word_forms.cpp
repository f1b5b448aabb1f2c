// The forms of a dictionary word: its lines through the engine, their kinds, their forms.
#include "query/word_forms.h"

#include "lookup/deinflect_rules.h"
#include "query/entry_line.h"
#include "query/entry_parts.h"

namespace zelk {

namespace {

// The span's end is exclusive, and the result is a view into line, so it lives no longer than line
// does.
std::string_view SpanText(std::string_view line, Span s) { return line.substr(s.at, s.end - s.at); }

// Whether word is one of the line's headwords or readings.
bool NamesLine(std::string_view line, std::string_view word) {
  EntryParts parts;
  ReadEntry(line, parts, [](const GlossPart&) {});
  for (int i = 0; i < parts.headword_count; ++i)
    if (SpanText(line, parts.headwords[i]) == word) return true;
  for (int i = 0; i < parts.reading_count; ++i)
    if (SpanText(line, parts.readings[i]) == word) return true;
  return false;
}

}  // namespace

std::vector<WordForms> FormsOfLine(std::string_view line) {
  std::vector<WordForms> all;
  EntryLine entry;
  ReadEntryLine(line, entry);
  const EntryParts& parts = entry.parts;
  if (parts.headword_count == 0) return all;
  // Each kind under the tag the line writes it with (adj-i, or an older file's adj).
  const std::vector<const EntryTag*> tags = entry.AllTags();
  // The first tag of the kind wins; ClassTagName stands in when no tag has exactly this class.
  auto tag_of = [&](WordClasses kind) -> std::string {
    for (const EntryTag* t : tags)
      if (t->word_class == kind) return std::string(t->tag);
    return std::string(ClassTagName(kind));
  };
  const std::string headword(SpanText(line, parts.headwords[0]));
  const std::string reading =
      parts.reading_count > 0 ? std::string(SpanText(line, parts.readings[0])) : std::string();
  for (WordClasses kind : ConjugableKinds(LineClasses(line))) {
    WordForms w;
    w.headword = headword;
    w.reading = reading;
    w.kind = tag_of(kind);
    w.forms = Conjugate(headword, kind);
    // A kind that yields no rows for the headword is dropped, so each result has at least one
    // form.
    if (w.forms.rows.empty()) continue;
    if (!reading.empty()) w.reading_forms = Conjugate(reading, kind);
    all.push_back(std::move(w));
  }
  return all;
}

std::vector<WordForms> FormsOfWord(const SearchFunction& search, std::string_view word,
                                   std::size_t limit) {
  std::vector<WordForms> all;
  if (word.empty()) return all;
  QueryRequest request;
  request.text = std::string(word);
  // Fifty hits whatever limit is, because the tests below drop some and a line that does not
  // conjugate adds nothing.
  request.limit = 50;
  const QueryResult result = search(request);
  for (const QueryHit& hit : result.hits) {
    if (all.size() >= limit) break;
    if (hit.tier != QueryTier::kExact && hit.tier != QueryTier::kDeinflected) continue;
    // The form must equal a whole headword or reading of the line; for 書いた that is 書く, not the
    // text typed.
    if (!NamesLine(hit.text, hit.form)) continue;
    for (WordForms& w : FormsOfLine(hit.text)) {
      bool seen = false;
      // The reading is compared too, so one spelling with two readings stays two words; of equal
      // ones the earlier hit's is kept.
      for (const WordForms& o : all)
        seen = seen || (o.headword == w.headword && o.reading == w.reading && o.kind == w.kind);
      // One line can give several kinds, so limit is tested again here: with 7 of 8 held, a line
      // of two new kinds adds only its first.
      if (!seen && all.size() < limit) all.push_back(std::move(w));
    }
  }
  return all;
}

}  // namespace zelk
