// Opening files for reading and writing only when they are ordinary files, through trusted links only.
#include "platform/ordinary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zelk {
namespace {

constexpr int kMostLinks = 40;  // as many as the kernel follows in one name

// The folder of a name, for stat and for joining a relative link's text.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_not_of('/') == std::string::npos
                                ? std::string::npos
                                : path.rfind('/', path.find_last_not_of('/'));
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A link owned by another user, in a sticky folder anyone may write to and
// that this link's owner does not own, is one the kernel would not follow.
bool LinkTrusted(const std::string& link, const struct stat& link_st) {
  struct stat folder{};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || link_st.st_uid == ::geteuid() || link_st.st_uid == folder.st_uid;
}

// Reads the text of a link of any length.
bool ReadLink(const std::string& link, std::string& text) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The descriptor when it is an ordinary file, else closed and -1.
int KeepOrdinary(int fd, struct stat& st) {
  if (fd < 0) return -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  ::close(fd);
  errno = error;
  return -1;
}

std::FILE* StreamOf(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}

}  // namespace

bool FollowTrustedLinks(const std::string& path, std::string& target) {
  std::string name = path;
  for (int links = 0;; ++links) {
    struct stat st{};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (links == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    if (!LinkTrusted(name, st)) {
      errno = EACCES;
      return false;
    }
    std::string text;
    if (!ReadLink(name, text)) return false;
    if (text.empty()) {
      errno = ENOENT;
      return false;
    }
    if (text[0] != '/') {
      const std::string folder = FolderOf(name);
      text = (folder == "/" ? "/" : folder + "/") + text;
    }
    name = text;
  }
  target = name;
  return true;
}

int OpenOrdinaryFile(const std::string& path, struct stat& st) {
  std::string target;
  if (!FollowTrustedLinks(path, target)) return -1;
  // A link put in the target's place since cannot be followed now.
  return KeepOrdinary(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY), st);
}

std::FILE* OpenOrdinaryStream(const std::string& path, const char* mode) {
  struct stat st{};
  return StreamOf(OpenOrdinaryFile(path, st), mode);
}

int OpenOutputFile(const std::string& path) {
  std::string target;
  if (!FollowTrustedLinks(path, target)) return -1;
  struct stat st{};
  const int opened = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  // A FIFO without a reader (or a device without its driver) says ENXIO:
  // not an ordinary file either way.
  if (opened < 0 && errno == ENXIO) errno = EINVAL;
  const int fd = KeepOrdinary(opened, st);
  if (fd < 0) return -1;
  // Emptied only once it is known to be an ordinary file; then it blocks
  // as files do.
  if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::FILE* OpenOutputStream(const std::string& path, const char* mode) {
  return StreamOf(OpenOutputFile(path), mode);
}

std::string OpenFailureText(int error) {
  return error == EINVAL ? "not an ordinary file" : std::strerror(error);
}

}  // namespace zelk
