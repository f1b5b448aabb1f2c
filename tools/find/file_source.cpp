// The dictionary and index files mapped for the search, and the fault
// handler that turns a file cut short under the mapping into status 2.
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

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The mapped files the SIGBUS handler knows: address range and the line
// to write. A slot is filled before it is marked used, and marked unused
// before its message goes, so the handler never reads a half-made slot.
struct Region {
  std::atomic<bool> used{false};
  uintptr_t begin = 0, end = 0;
  const char* message = nullptr;
  std::size_t length = 0;
};
constexpr int kRegions = 8;  // a run maps two files; tests a few more
Region regions[kRegions];
std::string region_messages[kRegions];

extern "C" void OnMappedFault(int sig, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Region& r : regions) {
    if (r.used.load() && at >= r.begin && at < r.end) {
      std::size_t done = 0;
      while (done < r.length) {
        const ssize_t n = ::write(STDERR_FILENO, r.message + done, r.length - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<std::size_t>(n);
      }
      ::_exit(kFailedStatus);
    }
  }
  // Not a page of ours: the default action, on returning to the fault.
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
}

void InstallFaultHandler() {
  static const bool installed = [] {
    struct sigaction sa{};
    sa.sa_sigaction = OnMappedFault;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    return ::sigaction(SIGBUS, &sa, nullptr) == 0;
  }();
  (void)installed;
}

int AddRegion(const uint8_t* data, uint64_t size, const std::string& name) {
  for (int i = 0; i < kRegions; ++i) {
    Region& r = regions[i];
    if (r.used.load()) continue;
    region_messages[i] = std::string(kProgram) + ": " + name + ": file truncated while reading\n";
    r.begin = reinterpret_cast<uintptr_t>(data);
    r.end = r.begin + size;
    r.message = region_messages[i].data();
    r.length = region_messages[i].size();
    r.used.store(true);
    return i;
  }
  return -1;
}

}  // namespace

MappedFile::~MappedFile() {
  if (region_ >= 0) regions[region_].used.store(false);
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
  if (fd_ >= 0) ::close(fd_);
}

bool MappedFile::Open(const std::string& name) {
  name_ = name;
  struct stat st{};
  fd_ = OpenOrdinaryFile(name, st);
  if (fd_ < 0) return false;
  size_ = static_cast<uint64_t>(st.st_size);
  changed_ = st.st_ctim;
  identity_ = IdentityOf(st);
  if (size_ == 0) return true;
  InstallFaultHandler();
  void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (p == MAP_FAILED) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    errno = error;
    return false;
  }
  data_ = static_cast<const uint8_t*>(p);
  region_ = AddRegion(data_, size_, name_);
  if (region_ < 0) {
    // More files than the handler knows: this one could fault unnamed.
    ::munmap(p, size_);
    data_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    errno = EMFILE;
    return false;
  }
  return true;
}

void MappedFile::CheckUnchanged() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) throw FindError{name_ + ": " + Reason(errno)};
  if (static_cast<uint64_t>(st.st_size) != size_ || !SameTime(st.st_ctim, changed_))
    throw FindError{name_ + ": file changed while reading"};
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
  SetCutShortReport(kFailedStatus, std::string(kProgram) + ": ", ": file truncated while reading\n");
  if (!IndexWouldBeTaken(Dname, ZKXname, dict_.identity(), index_.identity())) return;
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
  dict_.CheckUnchanged();
  if (index_.IsOpen()) index_.CheckUnchanged();
}

}  // namespace zelk
