// UTF-8 to EUC-JP through iconv, one character at a time so that one bad character costs only itself.
#include "platform/euc_text.h"

#include <iconv.h>

namespace zelk {

namespace {

// The length of the UTF-8 sequence that starts with lead, or 0 if lead
// cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsJisByte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }

}  // namespace

std::string Utf8ToEuc(std::string_view utf8) {
  std::string out;
  iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    size_t len = SequenceLength(lead);
    if (len == 1) {
      out += utf8[i++];
      continue;
    }
    if (len == 0 || i + len > utf8.size()) {
      ++i;
      continue;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char in_buf[4];
      char out_buf[8];
      utf8.copy(in_buf, len, i);
      char* in_p = in_buf;
      size_t in_left = len;
      char* out_p = out_buf;
      size_t out_left = sizeof out_buf;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state for each character
      size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
      size_t made = sizeof out_buf - out_left;
      if (done != static_cast<size_t>(-1) && in_left == 0 && made == 2 &&
          IsJisByte(static_cast<unsigned char>(out_buf[0])) &&
          IsJisByte(static_cast<unsigned char>(out_buf[1])))
        out.append(out_buf, 2);
    }
    i += len;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

}  // namespace zelk
