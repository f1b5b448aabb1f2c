// The dictionary and index files read on demand through pread.
#include "file_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dict/dict_state.h"

namespace zelk {

namespace {

std::string Reason(int error) { return std::strerror(error); }

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

BlockFile::~BlockFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool BlockFile::Open(const std::string& name) {
  name_ = name;
  // O_NONBLOCK: a FIFO must not hold the start; only ordinary files are read.
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return false;
  struct stat st{};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd_);
    fd_ = -1;
    errno = error;
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  changed_ = st.st_ctim;
  slots_.resize(kSlots);
  return true;
}

void BlockFile::Load(Slot& slot, uint64_t block) {
  const uint64_t at = block * kBlock;
  const uint64_t want = std::min<uint64_t>(kBlock, size_ - std::min(size_, at));
  uint64_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(fd_, slot.bytes.data() + got, want - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FindError{name_ + ": " + Reason(errno)};
    if (n == 0) throw FindError{name_ + ": file truncated while reading"};
    got += static_cast<uint64_t>(n);
  }
  slot.block = block;
}

void BlockFile::Append(uint64_t first, uint64_t last, std::string& out) {
  while (first < last) {
    const uint64_t block = first / kBlock;
    Slot& slot = SlotOf(block);
    if (slot.block != block) Load(slot, block);
    const uint64_t from = first % kBlock;
    const uint64_t n = std::min<uint64_t>(kBlock - from, last - first);
    out.append(reinterpret_cast<const char*>(slot.bytes.data() + from), n);
    first += n;
  }
}

void BlockFile::CheckUnchanged() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) throw FindError{name_ + ": " + Reason(errno)};
  if (static_cast<uint64_t>(st.st_size) != size_ || !SameTime(st.st_ctim, changed_))
    throw FindError{name_ + ": file changed while reading"};
}

FileSource::FileSource(const std::string& Dname, const std::string& ZKXname) {
  if (!dict_.Open(Dname)) throw FindError{Dname + ": " + Reason(errno)};
  // The image's offsets and its tail must stay 32-bit, as in the viewer.
  if (dict_.size() + kImageTail > UINT32_MAX) throw FindError{Dname + ": file too large"};
  dbyte_ = static_cast<uint32_t>(dict_.size() + 1);
  image_ = dict_.size() + kImageTail;

  if (!index_.Open(ZKXname)) {
    state_ = IndexState::kMissing;
    return;
  }
  // The stamp first: a file whose size cannot be an index of this
  // dictionary is stale without reading anything else.
  const uint64_t words = index_.size() / kIndexWordBytes;
  state_ = IndexState::kStale;
  if (words == 0 || words - 1 > dict_.size()) return;
  uint32_t stamp = 0;
  for (uint32_t b = 0; b < kIndexWordBytes; ++b) stamp |= uint32_t{index_.Byte(b)} << (8 * b);
  if (stamp != dbyte_ + kIver) return;
  entries_ = static_cast<uint32_t>(words - 1);
  state_ = IndexState::kUsable;
}

uint32_t FileSource::Entry(uint32_t it) {
  if (it == 0 || it > entries_) return 0;
  const uint64_t at = uint64_t{it} * kIndexWordBytes;
  uint32_t v = 0;
  for (uint32_t b = 0; b < kIndexWordBytes; ++b) v |= uint32_t{index_.Byte(at + b)} << (8 * b);
  return v;
}

int FileSource::Compare(const char* sch, uint32_t it) {
  const uint32_t offset = Entry(it);
  if (offset >= image_) return CompareKey(sch, nullptr, 0);
  const int reach = static_cast<int>(std::min<uint64_t>(kKeyBytes, image_ - offset));
  uint8_t text[kKeyBytes];
  for (int i = 0; i < reach; ++i) text[i] = Byte(offset + static_cast<uint32_t>(i));
  return CompareKey(sch, text, reach);
}

bool FileSource::Usable(uint32_t m) {
  return m >= 1 && m < dbyte_ && IsWordByte(Byte(m)) && !IsWordByte(Byte(m - 1));
}

uint32_t FileSource::LineStart(uint32_t m, uint64_t& steps) {
  uint32_t x = m;
  while (x > 0 && Byte(x) != '\n') --x;
  const uint32_t s = Byte(x) == '\n' ? x + 1 : x;
  steps += m + 1 - s;
  return s;
}

uint32_t FileSource::LineEnd(uint32_t x) {
  while (x < dbyte_ && Byte(x) != '\n') ++x;
  return x;
}

std::string FileSource::Text(uint32_t first, uint32_t last) {
  std::string out;
  first = std::max<uint32_t>(first, 1);
  last = std::min(last, dbyte_);
  if (first < last) dict_.Append(first - 1, last - 1, out);
  return out;
}

void FileSource::CheckUnchanged() const {
  dict_.CheckUnchanged();
  if (index_.IsOpen()) index_.CheckUnchanged();
}

}  // namespace zelk
