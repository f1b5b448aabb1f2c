// Opening a file for reading only when it is an ordinary file.
#include "platform/ordinary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zelk {

int OpenOrdinaryFile(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  ::close(fd);
  errno = error;
  return -1;
}

std::FILE* OpenOrdinaryStream(const std::string& path, const char* mode) {
  struct stat st{};
  const int fd = OpenOrdinaryFile(path, st);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}

}  // namespace zelk
