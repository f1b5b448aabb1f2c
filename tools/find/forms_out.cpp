// zelk-find --forms: the tables of forms the core makes, laid out for a terminal or by tabs.
#include "forms_out.h"

#include <algorithm>

#include "query/euc_utf8.h"

namespace zelk {

namespace {

std::string Utf8(const std::string& euc) { return Utf8FromEuc(euc); }

// Columns a UTF-8 text takes on a terminal: two for the wide characters
// of Japanese (kana, kanji, full-width forms), one for the others.
std::size_t Width(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t code = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    const bool half = code >= 0xFF61 && code <= 0xFF9F;
    width += code >= 0x1100 && !half ? 2 : 1;
    i += len;
  }
  return width;
}

void Pad(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  for (std::size_t w = Width(text); w < width; ++w) out += ' ';
}

// The row of the same name in the forms of the reading; null when none.
const FormRow* RowNamed(const Conjugation& c, std::string_view name) {
  for (const FormRow& row : c.rows)
    if (row.name == name) return &row;
  return nullptr;
}

std::string Tabless(std::string text) {
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

}  // namespace

std::string FormsBlock(const WordForms& w, bool tsv) {
  const std::string headword = Tabless(Utf8(w.headword));
  const std::string reading = Tabless(Utf8(w.reading));
  const bool reading_row = !w.reading.empty() && w.reading != w.headword;
  std::string out;
  if (tsv) {
    for (const FormRow& row : w.forms.rows) {
      for (std::size_t c = 0; c < row.cells.size(); ++c) {
        if (row.cells[c].empty()) continue;
        out += headword + '\t' + reading + '\t' + w.kind + '\t' + std::string(row.name) + '\t' +
               std::string(kFormColumns[c]) + '\t' + Tabless(Utf8(row.cells[c])) + '\t';
        if (const FormRow* kana = RowNamed(w.reading_forms, row.name))
          out += Tabless(Utf8(kana->cells[c]));
        out += '\n';
      }
    }
    return out;
  }
  // The width of each column: its name, and its widest form.
  std::size_t name_width = 0;
  std::array<std::size_t, kFormColumns.size()> widths{};
  for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = kFormColumns[c].size();
  auto widen = [&](const Conjugation& conj) {
    for (const FormRow& row : conj.rows) {
      name_width = std::max(name_width, row.name.size());
      for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = std::max(widths[c], Width(Utf8(row.cells[c])));
    }
  };
  widen(w.forms);
  if (reading_row) widen(w.reading_forms);
  out += headword;
  if (!w.reading.empty()) out += " [" + reading + "]";
  out += " (" + w.kind + ")\n";
  auto line = [&](std::string_view name, auto cell) {
    std::string text;
    Pad(text, name, name_width + 2);
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::string value = cell(c);
      if (c + 1 < widths.size()) Pad(text, value.empty() ? "-" : value, widths[c] + 2);
      else text += value.empty() ? "-" : value;
    }
    out += text + '\n';
  };
  line("", [&](std::size_t c) { return std::string(kFormColumns[c]); });
  for (const FormRow& row : w.forms.rows) {
    line(row.name, [&](std::size_t c) { return Utf8(row.cells[c]); });
    if (const FormRow* kana = reading_row ? RowNamed(w.reading_forms, row.name) : nullptr)
      line("", [&](std::size_t c) { return Utf8(kana->cells[c]); });
  }
  return out;
}

}  // namespace zelk
