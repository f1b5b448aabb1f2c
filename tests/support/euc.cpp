// Converts between UTF-8 and EUC-JP with iconv.
#include "support/euc.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>

namespace zelk::test {

namespace {

// Converts a whole text with one iconv call into an oversized buffer, then cuts the buffer to the
// bytes written; Euc and Utf8 differ only in the direction they ask for.
std::string Convert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    return {};
  }
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1))
    ADD_FAILURE() << "text has no " << to << " form: " << in;
  iconv_close(cd);
  // dst_left is the unused part: a three-byte UTF-8 kanji gets 28 bytes, and two written leave 26.
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

std::string Euc(const std::string& utf8) { return Convert(utf8, "EUC-JP", "UTF-8"); }
std::string Utf8(const std::string& euc) { return Convert(euc, "UTF-8", "EUC-JP"); }

}  // namespace zelk::test
