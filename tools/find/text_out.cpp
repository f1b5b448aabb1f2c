// The buffered writer of zelk-find's output.
#include "text_out.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "find_error.h"
#include "query/file_source.h"

namespace zelk {

void Writer::Flush() {
  std::size_t done = 0;
  // write may take only part of what it is given, so the loop goes on from done until the whole
  // buffer is out; a call cut short by a signal is tried again.
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) throw OutputClosed{};
    if (n <= 0) throw FindError{std::string("standard output: ") + std::strerror(errno)};
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

}  // namespace zelk
