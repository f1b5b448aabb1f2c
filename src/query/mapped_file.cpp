// The mapped files, each with the line a fault on it writes when it is cut short.
#include "query/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/mapped_fault.h"
#include "platform/ordinary_file.h"
#include "query/query.h"

namespace zelk {

namespace {

const char* fault_program = "zelk";
const uint8_t kEmpty[2] = {'\n', 0};  // an empty file after its newline
std::atomic<int> fault_status{2};

std::string Reason(int error) { return std::strerror(error); }

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

void SetMappedFaultExit(const char* program, int status) {
  fault_program = program;
  fault_status.store(status);
}

MappedFile::~MappedFile() {
  if (data_ && size_ > 0) {
    RemoveFaultRegions(this);
    ::munmap(const_cast<uint8_t*>(data_) - lead_, size_ + lead_);
  }
  if (fd_ >= 0) ::close(fd_);
}

bool MappedFile::Open(const std::string& name, bool newline_before) {
  name_ = name;
  struct stat st{};
  fd_ = OpenOrdinaryFile(name, st);
  if (fd_ < 0) return false;
  size_ = static_cast<uint64_t>(st.st_size);
  changed_ = st.st_ctim;
  modified_ = st.st_mtim;
  status_ = st;
  if (size_ == 0) {
    if (newline_before) data_ = kEmpty + 1;
    return true;
  }
  void* p = MAP_FAILED;
  if (newline_before) {
    // A page of its own before the file's pages, ending in the newline.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* area = ::mmap(nullptr, page + size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area != MAP_FAILED) {
      static_cast<char*>(area)[page - 1] = '\n';
      ::mprotect(area, page, PROT_READ);
      p = ::mmap(static_cast<char*>(area) + page, size_, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd_, 0);
      if (p == MAP_FAILED) ::munmap(area, page + size_);
      else lead_ = page;
    }
  } else {
    p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  }
  if (p == MAP_FAILED) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    errno = error;
    return false;
  }
  data_ = static_cast<const uint8_t*>(p);
  const std::string line = std::string(fault_program) + ": " + name_ + ": file truncated while reading\n";
  if (!AddFaultRegion(data_, size_, this, line, STDERR_FILENO, fault_status.load())) {
    // More files than the handler knows: this one could fault unnamed.
    ::munmap(static_cast<char*>(p) - lead_, size_ + lead_);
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
  if (::fstat(fd_, &st) != 0) throw QueryError{name_ + ": " + Reason(errno)};
  // A new file renamed over this one's name unlinks it, which moves its
  // change time and its link count, not its bytes: that is no change.
  const bool relinked = st.st_nlink != status_.st_nlink && SameTime(st.st_mtim, modified_);
  if (static_cast<uint64_t>(st.st_size) != size_ || (!SameTime(st.st_ctim, changed_) && !relinked))
    throw QueryError{name_ + ": file changed while reading"};
}

}  // namespace zelk
