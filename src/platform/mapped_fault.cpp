// The mapped regions the SIGBUS handler knows, and the handler.
#include "platform/mapped_fault.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zelk {
namespace {

// A slot is filled before it is marked used and marked unused before it is
// changed, so the handler never reads a half-made one.
struct Region {
  std::atomic<bool> used{false};
  uintptr_t begin = 0, end = 0;
  const void* owner = nullptr;
  std::string line;
  int fd = STDERR_FILENO;
  int status = 1;
};
// The viewer maps its image and index, and learner search a file or two
// more; zelk-find its two files twice over; tests a few more.
constexpr int kRegions = 16;
Region g_regions[kRegions];
std::mutex g_regions_lock;  // against two threads filling one slot

struct sigaction g_before_handler;  // SIGBUS as it was before this handler

extern "C" void OnMappedFault(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (const Region& r : g_regions) {
    if (r.used.load() && at >= r.begin && at < r.end) {
      const char* line = r.line.data();
      const std::size_t length = r.line.size();
      std::size_t done = 0;
      while (done < length) {
        const ssize_t n = ::write(r.fd, line + done, length - done);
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
    sa.sa_sigaction = OnMappedFault;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    return ::sigaction(SIGBUS, &sa, &g_before_handler) == 0;
  }();
  (void)installed;
}

}  // namespace

bool AddFaultRegion(const void* begin, std::size_t bytes, const void* owner, const std::string& line,
                    int fd, int status) {
  InstallFaultHandler();
  std::lock_guard<std::mutex> hold(g_regions_lock);
  for (Region& r : g_regions) {
    if (r.used.load()) continue;
    r.begin = reinterpret_cast<uintptr_t>(begin);
    r.end = r.begin + bytes;
    r.owner = owner;
    r.line = line;
    r.fd = fd;
    r.status = status;
    r.used.store(true);
    return true;
  }
  return false;
}

void RemoveFaultRegions(const void* owner) {
  std::lock_guard<std::mutex> hold(g_regions_lock);
  for (Region& r : g_regions)
    if (r.used.load() && r.owner == owner) r.used.store(false);
}

}  // namespace zelk
