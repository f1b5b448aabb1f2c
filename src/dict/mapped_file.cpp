// Mapping a file into zeroed memory, with the one line a fault on it writes when it is cut short.
#include "dict/mapped_file.h"

#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "dict/sanitizer.h"
#include "dict/zeroed_vector.h"
#include "platform/mapped_fault.h"
#include "platform/ordinary_file.h"

namespace zelk {
namespace {

struct Report {
  int status = 1;
  int fd = STDOUT_FILENO;  // the viewer's console messages go to standard output
  std::string before = "\nThe ", after = " file was cut short while in use\n";
};
Report& CurrentReport() {
  static Report report;
  return report;
}

std::mutex g_report_lock;  // against a report changed while a file is mapped

const uint8_t kEmpty[2] = {'\n', 0};  // an empty file after its newline

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool MapsDataFiles() { return !kSanitized; }

void SetCutShortReport(int status, const std::string& before, const std::string& after, int fd) {
  std::lock_guard<std::mutex> hold(g_report_lock);
  CurrentReport() = Report{status, fd, before, after};
}

uint8_t* MapIntoZeroed(int fd, uint64_t length, std::size_t lead, std::size_t tail,
                       const std::string& name, void*& region, std::size_t& bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (length == 0 || lead >= page || length > SIZE_MAX / 2 || tail > SIZE_MAX / 4) return nullptr;
  // The lead lies in a zero page before the file's first page, whose
  // offset 0 is page-aligned as a file mapping must be.
  const std::size_t front = lead == 0 ? 0 : page;
  const std::size_t file_pages = (static_cast<std::size_t>(length) + page - 1) / page * page;
  const std::size_t total = (front + static_cast<std::size_t>(length) + tail + page - 1) / page * page;
  void* area = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(area);
  void* file = ::mmap(start + front, file_pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0);
  if (file == MAP_FAILED) {
    const int error = errno;
    ::munmap(area, total);
    errno = error;
    return nullptr;
  }
  Report report;
  {
    std::lock_guard<std::mutex> hold(g_report_lock);
    report = CurrentReport();
  }
  if (!AddFaultRegion(start + front, file_pages, area, report.before + name + report.after,
                      report.fd, report.status)) {
    // More files than the handler knows: this one could fault unnamed.
    ::munmap(area, total);
    errno = EMFILE;
    return nullptr;
  }
  region = area;
  bytes = total;
  return start + front - lead;
}

void PopulatePages(const void* block, std::size_t bytes, bool for_writing) {
#if defined(MADV_POPULATE_READ) && defined(MADV_POPULATE_WRITE)
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(block) + bytes;
  if (bytes == 0) return;
  // A fault met here (a file cut meanwhile) only ends the advice.
  (void)::madvise(reinterpret_cast<void*>(begin), end - begin,
                  for_writing ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
#else
  (void)block;
  (void)bytes;
  (void)for_writing;
#endif
}

void ReleaseMapping(void* region, std::size_t bytes) noexcept {
  if (!region) return;
  RemoveFaultRegions(region);
  ::munmap(region, bytes);
}

MappedFile::~MappedFile() {
  ReleaseMapping(region_, region_bytes_);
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
  // The newline lies in the zero page before the file's first page.
  const std::size_t lead = newline_before ? 1 : 0;
  uint8_t* block = MapIntoZeroed(fd_, size_, lead, 0, name_, region_, region_bytes_);
  if (!block) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    errno = error;
    return false;
  }
  if (newline_before) block[0] = '\n';
  data_ = block + lead;
  return true;
}

std::string MappedFile::Changed() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return name_ + ": " + std::strerror(errno);
  if (static_cast<uint64_t>(st.st_size) != size_ || !SameTime(st.st_ctim, changed_))
    return name_ + ": file changed while reading";
  return {};
}

}  // namespace zelk
