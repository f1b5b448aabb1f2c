// Formats traced calls, one line each, without the line end.
#include "platform/trace_format.h"

#include <cstdint>
#include <cstdio>

#include "platform/graphics.h"

namespace zelk {

// Builds the text of a traced call from its arguments: the call's name, then its values in
// decimal, parted by single spaces. The functions keep no state. Drawn text comes last on its line
// because its spaces are kept, and it is escaped first: a newline byte becomes \x0A and a
// backslash \x5C, so the text can neither split the line nor pass for an escape. It must be
// zero-terminated.
std::string TraceText(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p >= 0x20 && *p <= 0x7E && *p != '\\') {
      out += static_cast<char>(*p);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", *p);
      out += hex;
    }
  }
  return out;
}

std::string TraceInitgraph(int driver, int mode) {
  return "initgraph " + std::to_string(driver) + " " + std::to_string(mode);
}

std::string TraceSetlinestyle(int style, unsigned pattern, int thickness) {
  return "setlinestyle " + std::to_string(style) + " " + std::to_string(pattern) + " " +
         std::to_string(thickness);
}

std::string TraceRectangle(int left, int top, int right, int bottom) {
  return "rectangle " + std::to_string(left) + " " + std::to_string(top) + " " +
         std::to_string(right) + " " + std::to_string(bottom);
}

std::string TraceOuttextxy(int x, int y, const char* text) {
  return "outtextxy " + std::to_string(x) + " " + std::to_string(y) + " " + TraceText(text);
}

std::string TraceGetimage(int left, int top, int right, int bottom) {
  return "getimage " + std::to_string(left) + " " + std::to_string(top) + " " +
         std::to_string(right) + " " + std::to_string(bottom);
}

std::string TracePutimage(int x, int y, const void* buf) {
  // The size is read from the buffer's first four bytes as two little-endian 16-bit values, so buf
  // must hold at least those: 0x40 0x01 0xC8 0x00 gives 320 and 200.
  const auto* p = static_cast<const uint8_t*>(buf);
  unsigned w = p[0] | (p[1] << 8);
  unsigned h = p[2] | (p[3] << 8);
  return "putimage " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
         " " + std::to_string(h);
}

std::string TraceGetch(int key) { return "getch " + std::to_string(key); }

}  // namespace zelk
