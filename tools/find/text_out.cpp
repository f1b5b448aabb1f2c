// The buffered writer and the conversions between EUC-JP and UTF-8.
#include "text_out.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_source.h"

namespace zelk {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

iconv_t OpenConverter(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == kNoConverter) throw FindError{std::string("iconv: cannot convert ") + from + " to " + to};
  return cd;
}

// The code point of the UTF-8 character at text, for a message.
std::string Named(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  unsigned cp = p[0];
  std::size_t n = 1;
  if (cp >= 0xF0) cp &= 0x07, n = 4;
  else if (cp >= 0xE0) cp &= 0x0F, n = 3;
  else if (cp >= 0xC0) cp &= 0x1F, n = 2;
  if (n > text.size()) n = text.size();
  for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (p[i] & 0x3F);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", cp);
  return "'" + std::string(text.substr(0, n)) + "' (" + code + ")";
}

}  // namespace

void Writer::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) throw OutputClosed{};
    if (n <= 0) throw FindError{std::string("standard output: ") + std::strerror(errno)};
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

EucToUtf8::EucToUtf8() : cd_(OpenConverter("UTF-8", "EUC-JP")) {}
EucToUtf8::~EucToUtf8() { iconv_close(cd_); }

void EucToUtf8::Append(std::string_view euc, std::string& out) {
  std::size_t i = 0;
  while (i < euc.size()) {
    // ASCII as it is; iconv only for the runs of other bytes.
    std::size_t j = i;
    while (j < euc.size() && static_cast<unsigned char>(euc[j]) < 0x80) ++j;
    out.append(euc.data() + i, j - i);
    i = j;
    while (j < euc.size() && static_cast<unsigned char>(euc[j]) >= 0x80) ++j;
    if (i == j) continue;
    char* in = const_cast<char*>(euc.data() + i);
    std::size_t in_left = j - i;
    while (in_left > 0) {
      const std::size_t at = out.size();
      out.resize(at + in_left * 2 + 8);  // two EUC-JP bytes give at most three UTF-8 bytes
      char* to = out.data() + at;
      std::size_t to_left = out.size() - at;
      const std::size_t r = iconv(cd_, &in, &in_left, &to, &to_left);
      out.resize(out.size() - to_left);
      if (r == static_cast<std::size_t>(-1) && in_left > 0) {
        out += kReplacement;
        ++in;
        --in_left;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    i = j;
  }
}

std::string Utf8ToEuc(const std::string& utf8) {
  iconv_t cd = OpenConverter("EUC-JP", "UTF-8");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const std::size_t r = iconv(cd, &in, &in_left, &to, &to_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) {
    const std::string_view rest(in, in_left);
    if (errno == EILSEQ && static_cast<unsigned char>(rest[0]) >= 0xC0)
      throw FindError{Named(rest) + " has no EUC-JP form"};
    throw FindError{"the word is not valid UTF-8"};
  }
  out.resize(out.size() - to_left);
  return out;
}

}  // namespace zelk
