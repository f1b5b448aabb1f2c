// The engine over its files: the dictionary mapped, the query index mapped
// when it fits the dictionary or built in memory, and the index's writer.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "query/query.h"

namespace zelk {

static_assert(std::endian::native == std::endian::little,
              "the query index is used as it lies in its file: little-endian words");

namespace {

std::string Reason(int error) { return std::strerror(error); }

DictionaryStamp StampFrom(const struct stat& st, std::string_view bytes) {
  DictionaryStamp s;
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtime_sec = st.st_mtim.tv_sec;
  s.mtime_nsec = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  s.content = ContentCheck(bytes);
  return s;
}

DictionaryStamp StampFrom(const MappedFile& file) {
  struct stat st{};
  st.st_size = static_cast<off_t>(file.size());
  st.st_mtim = file.modified();
  return StampFrom(st, {reinterpret_cast<const char*>(file.data()), file.size()});
}

// Takes the mapped file as the index when it fits the stamp.
bool TakeIndex(QueryFiles& q, const DictionaryStamp& stamp) {
  if (!q.index_file.Open(q.ZKQname)) return false;
  const std::size_t count = q.index_file.size() / 4;
  if (q.index_file.size() % 4 != 0 || count == 0) return false;
  const auto* words = reinterpret_cast<const uint32_t*>(q.index_file.data());
  if (!QueryIndexFits(words, count, stamp)) return false;
  q.index.words = words;
  q.index.count = count;
  return true;
}

void TakeOrBuild(QueryFiles& q, const DictionaryStamp& stamp, bool build) {
  if (IndexIsDictionary(q.Dname, q.ZKQname))
    throw QueryError{q.Dname + ": its query index would be the dictionary file itself; give the "
                     "dictionary a name with another extension"};
  if (!TakeIndex(q, stamp)) {
    const bool missing = !q.index_file.IsOpen();
    if (!build)
      throw QueryError{q.ZKQname + ": " + (missing ? "no query index" : "stale query index") +
                       " of " + q.Dname + "; run zelk-mkindex " + q.Dname + " (or use --build)"};
    BuildQueryIndex(q.image, stamp, q.index);
    q.built = true;
  }
  q.engine = std::make_unique<QueryEngine>(q.image, q.index);
}

// The signals that would end the process during the write wait until the
// temporary is renamed or removed.
struct HeldSignals {
  HeldSignals() {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&block, sig);
    ::pthread_sigmask(SIG_BLOCK, &block, &old);
  }
  ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &old, nullptr); }
  sigset_t old;
};

}  // namespace

void QueryFiles::CheckUnchanged() const {
  if (dictionary.IsOpen()) dictionary.CheckUnchanged();
  if (index_file.IsOpen() && !built) index_file.CheckUnchanged();
}

bool StampOf(const std::string& Dname, DictionaryStamp& stamp) {
  MappedFile file;
  if (!file.Open(Dname)) return false;
  stamp = StampFrom(file);
  return true;
}

std::unique_ptr<QueryFiles> OpenQueryFiles(const FileNames& names, bool build) {
  auto q = std::make_unique<QueryFiles>();
  q->Dname = names.Dname;
  q->ZKQname = QueryIndexName(names.Dname);
  if (!q->dictionary.Open(q->Dname, true)) throw QueryError{q->Dname + ": " + Reason(errno)};
  if (q->dictionary.size() + 2 > UINT32_MAX) throw QueryError{q->Dname + ": file too large"};
  q->image = {reinterpret_cast<const char*>(q->dictionary.data()) - 1, q->dictionary.size() + 1};
  TakeOrBuild(*q, StampFrom(q->dictionary), build);
  return q;
}

std::unique_ptr<QueryFiles> OpenQueryImage(std::string_view image, const std::string& Dname,
                                           const std::string& ZKQname, bool build) {
  auto q = std::make_unique<QueryFiles>();
  q->Dname = Dname;
  q->ZKQname = ZKQname;
  q->image = image;
  struct stat st{};
  if (::stat(Dname.c_str(), &st) != 0) throw QueryError{Dname + ": " + Reason(errno)};
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  const std::string_view bytes = image.size() > size ? image.substr(1, size) : std::string_view();
  TakeOrBuild(*q, StampFrom(st, bytes), build);
  return q;
}

void WriteQueryIndexFile(const QueryIndex& index, const std::string& ZKQname,
                         const std::string& Dname) {
  auto fail = [&](int error) {
    throw QueryError{"cannot write " + ZKQname + ": " + Reason(error)};
  };
  if (IndexIsDictionary(Dname, ZKQname))
    throw QueryError{"cannot write " + ZKQname + ": it is the dictionary itself"};
  // Only an ordinary file is replaced: through a link, the file it names.
  std::string path = ZKQname;
  struct stat st{};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved || ::stat(resolved, &st) != 0) {
      std::free(resolved);
      fail(EINVAL);
    }
    path = resolved;
    std::free(resolved);
  }
  if (exists && !S_ISREG(st.st_mode)) fail(EINVAL);
  if (exists && ::access(path.c_str(), W_OK) != 0) fail(errno);
  if (IndexIsDictionary(Dname, path))
    throw QueryError{"cannot write " + ZKQname + ": it is the dictionary itself"};

  HeldSignals held;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) fail(errno);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask)) == 0;
  const char* bytes = reinterpret_cast<const char*>(index.words);
  std::size_t left = index.count * 4;
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      ok = false;
      break;
    }
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  const int error = errno;
  if (!ok) ::unlink(temp.c_str());
  ::close(fd);
  if (!ok) fail(error);
}

}  // namespace zelk
