// The mapped files and their fault handler.
#include "query/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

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

struct sigaction before_handler;  // SIGBUS as it was before this handler

extern "C" void OnMappedFault(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Region& r : regions) {
    if (r.used.load() && at >= r.begin && at < r.end) {
      std::size_t done = 0;
      while (done < r.length) {
        const ssize_t n = ::write(STDERR_FILENO, r.message + done, r.length - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<std::size_t>(n);
      }
      ::_exit(fault_status.load());
    }
  }
  // Not a page of ours: the handler there was before (the dictionary
  // image's, say), else the default action on returning to the fault.
  if ((before_handler.sa_flags & SA_SIGINFO) && before_handler.sa_sigaction) {
    before_handler.sa_sigaction(sig, info, context);
    return;
  }
  if (!(before_handler.sa_flags & SA_SIGINFO) && before_handler.sa_handler != SIG_DFL &&
      before_handler.sa_handler != SIG_IGN) {
    before_handler.sa_handler(sig);
    return;
  }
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
    return ::sigaction(SIGBUS, &sa, &before_handler) == 0;
  }();
  (void)installed;
}

int AddRegion(const uint8_t* data, uint64_t size, const std::string& name) {
  for (int i = 0; i < kRegions; ++i) {
    Region& r = regions[i];
    if (r.used.load()) continue;
    region_messages[i] = std::string(fault_program) + ": " + name + ": file truncated while reading\n";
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

void SetMappedFaultExit(const char* program, int status) {
  fault_program = program;
  fault_status.store(status);
}

MappedFile::~MappedFile() {
  if (region_ >= 0) regions[region_].used.store(false);
  if (data_ && size_ > 0) ::munmap(const_cast<uint8_t*>(data_) - lead_, size_ + lead_);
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
  InstallFaultHandler();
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
  region_ = AddRegion(data_, size_, name_);
  if (region_ < 0) {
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
  if (static_cast<uint64_t>(st.st_size) != size_ || !SameTime(st.st_ctim, changed_))
    throw QueryError{name_ + ": file changed while reading"};
}

}  // namespace zelk
