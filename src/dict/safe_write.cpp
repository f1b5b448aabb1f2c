// Writing a file through a locked temporary beside it, synced and renamed into place.
#include "dict/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/ordinary_file.h"

namespace zelk {
namespace {

constexpr char kMarker[] = ".zelk-tmp.";
constexpr std::size_t kMarkerLength = sizeof kMarker - 1;
constexpr std::size_t kRandomChars = 6;
constexpr char kRandomAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameTries = 100;

bool IsRandomChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Six characters of kRandomAlphabet.
std::string RandomChars() {
  unsigned char bytes[kRandomChars] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy to be had yet: the clock and the process are enough to
    // make names that differ; a name taken is tried again anyway.
    static unsigned counter = 0;
    unsigned long seed = static_cast<unsigned long>(std::time(nullptr)) ^
                         static_cast<unsigned long>(::getpid()) << 16 ^ ++counter * 2654435761u;
    for (unsigned char& b : bytes) {
      seed = seed * 6364136223846793005ul + 1442695040888963407ul;
      b = static_cast<unsigned char>(seed >> 33);
    }
  }
  std::string chars(kRandomChars, 'A');
  for (std::size_t i = 0; i < kRandomChars; ++i) chars[i] = kRandomAlphabet[bytes[i] % (sizeof kRandomAlphabet - 1)];
  return chars;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
  return name.size() == prefix.size() + kRandomChars && name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.end() - kRandomChars, name.end(), IsRandomChar);
}

// What a write replaces or creates.
struct Target {
  std::string path;    // the ordinary file, or the name not yet taken
  std::string folder;  // where its temporary goes
  std::string name;    // its last component
  bool exists = false;
  struct stat st{};
};

// Splits the followed name into folder and name; false when it has no
// last component (it ends in a slash).
bool SplitTarget(const std::string& resolved, Target& target) {
  target.path = resolved;
  const std::size_t slash = resolved.rfind('/');
  target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : resolved.substr(0, slash);
  target.name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  return !target.name.empty();
}

SafeWriteResult Refused(SafeWriteStatus status, int error) { return {status, error}; }

SafeWriteResult FindTarget(const std::string& path, const std::string& never_over, Target& target) {
  std::string resolved;
  if (!FollowTrustedLinks(path, resolved)) return Refused(SafeWriteStatus::kCannotOpen, errno);
  if (!SplitTarget(resolved, target)) return Refused(SafeWriteStatus::kCannotOpen, EISDIR);
  if (::lstat(resolved.c_str(), &target.st) == 0) {
    if (!S_ISREG(target.st.st_mode))
      return Refused(SafeWriteStatus::kCannotOpen, S_ISDIR(target.st.st_mode) ? EISDIR : EINVAL);
    target.exists = true;
  } else if (errno != ENOENT || resolved != path) {
    // A dangling link is not followed to make a file where it points.
    return Refused(SafeWriteStatus::kCannotOpen, errno);
  }
  if (!never_over.empty() && (path == never_over || SameFile(resolved, never_over)))
    return Refused(SafeWriteStatus::kSameFile, EEXIST);
  // What opening the file itself for writing would refuse.
  if (target.exists && ::access(resolved.c_str(), W_OK) != 0)
    return Refused(SafeWriteStatus::kCannotOpen, errno);
  return {};
}

// The named temporary, for the signal handler. Set and cleared with the
// signals blocked.
constexpr int kWriteSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kWriteSignalCount = static_cast<int>(std::size(kWriteSignals));
// Two of them at most: a pair of files written to be renamed together.
constexpr int kTemporarySlots = 2;
char g_temp[kTemporarySlots][PATH_MAX + NAME_MAX + 2];
volatile sig_atomic_t g_temp_set[kTemporarySlots] = {};
int g_temp_count = 0;  // slots set; changed with the signals blocked
struct sigaction g_before[kWriteSignalCount];
bool g_installed[kWriteSignalCount];

// Async-signal-safe: unlink, sigaction and raise only.
extern "C" void RemoveTemporaryAndRaise(int sig) {
  for (int t = 0; t < kTemporarySlots; ++t) {
    if (g_temp_set[t]) ::unlink(g_temp[t]);
    g_temp_set[t] = 0;
  }
  g_temp_count = 0;
  for (int i = 0; i < kWriteSignalCount; ++i)
    if (kWriteSignals[i] == sig) ::sigaction(sig, &g_before[i], nullptr);
  // Delivered again, under the disposition it had before, once this returns.
  ::raise(sig);
}

void BlockWriteSignals(sigset_t& old) {
  sigset_t block;
  sigemptyset(&block);
  for (int sig : kWriteSignals) sigaddset(&block, sig);
  ::pthread_sigmask(SIG_BLOCK, &block, &old);
}

// With the signals blocked: the handler that removes temp, for the signals
// not ignored.
void RememberTemporary(const std::string& temp) {
  int slot = 0;
  while (slot < kTemporarySlots && g_temp_set[slot]) ++slot;
  if (slot == kTemporarySlots || temp.size() >= sizeof g_temp[slot]) return;
  std::memcpy(g_temp[slot], temp.c_str(), temp.size() + 1);
  g_temp_set[slot] = 1;
  if (g_temp_count++ > 0) return;  // the handler is in place
  struct sigaction remove = {};
  remove.sa_handler = RemoveTemporaryAndRaise;
  sigemptyset(&remove.sa_mask);
  for (int i = 0; i < kWriteSignalCount; ++i) {
    ::sigaction(kWriteSignals[i], nullptr, &g_before[i]);
    g_installed[i] = (g_before[i].sa_flags & SA_SIGINFO) || g_before[i].sa_handler != SIG_IGN;
    if (g_installed[i]) ::sigaction(kWriteSignals[i], &remove, nullptr);
  }
}

// The temporary is renamed or removed: once none is left, the signals go
// back as they were.
void ForgetTemporary(const std::string& temp) {
  sigset_t old;
  BlockWriteSignals(old);
  for (int t = 0; t < kTemporarySlots; ++t) {
    if (!g_temp_set[t] || temp != g_temp[t]) continue;
    g_temp_set[t] = 0;
    if (--g_temp_count == 0) {
      for (int i = 0; i < kWriteSignalCount; ++i)
        if (g_installed[i]) ::sigaction(kWriteSignals[i], &g_before[i], nullptr);
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// A named temporary, locked right after it is made.
int CreateNamedTemporary(const Target& target, const SafeWriteOptions& options, std::string& temp) {
  temp = Join(target.folder, TemporaryPrefix(target.folder, target.name) + "XXXXXX");
  sigset_t old;
  BlockWriteSignals(old);
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd >= 0) {
    if (options.named) options.named(temp);
    ::flock(fd, LOCK_EX);
    RememberTemporary(temp);
  }
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  if (fd < 0) temp.clear();
  return fd;
}

// Gives the unnamed temporary fd a name of the temporaries' form, where
// the file system lets it be linked: through the descriptor itself (which
// needs a privilege), else through its entry in /proc. False when neither can.
bool NameUnnamedTemporary(int fd, const Target& target, const SafeWriteOptions& options, std::string& temp) {
  const std::string prefix = Join(target.folder, TemporaryPrefix(target.folder, target.name));
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  sigset_t old;
  BlockWriteSignals(old);
  bool named = false;
  for (int tries = 0; tries < kNameTries && !named; ++tries) {
    temp = prefix + RandomChars();
    if (::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0 ||
        (errno != EEXIST && ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
      named = true;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (named) {
    RememberTemporary(temp);
    if (options.named) options.named(temp);
  } else {
    temp.clear();
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return named;
}

bool WriteAll(int fd, const void* data, std::size_t n) {
  auto* bytes = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(fd, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// While it lives, the file-size limit makes a write fail (EFBIG) instead of
// ending the process with SIGXFSZ.
class SizeLimitAsError {
 public:
  SizeLimitAsError() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &before_);
  }
  ~SizeLimitAsError() { ::sigaction(SIGXFSZ, &before_, nullptr); }
  SizeLimitAsError(const SizeLimitAsError&) = delete;
  SizeLimitAsError& operator=(const SizeLimitAsError&) = delete;

 private:
  struct sigaction before_{};
};

// The target's mode and owner, or those of a new file.
bool SetMode(int fd, const Target& target) {
  if (target.exists) {
    (void)!::fchown(fd, target.st.st_uid, target.st.st_gid);  // only where the process may
    return ::fchmod(fd, target.st.st_mode & 07777) == 0;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::fchmod(fd, 0666 & ~mask) == 0;
}

// The rename reaches the disk with the folder.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

// A temporary written whole and synced, under its name, locked, waiting
// for its rename.
struct PreparedWrite::Pending {
  Target target;
  std::string temp;
  int fd = -1;
};

namespace {

// Renames the pending temporary over its target, or removes it when ok is
// false; the result of the whole write.
SafeWriteResult FinishWrite(PreparedWrite::Pending& p, bool ok, int error) {
  if (ok && ::rename(p.temp.c_str(), p.target.path.c_str()) != 0) {
    ok = false;
    error = errno ? errno : EIO;
  }
  if (!ok && !p.temp.empty()) ::unlink(p.temp.c_str());
  ForgetTemporary(p.temp);
  ::close(p.fd);  // the data was synced: a late close error changes nothing
  p.fd = -1;
  if (!ok) return Refused(SafeWriteStatus::kCannotWrite, error);
  SyncFolder(p.target.folder);
  return {};
}

// One write through one temporary. Sets retry_named, with nothing left
// behind, when an unnamed temporary was written but cannot be named. With
// pending, the temporary is left there once named, instead of renamed.
SafeWriteResult WriteThrough(const Target& target, const SafeWriteFill& fill,
                             const SafeWriteOptions& options, bool unnamed, bool& retry_named,
                             PreparedWrite::Pending* pending = nullptr) {
  std::string temp;
  int fd = -1;
  if (unnamed) {
    fd = ::open(target.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  const bool is_unnamed = fd >= 0;
  if (!is_unnamed) fd = CreateNamedTemporary(target, options, temp);
  if (fd < 0) return Refused(SafeWriteStatus::kCannotOpen, errno);

  int error = 0;
  auto fail = [&error] {
    if (!error) error = errno ? errno : EIO;
    return false;
  };
  const SafeWritePut put = [&](const void* bytes, std::size_t n) {
    return !error && (WriteAll(fd, bytes, n) || fail());
  };
  bool ok = (SetMode(fd, target) || fail()) && fill(put) && !error && (::fsync(fd) == 0 || fail());
  if (ok && is_unnamed && !NameUnnamedTemporary(fd, target, options, temp)) {
    ::close(fd);
    retry_named = true;
    return {};
  }
  // Renamed while still locked, so that no other run takes it for a leftover.
  PreparedWrite::Pending here{target, temp, fd};
  if (ok && pending) {
    *pending = std::move(here);
    return {};
  }
  return FinishWrite(here, ok, error);
}

}  // namespace

std::string TemporaryPrefix(const std::string& folder, const std::string& target_name) {
  long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  const std::size_t fixed = 1 + kMarkerLength + kRandomChars;
  const std::size_t room = static_cast<std::size_t>(name_max) > fixed ? static_cast<std::size_t>(name_max) - fixed : 0;
  return "." + target_name.substr(0, std::min(target_name.size(), room)) + kMarker;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa{}, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

SafeWriteResult SafeWrite(const std::string& path, const SafeWriteFill& fill,
                          const SafeWriteOptions& options) {
  Target target;
  const SafeWriteResult found = FindTarget(path, options.never_over, target);
  if (!found.written()) return found;
  SizeLimitAsError size_limit;
  bool retry_named = false;
  const SafeWriteResult result = WriteThrough(target, fill, options, options.unnamed_first, retry_named);
  if (!retry_named) return result;
  return WriteThrough(target, fill, options, false, retry_named);
}

PreparedWrite::PreparedWrite() = default;
PreparedWrite::~PreparedWrite() { Abandon(); }

SafeWriteResult PreparedWrite::Prepare(const std::string& path, const SafeWriteFill& fill,
                                       const SafeWriteOptions& options) {
  Abandon();
  Target target;
  const SafeWriteResult found = FindTarget(path, options.never_over, target);
  if (!found.written()) return found;
  SizeLimitAsError size_limit;
  auto pending = std::make_unique<Pending>();
  bool retry_named = false;
  SafeWriteResult result =
      WriteThrough(target, fill, options, options.unnamed_first, retry_named, pending.get());
  if (retry_named) result = WriteThrough(target, fill, options, false, retry_named, pending.get());
  if (result.written() && pending->fd >= 0) pending_ = std::move(pending);
  return result;
}

SafeWriteResult PreparedWrite::Commit() {
  if (!pending_) return Refused(SafeWriteStatus::kCannotWrite, EINVAL);
  const std::unique_ptr<Pending> p = std::move(pending_);
  return FinishWrite(*p, true, 0);
}

void PreparedWrite::Abandon() {
  if (!pending_) return;
  const std::unique_ptr<Pending> p = std::move(pending_);
  (void)FinishWrite(*p, false, 0);
}

SafeWriteResult SafeWrite(const std::string& path, std::string_view bytes,
                          const SafeWriteOptions& options) {
  return SafeWrite(
      path, [bytes](const SafeWritePut& put) { return put(bytes.data(), bytes.size()); }, options);
}

namespace {

// Whether the open file's first bytes are header.
bool BeginsWith(int fd, std::string_view header) {
  std::string head(header.size(), '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return head == header;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& path, std::string_view header,
                            const std::string& never_over) {
  if (header.empty()) return;  // nothing would prove a file ours
  std::string resolved;
  Target target;
  if (!FollowTrustedLinks(path, resolved) || !SplitTarget(resolved, target)) return;
  const std::string prefix = TemporaryPrefix(target.folder, target.name);
  // The files that are never removed, whatever their names.
  struct stat kept[2] = {};
  const bool keep[2] = {::stat(resolved.c_str(), &kept[0]) == 0,
                        !never_over.empty() && ::stat(never_over.c_str(), &kept[1]) == 0};
  DIR* folder = ::opendir(target.folder.c_str());
  if (!folder) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    const std::string name = Join(target.folder, entry->d_name);
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st{};
    bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                 st.st_uid == ::geteuid() &&
                 st.st_mtime <= now - kStaleTemporarySeconds;
    for (int i = 0; i < 2; ++i)
      if (keep[i] && kept[i].st_dev == st.st_dev && kept[i].st_ino == st.st_ino) stale = false;
    // A temporary still locked is being written by another run; the name
    // must still be this file when it goes.
    struct stat now_st{};
    if (stale && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && BeginsWith(fd, header) &&
        ::lstat(name.c_str(), &now_st) == 0 && now_st.st_dev == st.st_dev && now_st.st_ino == st.st_ino)
      ::unlink(name.c_str());
    ::close(fd);
  }
  ::closedir(folder);
}

}  // namespace zelk
