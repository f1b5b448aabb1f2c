// The engine over its files: the dictionary mapped, the query index mapped
// when it fits the dictionary or built in memory, and the index's writer.
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "dict/check_record.h"
#include "dict/dict_state.h"
#include "platform/ordinary_file.h"
#include "dict/safe_write.h"
#include "query/query.h"
#include "query/word_frequency.h"

namespace zelk {

// Opening a dictionary comes down to a stamp, a set of index words and an engine. Both open
// functions stamp the dictionary by size, modification time and content check, then pass through
// TakeOrBuild, which uses the mapped index file if its stamp matches and otherwise builds the
// words in memory or throws. The engine is created last and refers to the image and index held by
// the same QueryFiles. The words are read and written as raw memory, hence the byte order check.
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

// A stamp whose content check is taken only when it is asked for: an
// index its build record vouches for needs none (the record names the
// dictionary as the build read it), and the check reads pages all over it.
struct LazyStamp {
  DictionaryStamp stamp;
  std::string_view bytes;
  bool content_known = false;
  const DictionaryStamp& Full() {
    if (!content_known) stamp.content = ContentCheck(bytes);
    content_known = true;
    return stamp;
  }
};

LazyStamp StampLater(const struct stat& st, std::string_view bytes) {
  LazyStamp s;
  s.stamp.size = static_cast<uint64_t>(st.st_size);
  s.stamp.mtime_sec = st.st_mtim.tv_sec;
  s.stamp.mtime_nsec = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  s.bytes = bytes;
  return s;
}

LazyStamp StampLater(const MappedFile& file) {
  struct stat st{};
  st.st_size = static_cast<off_t>(file.size());
  st.st_mtim = file.modified();
  return StampLater(st, {reinterpret_cast<const char*>(file.data()), file.size()});
}

// Fills only the stat fields the other overload reads, from the open mapping, so size, time and
// bytes describe the same file.
DictionaryStamp StampFrom(const MappedFile& file) {
  struct stat st{};
  st.st_size = static_cast<off_t>(file.size());
  st.st_mtim = file.modified();
  return StampFrom(st, {reinterpret_cast<const char*>(file.data()), file.size()});
}

// Whether the viewer's index ZKXname is there while the query index ZKQname is not.
bool HasViewerIndexOnly(const std::string& ZKXname, const std::string& ZKQname) {
  struct stat st{};
  return !ZKXname.empty() && ::stat(ZKXname.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::stat(ZKQname.c_str(), &st) != 0 && errno == ENOENT;
}

// Reads the ordinary file name whole into the bytes that place(size)
// gives; st is the file's status, compared again after the read, so that
// a file changed while it was read is not taken. False with errno (EAGAIN:
// it changed).
template <class Place>
bool ReadWhole(const std::string& name, struct stat& st, Place place) {
  const int fd = OpenOrdinaryFile(name, st);
  if (fd < 0) return false;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  char* p = place(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int why = n < 0 ? errno : EAGAIN;
      ::close(fd);
      errno = why;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  struct stat after{};
  const bool same = ::fstat(fd, &after) == 0 && after.st_size == st.st_size &&
                    after.st_ino == st.st_ino && after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
                    after.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
  ::close(fd);
  if (!same) errno = EAGAIN;
  return same;
}

std::string WhyNotRead(int error) {
  return error == EAGAIN ? "the file changed while it was read" : OpenFailureText(error);
}

// The index file's words, mapped or read whole: false when it cannot be
// had (missing then tells whether it is not there at all).
bool LoadIndexWords(QueryFiles& q, const uint32_t*& words, std::size_t& count, FileIdentity& identity,
                    bool& missing) {
  missing = false;
  if (q.read_whole) {
    struct stat st{};
    ZeroedVector<uint32_t>& owned = q.index.owned;
    if (!ReadWhole(q.ZKQname, st, [&](std::size_t size) {
          owned.assign((size + 3) / 4, 0);
          return reinterpret_cast<char*>(owned.data());
        })) {
      missing = errno != EAGAIN;
      owned.clear();
      return false;
    }
    identity = IdentityOf(st);
    if (st.st_size % 4 != 0 || owned.empty()) return false;
    words = owned.data();
    count = owned.size();
    return true;
  }
  if (!q.index_file.Open(q.ZKQname)) {
    missing = true;
    return false;
  }
  identity = IdentityOf(q.index_file.status());
  count = q.index_file.size() / 4;
  if (q.index_file.size() % 4 != 0 || count == 0) return false;
  words = reinterpret_cast<const uint32_t*>(q.index_file.data());
  return true;
}

// Takes the index file when it fits the stamp and is trusted.
bool TakeIndex(QueryFiles& q, LazyStamp& stamp, const QueryTrust& trust, QueryIndex& rebuilt,
               bool& missing) {
  const uint32_t* words = nullptr;
  std::size_t count = 0;
  QueryTrust file = trust;
  if (!LoadIndexWords(q, words, count, file.query, missing)) return false;
  // A record vouches only for an index that zelk-mkindex built, wrote and
  // read back, or that passed the whole check below, and only while the
  // dictionary and the index are the very files it names: the index was
  // sound and the header's content check the dictionary's then, and both
  // still are. So a vouched index is not read through here (which would
  // touch every page of it at each start), nor the dictionary sampled.
  const bool vouched = QueryRecordVouches(file.record_of, file.dictionary, file.query);
  DictionaryStamp fits = vouched ? stamp.stamp : stamp.Full();
  if (vouched && count >= kQueryHeaderWords) fits.content = uint64_t{words[7]} | uint64_t{words[8]} << 32;
  if (!QueryIndexFits(words, count, fits)) return false;
  q.index.words = words;
  q.index.count = count;
  if ((vouched && QueryIndexBounded(q.index, q.image)) ||
      (QueryIndexSound(q.index, q.image) && QueryIndexTrusted(q.index, q.image, stamp.Full(), file, rebuilt))) {
    q.index.as_built = true;
    return true;
  }
  q.index = QueryIndex();
  return false;
}

void TakeOrBuild(QueryFiles& q, LazyStamp stamp, const QueryTrust& trust, bool build) {
  if (IndexIsDictionary(q.Dname, q.ZKQname))
    throw QueryError{q.Dname + ": its query index would be the dictionary file itself; give the "
                     "dictionary a name with another extension"};
  QueryIndex rebuilt;
  bool missing = false;
  if (!TakeIndex(q, stamp, trust, rebuilt, missing)) {
    const bool viewer_index_only = missing && HasViewerIndexOnly(trust.record_of, q.ZKQname);
    const std::string noun = q.read_whole ? "query index" : "index";
    if (!build && !viewer_index_only)
      throw QueryError{q.ZKQname + ": " + (missing ? "no " : "stale ") + noun + " of " + q.Dname +
                       "; run zelk-mkindex " + q.Dname + " (or use --build)"};
    if (!build) q.note = LearnerIndexNote(q.ZKQname, q.Dname);
    if (rebuilt.count > 0) {
      q.index = std::move(rebuilt);
      q.index.words = q.index.owned.data();
    } else {
      BuildQueryIndex(q.image, stamp.Full(), q.index, 0, FrequencyFor(q.image));
    }
    q.built = true;
  }
  q.engine = std::make_unique<QueryEngine>(q.image, q.index);
}

// Whether the file at path holds exactly bytes, as its open descriptor fd
// reads it.
bool HoldsExactly(int fd, std::string_view bytes) {
  std::vector<char> buffer(1 << 20);
  std::size_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return at == bytes.size();
    const auto got = static_cast<std::size_t>(n);
    if (got > bytes.size() - at || std::memcmp(buffer.data(), bytes.data() + at, got) != 0) return false;
    at += got;
  }
}

}  // namespace

std::string LearnerIndexNote(const std::string& ZKQname, const std::string& Dname) {
  return ZKQname + ": no query index of " + Dname + "; built in memory for this run (zelk-mkindex " +
         Dname + " keeps it)";
}

bool LearnerIndexMissingBesideViewers(const std::string& ZKXname, const std::string& ZKQname) {
  return HasViewerIndexOnly(ZKXname, ZKQname);
}

void LeaveBuildRecord(const DictState& dict, const FileNames& names, const QueryIndex& query,
                      const std::string& ZKQname) {
  if (!SettledBy(dict.dict_file, dict.loaded_at)) return;
  struct Output {
    std::string_view bytes;
    int fd = -1;
    FileIdentity identity;
  } outputs[2];
  outputs[0].bytes = {reinterpret_cast<const char*>(dict.jindex.data()),
                      (std::size_t{dict.indptr} + 1) * kIndexWordBytes};
  outputs[1].bytes = {reinterpret_cast<const char*>(query.words), query.count * 4};
  const std::string paths[2] = {names.ZKXname, ZKQname};
  bool sound = true;
  for (int i = 0; i < 2; ++i) {
    struct stat st{};
    outputs[i].fd = OpenOrdinaryFile(paths[i], st);
    sound = sound && outputs[i].fd >= 0;
    if (outputs[i].fd >= 0) outputs[i].identity = IdentityOf(st);
  }
  const FileIdentity* files[] = {&dict.dict_file, &outputs[0].identity, &outputs[1].identity};
  struct timespec settled{};
  sound = sound && WaitUntilSettled(files, std::size(files), settled);
  // Read back after that moment: a change before it shows in the bytes,
  // one after it in the change time.
  for (Output& out : outputs) {
    struct stat st{};
    sound = sound && ::fstat(out.fd, &st) == 0 && IdentityOf(st) == out.identity &&
            HoldsExactly(out.fd, out.bytes);
  }
  for (Output& out : outputs)
    if (out.fd >= 0) ::close(out.fd);
  struct stat dst{};
  sound = sound && ::stat(names.Dname.c_str(), &dst) == 0 && IdentityOf(dst) == dict.dict_file;
  if (sound)
    (void)WriteBuildRecord(names.ZKXname, dict.dict_file, outputs[0].identity,
                                 outputs[1].identity, settled);
}

bool QueryIndexTrusted(const QueryIndex& index, std::string_view image, const DictionaryStamp& stamp,
                       const QueryTrust& trust, QueryIndex& rebuilt) {
  if (QueryRecordVouches(trust.record_of, trust.dictionary, trust.query)) return true;
  // The full check: the index is the one a build of this image makes.
  BuildQueryIndex(image, stamp, rebuilt, 0, FrequencyFor(image));
  if (rebuilt.count != index.count ||
      std::memcmp(rebuilt.words, index.words, index.count * sizeof(uint32_t)) != 0)
    return false;
  WriteQueryCheckRecord(trust.record_of, trust.dictionary, trust.query, trust.checked);
  return true;
}

void QueryFiles::CheckUnchanged() const {
  if (read_whole) return;  // what was read is what is searched, whatever the files do
  std::string changed = dictionary.IsOpen() ? dictionary.Changed() : "";
  if (changed.empty() && index_file.IsOpen() && !built) changed = index_file.Changed();
  if (!changed.empty()) throw QueryError{changed};
}

bool StampOf(const std::string& Dname, DictionaryStamp& stamp) {
  MappedFile file;
  if (!file.Open(Dname)) return false;
  stamp = StampFrom(file);
  return true;
}

std::unique_ptr<QueryFiles> OpenQueryFilesWhole(const FileNames& names, bool build) {
  QueryTrust trust;
  trust.checked = CheckStartTime();
  trust.record_of = names.ZKXname.empty() ? IndexName(names.Dname) : names.ZKXname;
  auto q = std::make_unique<QueryFiles>();
  q->read_whole = true;
  q->Dname = names.Dname;
  q->ZKQname = QueryIndexName(names.Dname);
  if (IndexIsDictionary(q->Dname, q->ZKQname))
    throw QueryError{q->Dname + ": its query index would be the dictionary file itself; give the "
                     "dictionary a name with another extension"};
  struct stat st{};
  // The image's offsets are 32-bit, as in the viewer.
  const bool read = ReadWhole(q->Dname, st, [&](std::size_t size) -> char* {
    if (size > UINT32_MAX - 2) throw QueryError{q->Dname + ": file too large"};
    q->owned_image.assign(size + 2, '\n');
    return q->owned_image.data() + 1;
  });
  if (!read) throw QueryError{q->Dname + ": " + WhyNotRead(errno)};
  q->image = q->owned_image;
  trust.dictionary = IdentityOf(st);
  TakeOrBuild(*q, StampLater(st, q->image.substr(1, q->image.size() - 2)), trust, build);
  return q;
}

std::unique_ptr<QueryFiles> OpenQueryFiles(const FileNames& names, bool build) {
  QueryTrust trust;
  trust.checked = CheckStartTime();
  auto q = std::make_unique<QueryFiles>();
  q->Dname = names.Dname;
  q->ZKQname = QueryIndexName(names.Dname);
  if (!q->dictionary.Open(q->Dname, true)) throw QueryError{q->Dname + ": " + Reason(errno)};
  if (q->dictionary.size() + 2 > UINT32_MAX) throw QueryError{q->Dname + ": file too large"};
  q->image = {reinterpret_cast<const char*>(q->dictionary.data()) - 1, q->dictionary.size() + 1};
  trust.record_of = names.ZKXname.empty() ? IndexName(names.Dname) : names.ZKXname;
  trust.dictionary = IdentityOf(q->dictionary.status());
  TakeOrBuild(*q, StampLater(q->dictionary), trust, build);
  return q;
}

namespace {

DictionaryStamp StampOfImage(std::string_view image, const std::string& Dname) {
  struct stat st{};
  if (::stat(Dname.c_str(), &st) != 0) throw QueryError{Dname + ": " + Reason(errno)};
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  // Size and time come from disk but content from memory. An image too short to hold the file
  // yields empty bytes, so the content check covers none of it.
  const std::string_view bytes = image.size() > size ? image.substr(1, size) : std::string_view();
  return StampFrom(st, bytes);
}

}  // namespace

void BuildQueryIndexOfImage(std::string_view image, const std::string& Dname, QueryIndex& index) {
  BuildQueryIndex(image, StampOfImage(image, Dname), index, 0, FrequencyFor(image));
}

std::unique_ptr<QueryFiles> OpenQueryImage(std::string_view image, const std::string& Dname,
                                           const std::string& ZKQname, bool build,
                                           const QueryTrust& trust) {
  auto q = std::make_unique<QueryFiles>();
  q->Dname = Dname;
  q->ZKQname = ZKQname;
  q->image = image;
  struct stat st{};
  if (::stat(Dname.c_str(), &st) != 0) throw QueryError{Dname + ": " + Reason(errno)};
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  TakeOrBuild(*q, StampLater(st, image.size() > size ? image.substr(1, size) : std::string_view()), trust, build);
  return q;
}

SafeWriteResult PrepareQueryIndexFile(const QueryIndex& index, const std::string& ZKQname,
                                      const std::string& Dname, PreparedWrite& write) {
  const uint32_t head[2] = {kQueryIndexMagic, kQueryIndexVersion};
  RemoveStaleTemporaries(ZKQname, std::string_view(reinterpret_cast<const char*>(head), sizeof head), Dname);
  SafeWriteOptions options;
  options.never_over = Dname;
  const std::string_view bytes(reinterpret_cast<const char*>(index.words), index.count * 4);
  return write.Prepare(ZKQname, [bytes](const SafeWritePut& put) { return put(bytes.data(), bytes.size()); },
                       options);
}

void WriteQueryIndexFile(const QueryIndex& index, const std::string& ZKQname,
                         const std::string& Dname) {
  const uint32_t head[2] = {kQueryIndexMagic, kQueryIndexVersion};
  RemoveStaleTemporaries(ZKQname, std::string_view(reinterpret_cast<const char*>(head), sizeof head), Dname);
  SafeWriteOptions options;
  options.never_over = Dname;
  const std::string_view bytes(reinterpret_cast<const char*>(index.words), index.count * 4);
  const SafeWriteResult result = SafeWrite(ZKQname, bytes, options);
  switch (result.status) {
    case SafeWriteStatus::kWritten:
      return;
    case SafeWriteStatus::kSameFile:
      throw QueryError{"cannot write " + ZKQname + ": it is the dictionary itself"};
    case SafeWriteStatus::kCannotOpen:
      throw QueryError{"cannot open " + ZKQname + " for writing: " + Reason(result.error)};
    case SafeWriteStatus::kCannotWrite:
      break;
  }
  throw QueryError{"cannot write " + ZKQname + ": " + Reason(result.error)};
}

}  // namespace zelk
