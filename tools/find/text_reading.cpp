// zelk-find --text: the printing of what the core's text reader returns.
#include "text_reading.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <unordered_map>

#include "find_error.h"
#include "lookup/deinflect.h"
#include "query/file_source.h"
#include "query/entry_parts.h"
#include "query/euc_utf8.h"
#include "query/text_reader.h"

namespace zelk {

namespace {

// The glosses of a line without their tags, by "; ".
std::string Glosses(std::string_view line) {
  std::string euc;
  EntryParts parts;
  ReadEntry(line, parts, [&](const GlossPart& g) {
    if (!euc.empty()) euc += "; ";
    euc += line.substr(g.body.at, g.body.end - g.body.at);
  });
  std::string out = Utf8FromEuc(euc);
  // A tab inside a gloss would start a new column in a TSV row.
  for (char& c : out)
    if (c == '\t') c = ' ';
  return out;
}

std::string Headword(std::string_view line) {
  EntryParts parts;
  ReadEntry(line, parts, [](const GlossPart&) {});
  if (parts.headword_count == 0) return {};
  return Utf8FromEuc(line.substr(parts.headwords[0].at, parts.headwords[0].end - parts.headwords[0].at));
}

std::string NoTabs(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\r') c = ' ';
  return s;
}

// Whether the word is a punctuation mark (an unknown span of one sign).
bool OnlyPunctuation(const TextWord& w) {
  const std::string& s = w.surface;
  if (s.empty()) return true;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return s.size() == 1 && !std::isalnum(c);
  // The ranges below all lie under the lead bytes E3 (U+3000 to U+3FFF) and EF (U+F000 to U+FFFF),
  // so other three-byte characters are out at once.
  if (s.size() != 3 || (c != 0xE3 && c != 0xEF)) return false;
  // E3 80 82 gives 0x3000 | 0 | 2 = U+3002, the ideographic full stop, which the first range
  // takes.
  const uint32_t cp = (c & 0x0F) << 12 | (static_cast<unsigned char>(s[1]) & 0x3F) << 6 |
                      (static_cast<unsigned char>(s[2]) & 0x3F);
  // The gaps between the ranges leave out the fullwidth digits and letters: U+FF10 to U+FF19,
  // U+FF21 to U+FF3A and U+FF41 to U+FF5A are not punctuation.
  return (cp >= 0x3000 && cp <= 0x303F) || cp == 0x30FB || (cp >= 0xFF01 && cp <= 0xFF0F) ||
         (cp >= 0xFF1A && cp <= 0xFF20) || (cp >= 0xFF3B && cp <= 0xFF40) ||
         (cp >= 0xFF5B && cp <= 0xFF65);
}

// zelk-find prints each word's chosen entry only: the others that fit its
// span are not asked for.
constexpr TextOptions kChosenOnly{0};

// One printer serves a whole run, so line numbers, the found flag and the kept row parts carry
// over from line to line. It holds a view of the image and a reference to the writer, which must
// both outlive it.
class TextPrinter {
 public:
  TextPrinter(const QueryFiles& files, TextLayout layout, Writer& out)
      : image_(files.image), reader_(files.image, files.index, *files.engine), layout_(layout), out_(out) {}

  void Line(const std::string& line) {
    // Counted before reading, so the first line is 1 and empty lines count too.
    ++number_;
    std::string text = line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::vector<TextWord> words;
    try {
      words = reader_.Read(text, kChosenOnly);
    } catch (const TextError& e) {
      throw FindError{"line " + std::to_string(number_) + ": " + e.message};
    }
    any_ = any_ || AnyWordFound(words);
    if (layout_ == TextLayout::kFurigana) {
      out_.Put(Furigana(text, words) + "\n");
      return;
    }
    for (const TextWord& w : words) {
      if (layout_ == TextLayout::kTsv) Row(w);
      else Word(w);
    }
  }

  bool any() const { return any_; }

 private:
  void Row(const TextWord& w) {
    std::string& b = out_.buffer();
    AppendNumber(b, number_);
    b += '\t';
    AppendNumber(b, w.start);
    b += '\t';
    AppendNumber(b, w.length);
    b += '\t';
    AppendNoTabs(b, w.surface);
    b += '\t';
    // PartsOf hands out a reference into a map that a later call may clear, so it is used within
    // this row only.
    const RowParts* parts = w.found() ? &PartsOf(w.entries.front()) : nullptr;
    if (parts) b += parts->headword;
    // A word without an entry keeps the tabs around its empty headword and gloss columns, so the
    // other columns stay in place.
    b += '\t';
    AppendNoTabs(b, w.reading);
    b += '\t';
    b += w.chain_text;
    b += '\t';
    if (parts) b += parts->glosses;
    b += '\n';
    // Appending to the buffer skips the size check; the empty Put makes it and flushes when the
    // buffer is full.
    out_.Put("");
  }

  static void AppendNumber(std::string& b, long n) {
    // A 64-bit long needs at most 20 characters with its sign; to_chars writes no terminator, so
    // end marks the length.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    b.append(digits, end);
  }

  static void AppendNoTabs(std::string& b, std::string_view s) {
    // Only the bytes added here are changed: the tabs already in the buffer separate columns.
    const std::size_t at = b.size();
    b += s;
    for (std::size_t k = at; k < b.size(); ++k)
      if (b[k] == '\t' || b[k] == '\r') b[k] = ' ';
  }

  // A row's headword and glosses of a line, kept for the rows after: the
  // same words come back line after line. A line of the image is known by
  // its place; a hit that folds other lines in has a text of its own, known
  // by the text.
  struct RowParts {
    std::size_t bytes = 0;  // of the line's text
    std::string headword;
    std::string glosses;
  };
  static constexpr std::size_t kMostRowParts = 1 << 15;

  const RowParts& PartsOf(const QueryHit& hit) {
    const std::string_view line = hit.text;
    const bool in_image = !hit.folded_text && line.data() >= image_.data() &&
                          line.data() + line.size() <= image_.data() + image_.size();
    if (in_image) {
      const auto at = static_cast<std::size_t>(line.data() - image_.data());
      auto found = image_parts_.find(at);
      // The length is checked too, as the place alone does not tell a shorter text from a longer
      // one starting there; on a mismatch the parts are made again and replace the old.
      if (found != image_parts_.end() && found->second.bytes == line.size()) return found->second;
      // Once 32768 lines are held, the next new one empties the whole map, which bounds memory
      // without tracking use.
      if (image_parts_.size() >= kMostRowParts) image_parts_.clear();
      return image_parts_[at] = RowParts{line.size(), NoTabs(Headword(line)), Glosses(line)};
    }
    auto found = row_parts_.find(line);
    if (found != row_parts_.end()) return found->second;
    if (row_parts_.size() >= kMostRowParts) row_parts_.clear();
    return row_parts_
        .emplace(std::string(line), RowParts{line.size(), NoTabs(Headword(line)), Glosses(line)})
        .first->second;
  }

  void Word(const TextWord& w) {
    if (!w.found() && w.kind != TextWordKind::kNumber && OnlyPunctuation(w)) return;
    std::string& b = out_.buffer();
    b += w.surface;
    if (!w.reading.empty() && w.reading != w.surface) b += " (" + w.reading + ")";
    // The chain's line after the word: 食べた (たべた) ← 食べる (past).
    if (!w.chain_steps.empty()) b += Utf8FromEuc(ChainLine("", w.chain_steps));
    b += '\n';
    if (w.found()) {
      b += "  ";
      b += Utf8FromEuc(w.entries.front().text);
      b += '\n';
    } else {
      b += "  (no entry)\n";
    }
    out_.Put("");
  }

  // Lets row_parts_ be searched with a string_view without building a string; this needs
  // is_transparent both here and in std::equal_to<>.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, RowParts, TextHash, std::equal_to<>> row_parts_;
  std::unordered_map<std::size_t, RowParts> image_parts_;  // by the line's place in the image
  std::string_view image_;
  TextReader reader_;
  TextLayout layout_;
  Writer& out_;
  long number_ = 0;
  bool any_ = false;
};

}  // namespace

bool PrintTextLines(const QueryFiles& files, const std::vector<std::string>& lines,
                    TextLayout layout, Writer& out) {
  TextPrinter p(files, layout, out);
  for (const std::string& arg : lines) {
    std::size_t at = 0;
    while (true) {
      const std::size_t nl = arg.find('\n', at);
      // "a\nb\n" gives three lines, "a", "b" and an empty one, and the numbering runs on into the
      // next argument.
      p.Line(arg.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
  }
  return p.any();
}

bool PrintTextInput(const QueryFiles& files, TextLayout layout, Writer& out) {
  TextPrinter p(files, layout, out);
  // Lets cin buffer on its own, and must come before the first read; C stdio must not read
  // standard input alongside it.
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) p.Line(line);
  return p.any();
}

}  // namespace zelk
