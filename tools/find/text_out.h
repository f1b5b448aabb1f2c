// zelk-find's output: one buffered writer, and EUC-JP to and from UTF-8 through iconv.
#pragma once

#include <iconv.h>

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

// EUC-JP (JIS X 0208, half-width kana, JIS X 0212) to UTF-8. A byte that
// does not convert becomes U+FFFD and the conversion goes on after it.
class EucToUtf8 {
 public:
  EucToUtf8();
  ~EucToUtf8();
  EucToUtf8(const EucToUtf8&) = delete;
  EucToUtf8& operator=(const EucToUtf8&) = delete;
  void Append(std::string_view euc, std::string& out);

 private:
  iconv_t cd_;
};

// The EUC-JP form of a UTF-8 word; throws FindError naming the first
// character that has none.
std::string Utf8ToEuc(const std::string& utf8);

}  // namespace zelk
