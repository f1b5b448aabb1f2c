// Reading the served files whole and checking the index as the engine does.
#include "served_dictionary.h"

#include "query/word_frequency.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "dict/file_names.h"
#include "platform/ordinary_file.h"
#include "query/euc_utf8.h"
#include "query/query_index.h"

namespace zelk {

namespace {

// Loads a dictionary and its query index into memory in the constructor, then builds the search
// engine and the text reader on them. The dictionary is read first, because its size, modification
// time and content check form the stamp the index has to match. An index that does not fit is
// rebuilt in memory when build is set, and otherwise ends in a ServeError. The static conversions
// between UTF-8 and EUC-JP use none of this state.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ino == b.st_ino;
}

// Reads the ordinary file name whole into the bytes that place(size)
// gives; st is the file's status, compared again after the read, so that a
// file changed while it was read is not taken. False with errno (EAGAIN:
// it changed).
template <class Place>
bool ReadWhole(const std::string& name, struct stat& st, Place place) {
  const int fd = OpenOrdinaryFile(name, st);
  if (fd < 0) return false;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  char* p = place(size);
  std::size_t done = 0;
  // One read may return fewer bytes than asked for, so the loop goes on from done. An empty file
  // skips it.
  while (done < size) {
    const ssize_t n = ::read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes before size is reached means the file was cut short meanwhile, reported as
    // EAGAIN.
    if (n <= 0) {
      const int why = n < 0 ? errno : EAGAIN;
      ::close(fd);
      // Set after the close, which could overwrite errno.
      errno = why;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Asks the open descriptor, not the name: a write in place shows here, while a new file renamed
  // over the name does not matter, as fd still reads the old one.
  struct stat after{};
  const bool same = ::fstat(fd, &after) == 0 && SameFile(st, after);
  ::close(fd);
  if (!same) errno = EAGAIN;
  return same;
}

std::string Why(int error) {
  return error == EAGAIN ? "the file changed while it was read" : OpenFailureText(error);
}

}  // namespace

ServedDictionary::ServedDictionary(const std::string& dictionary, bool build) {
  const std::string zkq = QueryIndexName(dictionary);
  if (IndexIsDictionary(dictionary, zkq))
    throw ServeError{dictionary + ": its query index would be the dictionary file itself; give "
                     "the dictionary a name with another extension"};
  struct stat st{};
  // The image's offsets are 32-bit, as in the viewer.
  const bool read_dictionary = ReadWhole(dictionary, st, [&](std::size_t size) -> char* {
    if (size > UINT32_MAX - 2) throw ServeError{dictionary + ": file too large"};
    // Filling with newlines and reading in from offset 1 leaves one at each end: a 3-byte file
    // gives 5 bytes, newlines at 0 and 4.
    image_.assign(size + 2, '\n');
    return image_.data() + 1;
  });
  if (!read_dictionary) throw ServeError{dictionary + ": " + Why(errno)};
  // The stamp covers the file's own bytes, without the two added newlines.
  const std::string_view bytes = std::string_view(image_).substr(1, image_.size() - 2);

  DictionaryStamp stamp;
  stamp.size = bytes.size();
  stamp.mtime_sec = st.st_mtim.tv_sec;
  stamp.mtime_nsec = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  stamp.content = ContentCheck(bytes);

  struct stat ist{};
  std::vector<uint32_t>& words = index_.owned;
  const bool read = ReadWhole(zkq, ist, [&](std::size_t size) {
    // Rounded up so that every byte has room: 10 bytes take 3 words. Such a size is then refused
    // by the % 4 test below.
    words.assign((size + 3) / 4, 0);
    return reinterpret_cast<char*>(words.data());
  });
  const bool fits = read && ist.st_size % 4 == 0 && !words.empty() &&
                    QueryIndexFits(words.data(), words.size(), stamp);
  if (fits) {
    // Points into index_.owned, so that vector must not be resized from here on.
    index_.words = words.data();
    index_.count = words.size();
  } else if (build) {
    words.clear();
    try {
      BuildQueryIndex(image_, stamp, index_, 0, FrequencyFor(image_));
    } catch (const QueryError& e) {
      throw ServeError{e.message};
    }
    built_ = true;
  } else {
    throw ServeError{zkq + ": " + (read ? "stale query index" : "no query index") + " of " + dictionary +
                     "; run zelk-mkindex " + dictionary + " (or use --build)"};
  }
  // Made only once image_ and index_ have their final contents; the reader needs the engine to
  // exist.
  engine_ = std::make_unique<QueryEngine>(image_, index_);
  reader_ = std::make_unique<TextReader>(image_, index_, *engine_);
}

ServedDictionary::~ServedDictionary() = default;

std::string ServedDictionary::ToUtf8(std::string_view euc) { return Utf8FromEuc(euc); }

bool ServedDictionary::ToEuc(std::string_view utf8, std::string& euc) {
  // A failed conversion throws before the assignment, so euc keeps its old value when false is
  // returned.
  try {
    euc = Utf8ToEuc(utf8);
    return true;
  } catch (const QueryError&) {
    return false;
  }
}

}  // namespace zelk
