// Mapping a file into zeroed memory, and the fault handler for mapped files cut short.
#include "dict/mapped_file.h"

#include <errno.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "dict/zeroed_vector.h"

namespace zelk {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The mapped file pages the handler knows, with the line to write. A slot
// is filled before it is marked used and marked unused before it is
// changed, so the handler never reads a half-made one.
struct Region {
  std::atomic<bool> used{false};
  uintptr_t begin = 0, end = 0;
  uintptr_t mapping = 0;  // the start of the whole mapping, to forget it by
  char line[512] = {};
  std::size_t length = 0;
  int status = 1;
};
constexpr int kRegions = 8;  // a run maps two files; tests a few more
Region g_regions[kRegions];
std::mutex g_regions_lock;  // against two threads filling one slot

struct Report {
  int status = 1;
  std::string before = "\nThe ", after = " file was cut short while in use\n";
};
Report& CurrentReport() {
  static Report report;
  return report;
}

struct sigaction g_before_handler;

extern "C" void OnDataFileFault(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (const Region& r : g_regions) {
    if (r.used.load() && at >= r.begin && at < r.end) {
      std::size_t done = 0;
      while (done < r.length) {
        const ssize_t n = ::write(STDOUT_FILENO, r.line + done, r.length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::_exit(r.status);
    }
  }
  // Not a page of ours: the handler before, or the default action once this returns.
  if (g_before_handler.sa_flags & SA_SIGINFO) {
    if (g_before_handler.sa_sigaction) g_before_handler.sa_sigaction(sig, info, context);
    return;
  }
  if (g_before_handler.sa_handler != SIG_DFL && g_before_handler.sa_handler != SIG_IGN) {
    g_before_handler.sa_handler(sig);
    return;
  }
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
}

void InstallFaultHandler() {
  static const bool installed = [] {
    struct sigaction sa{};
    sa.sa_sigaction = OnDataFileFault;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    return ::sigaction(SIGBUS, &sa, &g_before_handler) == 0;
  }();
  (void)installed;
}

bool AddRegion(uintptr_t begin, uintptr_t end, uintptr_t mapping, const std::string& name) {
  std::lock_guard<std::mutex> hold(g_regions_lock);
  const Report& report = CurrentReport();
  const std::string line = report.before + name + report.after;
  for (Region& r : g_regions) {
    if (r.used.load()) continue;
    const std::size_t length = std::min(line.size(), sizeof r.line);
    std::memcpy(r.line, line.data(), length);
    r.length = length;
    r.status = report.status;
    r.begin = begin;
    r.end = end;
    r.mapping = mapping;
    r.used.store(true);
    return true;
  }
  return false;
}

void ForgetRegions(uintptr_t mapping) {
  std::lock_guard<std::mutex> hold(g_regions_lock);
  for (Region& r : g_regions)
    if (r.used.load() && r.mapping == mapping) r.used.store(false);
}

}  // namespace

bool MapsDataFiles() { return !kSanitized; }

void SetCutShortReport(int status, const std::string& before, const std::string& after) {
  std::lock_guard<std::mutex> hold(g_regions_lock);
  CurrentReport() = Report{status, before, after};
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
  InstallFaultHandler();
  const auto begin = reinterpret_cast<uintptr_t>(start + front);
  if (!AddRegion(begin, begin + file_pages, reinterpret_cast<uintptr_t>(area), name)) {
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
  ForgetRegions(reinterpret_cast<uintptr_t>(region));
  ::munmap(region, bytes);
}

}  // namespace zelk
