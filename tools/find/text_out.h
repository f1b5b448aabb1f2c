// zelk-find's output: one buffered writer, and EUC-JP to and from UTF-8
// through tables generated from iconv (see euc_tables.h).
#pragma once

#include <string>
#include <string_view>

namespace zelk {

// Standard output was closed by its reader: the run ends quietly.
struct OutputClosed {};

// Collects output and writes it in large pieces; Flush at the end.
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) { buffer_.reserve(kFlushAt + 4096); }
  void Put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  std::string& buffer() { return buffer_; }  // append straight to it, then call Put("")
  // Throws OutputClosed on a closed pipe, FindError on any other failure.
  void Flush();

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  int fd_;
  std::string buffer_;
};

// EUC-JP (JIS X 0208, half-width kana, JIS X 0212) to UTF-8, as iconv
// converts it. A byte that does not convert becomes U+FFFD and the
// conversion goes on after it; a multibyte character never spans ASCII.
class EucToUtf8 {
 public:
  void Append(std::string_view euc, std::string& out) const;
};

// The EUC-JP form of a UTF-8 word, as iconv gives it; throws FindError
// naming the first character that has none, or saying the word is not UTF-8.
std::string Utf8ToEuc(const std::string& utf8);

}  // namespace zelk
