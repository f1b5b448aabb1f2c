// A reader for X11 BDF 2.1 bitmap fonts: the header, the properties and every glyph's bitmap.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace zelk::mkfont {

// A fault in an input file, already in the form "FILE:LINE: what".
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct BdfGlyph {
  long encoding = -1;          // -1: not encoded
  int width = 0, height = 0;   // BBX
  int xoff = 0, yoff = 0;      // BBX offsets of the bottom-left dot from the origin
  int line = 0;                // line of its BBX, for messages
  std::vector<std::string> rows;  // BITMAP rows, top first, hex as written
  // Dot (x, y) of the bitmap, y = 0 the top row; the rows were checked to
  // hold width dots when read.
  bool Dot(int x, int y) const;
};

struct BdfFont {
  std::string file;            // the name used in messages
  int box_width = 0, box_height = 0, box_x = 0, box_y = 0;  // FONTBOUNDINGBOX
  int box_line = 0;
  bool has_descent = false;
  int descent = 0;             // FONT_DESCENT
  std::string registry;        // CHARSET_REGISTRY (or the FONT name's), as written
  int registry_line = 0;
  std::vector<BdfGlyph> glyphs;
};

// Parses the text of a BDF file; throws InputError naming the line at fault.
BdfFont ParseBdf(const std::string& text, const std::string& file);

}  // namespace zelk::mkfont
