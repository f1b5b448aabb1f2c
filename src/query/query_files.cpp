// The engine over its files: the dictionary mapped, the query index mapped
// when it fits the dictionary or built in memory, and the index's writer.
#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>

#include "dict/safe_write.h"
#include "query/query.h"
#include "query/word_frequency.h"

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
      throw QueryError{q.ZKQname + ": " + (missing ? "no index" : "stale index") +
                       " of " + q.Dname + "; run zelk-mkindex " + q.Dname + " (or use --build)"};
    BuildQueryIndex(q.image, stamp, q.index, 0, FrequencyFor(q.image));
    q.built = true;
  }
  q.engine = std::make_unique<QueryEngine>(q.image, q.index);
}

}  // namespace

void QueryFiles::CheckUnchanged() const {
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

namespace {

DictionaryStamp StampOfImage(std::string_view image, const std::string& Dname) {
  struct stat st{};
  if (::stat(Dname.c_str(), &st) != 0) throw QueryError{Dname + ": " + Reason(errno)};
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  const std::string_view bytes = image.size() > size ? image.substr(1, size) : std::string_view();
  return StampFrom(st, bytes);
}

}  // namespace

void BuildQueryIndexOfImage(std::string_view image, const std::string& Dname, QueryIndex& index) {
  BuildQueryIndex(image, StampOfImage(image, Dname), index, 0, FrequencyFor(image));
}

std::unique_ptr<QueryFiles> OpenQueryImage(std::string_view image, const std::string& Dname,
                                           const std::string& ZKQname, bool build) {
  auto q = std::make_unique<QueryFiles>();
  q->Dname = Dname;
  q->ZKQname = ZKQname;
  q->image = image;
  TakeOrBuild(*q, StampOfImage(image, Dname), build);
  return q;
}

void WriteQueryIndexFile(const QueryIndex& index, const std::string& ZKQname,
                         const std::string& Dname) {
  RemoveStaleTemporaries(ZKQname, Dname);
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
