// The dictionary and index files mapped for the search (a file cut short
// under the mapping ends zelk-find as its start set: status 2).
#include "file_source.h"
#include "dict/mapped_file.h"
#include "platform/ordinary_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace zelk {

namespace {

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

void ReportCutShortAsFind() {
  SetCutShortReport(kFailedStatus, std::string(kProgram) + ": ", ": file truncated while reading\n",
                    STDERR_FILENO);
}

FileSource::FileSource(const std::string& Dname, const std::string& ZKXname) {
  if (!dict_.Open(Dname)) throw FindError{Dname + ": " + Reason(errno)};
  // The image's offsets and its tail must stay 32-bit, as in the viewer.
  if (dict_.size() + kImageTail > UINT32_MAX) throw FindError{Dname + ": file too large"};
  text_ = dict_.data();
  dbyte_ = static_cast<uint32_t>(dict_.size() + 1);
  image_ = dict_.size() + kImageTail;

  if (!index_.Open(ZKXname)) {
    state_ = IndexState::kMissing;
    return;
  }
  // The stamp first: a file whose size cannot be an index of this
  // dictionary is stale without reading anything else.
  state_ = IndexState::kStale;
  if (index_.size() < kIndexWordBytes ||
      !IndexHeadFits(index_.size(), DecodeIndexWord(index_.data()), dbyte_))
    return;
  // Only an index the viewer would take: through the record of a full
  // check of exactly these files, else checked in full here.
  if (!IndexWouldBeTaken(Dname, ZKXname, IdentityOf(dict_.status()), IdentityOf(index_.status())))
    return;
  entries_ = static_cast<uint32_t>(index_.size() / kIndexWordBytes - 1);
  state_ = IndexState::kUsable;
}

int FileSource::Compare(const char* sch, uint32_t it) {
  const uint32_t offset = Entry(it);
  if (offset >= image_) return CompareKey(sch, nullptr, 0);
  const int reach = static_cast<int>(std::min<uint64_t>(kKeyBytes, image_ - offset));
  // Inside the file's bytes the text is read where it lies; near the ends
  // of the image its newlines and zeros are made here.
  if (offset >= 1 && uint64_t{offset} + static_cast<uint32_t>(reach) <= dbyte_)
    return CompareKey(sch, text_ + (offset - 1), reach);
  uint8_t text[kKeyBytes];
  for (int i = 0; i < reach; ++i) text[i] = Byte(offset + static_cast<uint32_t>(i));
  return CompareKey(sch, text, reach);
}

uint32_t FileSource::LineStart(uint32_t m, uint64_t& steps) const {
  uint32_t s;
  if (m == 0 || m >= dbyte_) {
    // On a newline of the image's own, or past the file.
    uint32_t x = m;
    while (x > 0 && Byte(x) != '\n') --x;
    s = Byte(x) == '\n' ? x + 1 : x;
  } else {
    // Image offsets 1 to m are the file's bytes 0 to m - 1; offset 0 is a newline.
    const void* nl = ::memrchr(text_, '\n', m);
    s = nl ? static_cast<uint32_t>(static_cast<const uint8_t*>(nl) - text_) + 2 : 1;
  }
  steps += m + 1 - s;
  return s;
}

uint32_t FileSource::LineEnd(uint32_t x) const {
  if (x == 0 || x >= dbyte_) return x;
  const void* nl = std::memchr(text_ + (x - 1), '\n', dbyte_ - x);
  return nl ? static_cast<uint32_t>(static_cast<const uint8_t*>(nl) - text_) + 1 : dbyte_;
}

std::string_view FileSource::Text(uint32_t first, uint32_t last) const {
  first = std::max<uint32_t>(first, 1);
  last = std::min(last, dbyte_);
  if (first >= last) return {};
  return {reinterpret_cast<const char*>(text_) + (first - 1), last - first};
}

void FileSource::CheckUnchanged() const {
  std::string changed = dict_.Changed();
  if (changed.empty() && index_.IsOpen()) changed = index_.Changed();
  if (!changed.empty()) throw FindError{changed};
}

}  // namespace zelk
