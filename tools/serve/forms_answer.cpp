// /api/forms: the core's forms of a word, written as JSON.
#include "forms_answer.h"

#include "json_out.h"

namespace zelk {

namespace {

// Linear search by exact name. The pointer leads into c.rows, so it is valid only while c lives
// unchanged; null means no such row.
const FormRow* RowNamed(const Conjugation& c, std::string_view name) {
  for (const FormRow& row : c.rows)
    if (row.name == name) return &row;
  return nullptr;
}

void WriteForms(JsonOut& j, const WordForms& w) {
  j.Object().Key("headword").EucString(w.headword).Key("reading").EucString(w.reading);
  j.Key("kind").String(w.kind).Key("rows").Array();
  for (const FormRow& row : w.forms.rows) {
    const FormRow* kana = RowNamed(w.reading_forms, row.name);
    j.Object().Key("name").String(row.name).Key("cells").Array();
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      // An empty cell still takes its place as null, because a cell belongs to the column at the
      // same index in "columns".
      if (row.cells[c].empty()) {
        j.Null();
        continue;
      }
      j.Object().Key("form").EucString(row.cells[c]);
      // The reading comes from the same cell of the row of the same name, so both rows must share
      // one column order.
      if (kana && !kana->cells[c].empty()) j.Key("reading").EucString(kana->cells[c]);
      j.EndObject();
    }
    j.EndArray().EndObject();
  }
  j.EndArray().EndObject();
}

}  // namespace

std::string FormsJson(const SearchFunction& search, std::string_view word_utf8,
                      std::string_view word_euc, std::string_view reading_euc) {
  std::string out;
  JsonOut j(out);
  j.Object().Key("word").String(word_utf8).Key("columns").Array();
  for (std::string_view column : kFormColumns) j.String(column);
  j.EndArray().Key("forms").Array();
  for (const WordForms& w : FormsOfWord(search, word_euc)) {
    // The headword is compared too, so a word written in kana with no reading of its own still
    // passes the filter.
    if (!reading_euc.empty() && w.reading != reading_euc && w.headword != reading_euc) continue;
    WriteForms(j, w);
  }
  j.EndArray().EndObject();
  return out;
}

}  // namespace zelk
