// Parsing BDF 2.1: keyword lines, properties, and STARTCHAR ... ENDCHAR glyph blocks.
//
// What is checked: STARTFONT first, a FONTBOUNDINGBOX before CHARS, every
// glyph with an ENCODING and a BBX before its BITMAP, exactly BBX-height
// bitmap rows of hex digits wide enough for BBX-width dots, CHARS equal to
// the number of glyphs, ENDFONT at the end. Unknown keywords are skipped,
// as are COMMENT and blank lines.
#include "mkfont/bdf.h"

#include <charconv>
#include <cctype>
#include <sstream>

namespace zelk::mkfont {

namespace {

constexpr int kMaxDimension = 4096;  // larger glyph or box sizes are taken as damage

// The -1 also serves ParseBitmap as its test for a character that is not hex.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the text once, front to back, with one current line held in keyword_ and args_. Each Parse
// method below is entered with its opening keyword as the current line and returns with its
// closing one current: ParseGlyph starts at STARTCHAR and ends at ENDCHAR, which ParseBitmap has
// read. Keep to this when adding a block, or a line is skipped or read twice. All errors leave as
// InputError with file and line.
class Parser {
 public:
  Parser(const std::string& text, const std::string& file) : text_(text) { font_.file = file; }

  BdfFont Parse() {
    if (!NextLine()) Fail("empty file; a BDF font starts with STARTFONT");
    if (keyword_ != "STARTFONT") Fail("expected STARTFONT, found \"" + keyword_ + "\"");
    ParseHeader();
    ParseGlyphs();
    // font_ is a member, so it needs the explicit move to avoid a copy; it is left emptied, and a
    // Parser serves for one Parse.
    return std::move(font_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { FailAt(line_no_, what); }
  [[noreturn]] void FailAt(int line, const std::string& what) const {
    throw InputError(font_.file + ":" + std::to_string(line) + ": " + what);
  }

  // Moves to the next line that is not blank or a comment; splits it into
  // keyword_ and args_. False at the end of the text.
  bool NextLine() {
    while (pos_ < text_.size()) {
      std::size_t end = text_.find('\n', pos_);
      if (end == std::string::npos) end = text_.size();
      line_ = text_.substr(pos_, end - pos_);
      // For a last line without a newline this is one past the size, which the loop condition
      // takes as the end.
      pos_ = end + 1;
      // Counted before blank lines and comments are skipped, so that messages give the line as an
      // editor shows it.
      ++line_no_;
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      std::size_t start = line_.find_first_not_of(" \t");
      if (start == std::string::npos) continue;
      std::size_t stop = line_.find_first_of(" \t", start);
      // "BBX 8 16 0 -2" gives the keyword "BBX" and the arguments "8 16 0 -2". Blanks before the
      // keyword and between the two are dropped; a keyword alone leaves args_ empty.
      keyword_ = line_.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
      args_ = stop == std::string::npos ? "" : line_.substr(stop);
      std::size_t a = args_.find_first_not_of(" \t");
      args_ = a == std::string::npos ? "" : args_.substr(a);
      if (keyword_ == "COMMENT") continue;
      return true;
    }
    return false;
  }

  // The next line, which must exist.
  void Expect(const char* inside) {
    if (!NextLine()) Fail(std::string("file ends inside ") + inside);
  }

  // count integers from args_, each within [lo, hi].
  std::vector<long> Numbers(std::size_t min_count, std::size_t max_count, long lo, long hi) {
    std::vector<long> out;
    std::istringstream in(args_);
    std::string word;
    while (in >> word) {
      long v = 0;
      auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
      // The whole word must be used up, so "12a" fails although from_chars reads 12 from it; a
      // value too large for long fails through ec.
      if (ec != std::errc() || end != word.data() + word.size())
        Fail(keyword_ + ": \"" + word + "\" is not a number");
      if (v < lo || v > hi) Fail(keyword_ + ": " + word + " is out of range");
      out.push_back(v);
    }
    if (out.size() < min_count || out.size() > max_count)
      Fail(keyword_ + " needs " + std::to_string(min_count) +
           (min_count == max_count ? "" : " or " + std::to_string(max_count)) + " numbers");
    return out;
  }

  // A property value: a quoted string (a doubled quote stands for one) or a word.
  std::string Value(const std::string& raw) {
    // An unquoted value is returned whole. In a quoted one, "a""b" gives a"b, and whatever follows
    // the closing quote is ignored.
    if (raw.empty() || raw[0] != '"') return raw;
    std::string out;
    for (std::size_t i = 1; i < raw.size(); ++i) {
      if (raw[i] != '"') {
        out += raw[i];
      } else if (i + 1 < raw.size() && raw[i + 1] == '"') {
        out += '"';
        ++i;
      } else {
        return out;
      }
    }
    Fail("unterminated string in property " + keyword_);
  }

  void ParseHeader() {
    bool have_box = false;
    std::string font_name;
    int font_line = 0;
    while (true) {
      Expect("the font header");
      if (keyword_ == "FONT") {
        font_name = args_;
        font_line = line_no_;
      } else if (keyword_ == "FONTBOUNDINGBOX") {
        auto v = Numbers(4, 4, -kMaxDimension, kMaxDimension);
        font_.box_width = static_cast<int>(v[0]);
        font_.box_height = static_cast<int>(v[1]);
        font_.box_x = static_cast<int>(v[2]);
        font_.box_y = static_cast<int>(v[3]);
        font_.box_line = line_no_;
        have_box = true;
      } else if (keyword_ == "STARTPROPERTIES") {
        ParseProperties();
      } else if (keyword_ == "CHARS") {
        // Kept with its line until ParseGlyphs can compare it with the glyphs really read.
        chars_ = Numbers(1, 1, 0, 10000000)[0];
        chars_line_ = line_no_;
        break;
      } else if (keyword_ == "STARTCHAR" || keyword_ == "ENDFONT") {
        Fail(keyword_ + " before CHARS");
      }
    }
    if (!have_box) Fail("no FONTBOUNDINGBOX before CHARS");
    // An XLFD name ends in -REGISTRY-ENCODING; used when no property says.
    if (font_.registry.empty() && !font_name.empty()) {
      // A name ending in "-jisx0208.1983-0" has its last hyphen before "0" and the one before that
      // ahead of "jisx0208.1983", which becomes the registry; the encoding part is dropped.
      std::size_t last = font_name.rfind('-');
      // With the only hyphen at position 0, last - 1 would wrap round and rfind would search the
      // whole name.
      std::size_t before = last == std::string::npos || last == 0 ? std::string::npos
                                                                 : font_name.rfind('-', last - 1);
      if (before != std::string::npos) {
        font_.registry = font_name.substr(before + 1, last - before - 1);
        font_.registry_line = font_line;
      }
    }
    if (font_.registry.empty()) FailAt(chars_line_, "the font names no CHARSET_REGISTRY");
  }

  void ParseProperties() {
    while (true) {
      Expect("the properties");
      if (keyword_ == "ENDPROPERTIES") return;
      if (keyword_ == "CHARSET_REGISTRY") {
        font_.registry = Value(args_);
        font_.registry_line = line_no_;
      } else if (keyword_ == "FONT_DESCENT") {
        font_.descent = static_cast<int>(Numbers(1, 1, -kMaxDimension, kMaxDimension)[0]);
        font_.has_descent = true;
      } else if (keyword_ == "STARTCHAR" || keyword_ == "CHARS") {
        // These keywords show that the block was never closed; stopping here names the place
        // instead of skipping on to the end of the file.
        Fail(keyword_ + " inside the properties (no ENDPROPERTIES)");
      }
    }
  }

  void ParseGlyphs() {
    while (true) {
      Expect("the glyphs (no ENDFONT)");
      if (keyword_ == "ENDFONT") break;
      if (keyword_ != "STARTCHAR") Fail("expected STARTCHAR or ENDFONT, found \"" + keyword_ + "\"");
      ParseGlyph();
    }
    if (static_cast<long>(font_.glyphs.size()) != chars_)
      Fail("CHARS at line " + std::to_string(chars_line_) + " says " + std::to_string(chars_) +
           " glyphs, the file holds " + std::to_string(font_.glyphs.size()));
  }

  void ParseGlyph() {
    // Kept for the missing ENCODING, which has no line of its own to report.
    const int start_line = line_no_;
    BdfGlyph glyph;
    bool have_encoding = false, have_box = false;
    while (true) {
      Expect("a glyph (no ENDCHAR)");
      if (keyword_ == "ENCODING") {
        // Only the first number is stored, so "-1 5" gives the encoding -1.
        auto v = Numbers(1, 2, -1, 0x7FFFFFFF);
        glyph.encoding = v[0];
        have_encoding = true;
      } else if (keyword_ == "BBX") {
        auto v = Numbers(4, 4, -kMaxDimension, kMaxDimension);
        // The shared range admits negatives because the offsets may be negative; the sizes may
        // not.
        if (v[0] < 0 || v[1] < 0) Fail("BBX: negative width or height");
        glyph.width = static_cast<int>(v[0]);
        glyph.height = static_cast<int>(v[1]);
        glyph.xoff = static_cast<int>(v[2]);
        glyph.yoff = static_cast<int>(v[3]);
        glyph.line = line_no_;
        have_box = true;
      } else if (keyword_ == "BITMAP") {
        if (!have_encoding) FailAt(start_line, "glyph without ENCODING");
        // The row checks need the width and height, so BBX must already be known here.
        if (!have_box) Fail("BITMAP before BBX");
        ParseBitmap(glyph);
        font_.glyphs.push_back(std::move(glyph));
        return;
      } else if (keyword_ == "ENDCHAR") {
        Fail("glyph without BITMAP");
      } else if (keyword_ == "STARTCHAR" || keyword_ == "ENDFONT") {
        Fail(keyword_ + " inside a glyph (no ENDCHAR)");
      }
    }
  }

  void ParseBitmap(BdfGlyph& glyph) {
    // Rows are padded to whole bytes of two digits each: a width of 8 needs 2 digits, a width of 9
    // needs (9 + 7) / 8 * 2 = 4.
    const std::size_t digits = (static_cast<std::size_t>(glyph.width) + 7) / 8 * 2;
    while (true) {
      Expect("a bitmap (no ENDCHAR)");
      if (keyword_ == "ENDCHAR") break;
      // NextLine has put the row into keyword_, so any argument means that the row was split by a
      // blank.
      if (!args_.empty()) Fail("bitmap row with a space in it");
      for (char c : keyword_)
        if (HexDigit(c) < 0) Fail("bitmap row \"" + keyword_ + "\" is not hex");
      // A longer row is accepted and stored with its extra digits.
      if (keyword_.size() < digits)
        Fail("bitmap row \"" + keyword_ + "\" is narrower than the BBX width " +
             std::to_string(glyph.width));
      // Tested before the row is added, so a height of 0 refuses even the first row.
      if (static_cast<int>(glyph.rows.size()) == glyph.height)
        Fail("more bitmap rows than the BBX height " + std::to_string(glyph.height));
      glyph.rows.push_back(keyword_);
    }
    if (static_cast<int>(glyph.rows.size()) != glyph.height)
      Fail("the bitmap has " + std::to_string(glyph.rows.size()) + " rows, the BBX height is " +
           std::to_string(glyph.height));
  }

  // A reference, so the text must outlive the Parser; ParseBdf uses it up within one expression.
  const std::string& text_;
  std::size_t pos_ = 0;
  int line_no_ = 0;
  std::string line_, keyword_, args_;
  long chars_ = 0;
  int chars_line_ = 0;
  BdfFont font_;
};

}  // namespace

// Neither x nor y is checked: both must lie within the glyph's width and height, and the rows must
// have passed ParseBitmap. Row 0 is the first in the file, and the highest bit of a digit is its
// leftmost dot. In the row "A4", x = 5 picks the digit 4 (binary 0100) and shifts it by 3 - 1 = 2,
// giving 1, a set dot.
bool BdfGlyph::Dot(int x, int y) const {
  const std::string& row = rows[static_cast<std::size_t>(y)];
  const int nibble = HexDigit(row[static_cast<std::size_t>(x / 4)]);
  return (nibble >> (3 - x % 4)) & 1;
}

BdfFont ParseBdf(const std::string& text, const std::string& file) {
  return Parser(text, file).Parse();
}

}  // namespace zelk::mkfont
