// zelk-find's output: one buffered writer. The conversions between EUC-JP
// and UTF-8 are the query library's (query/euc_utf8.h).
#pragma once

#include <string>
#include <string_view>

#include "query/euc_utf8.h"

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

}  // namespace zelk
