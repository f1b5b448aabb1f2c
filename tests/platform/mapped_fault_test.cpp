// The one SIGBUS handler of mapped files: each region's own line, stream and
// status; faults outside every region to the handler before or a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/mapped_fault.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;

constexpr std::size_t kPages = 4;

// A file of kPages pages, mapped whole; the mapping outlives the file's cut.
struct Mapped {
  std::string path;
  std::size_t bytes = 0;
  const volatile char* data = nullptr;

  Mapped(const TempDir& dir, const std::string& name) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    bytes = kPages * page;
    path = dir.Write(name, std::string(bytes, 'x'));
    const int fd = ::open(path.c_str(), O_RDONLY);
    void* p = fd < 0 ? MAP_FAILED : ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (fd >= 0) ::close(fd);
    if (p != MAP_FAILED) data = static_cast<const volatile char*>(p);
  }
  // Cuts the file to one page and reads its last page.
  char CutAndTouch() const {
    if (::truncate(path.c_str(), static_cast<off_t>(bytes / kPages)) != 0) ::_exit(90);
    return data[bytes - 1];
  }
};

struct Outcome {
  bool exited = false;
  int status = -1;  // the exit status, or the signal
  std::string out, err;
};

// Runs body in a child with its standard output and error in files.
Outcome InChild(const TempDir& dir, const std::function<void()>& body) {
  const std::string out = dir.File("out"), err = dir.File("err");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || ::dup2(o, STDOUT_FILENO) < 0 || ::dup2(e, STDERR_FILENO) < 0) ::_exit(91);
    body();
    ::_exit(92);  // no fault
  }
  Outcome got;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return got;
  got.exited = WIFEXITED(status);
  got.status = got.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  got.out = TempDir::Read(out);
  got.err = TempDir::Read(err);
  return got;
}

void OnEarlierHandler(int, siginfo_t*, void*) { ::_exit(7); }

// Several regions at once, as the viewer's image and the query engine's
// files are: a fault ends the run as its own region says, whichever added
// it and in whatever order, and never as a region whose mapping is gone.
TEST(MappedFault, EachRegionEndsTheRunWithItsOwnLineAndStatus) {
  TempDir dir;
  struct Case {
    const char* what;
    int faulting;        // which of the three mappings is cut: 0, 1, 2
    bool earlier;        // a SIGINFO handler for SIGBUS was there before, else SIG_DFL
    bool removed;        // the faulting mapping's regions were removed
    bool exited;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"the first region", 0, false, false, true, 1, "\nThe a file was cut short\n", ""},
      {"the second region", 1, false, false, true, 2, "", "prog: b: truncated\n"},
      {"a third region of the second's owner", 2, false, false, true, 3, "", "c cut\n"},
      {"a removed region, nothing before", 1, false, true, false, SIGBUS, "", ""},
      {"a removed owner's other region", 2, false, true, false, SIGBUS, "", ""},
      {"a removed region, a handler before", 1, true, true, true, 7, "", ""},
      {"a region of ours, a handler before", 0, true, false, true, 1, "\nThe a file was cut short\n", ""},
  };
  for (const Case& c : cases) {
    const Mapped a(dir, "a"), b(dir, "b"), d(dir, "c");
    ASSERT_TRUE(a.data && b.data && d.data) << c.what;
    const Mapped* files[] = {&a, &b, &d};
    const Outcome got = InChild(dir, [&] {
      // The handler before: the test's own, or the default action (not
      // a sanitizer's, which would report the fault its own way).
      struct sigaction sa{};
      if (c.earlier) {
        sa.sa_sigaction = OnEarlierHandler;
        sa.sa_flags = SA_SIGINFO;
      } else {
        sa.sa_handler = SIG_DFL;
      }
      sigemptyset(&sa.sa_mask);
      if (::sigaction(SIGBUS, &sa, nullptr) != 0) ::_exit(93);
      int owner_a = 0, owner_b = 0;
      if (!AddFaultRegion(const_cast<const char*>(a.data), a.bytes, &owner_a,
                          "\nThe a file was cut short\n", STDOUT_FILENO, 1) ||
          !AddFaultRegion(const_cast<const char*>(b.data), b.bytes, &owner_b, "prog: b: truncated\n",
                          STDERR_FILENO, 2) ||
          !AddFaultRegion(const_cast<const char*>(d.data), d.bytes, &owner_b, "c cut\n", STDERR_FILENO,
                          3))
        ::_exit(94);
      if (c.removed) RemoveFaultRegions(c.faulting == 0 ? &owner_a : &owner_b);
      (void)files[c.faulting]->CutAndTouch();
    });
    EXPECT_EQ(got.exited, c.exited) << c.what << ": status " << got.status;
    EXPECT_EQ(got.status, c.status) << c.what;
    EXPECT_EQ(got.out, c.out) << c.what;
    EXPECT_EQ(got.err, c.err) << c.what;
  }
}

// A full table refuses a region rather than let it fault unnamed, and a
// removed region's slot serves again.
TEST(MappedFault, AFullTableRefusesARegionUntilOneIsRemoved) {
  TempDir dir;
  const Mapped a(dir, "a");
  ASSERT_TRUE(a.data);
  const Outcome got = InChild(dir, [&] {
    const char* begin = const_cast<const char*>(a.data);
    int owners[64];
    int added = 0;
    while (added < 64 && AddFaultRegion(begin, a.bytes, &owners[added], "a\n", STDOUT_FILENO, 4)) ++added;
    if (added == 0 || added == 64) ::_exit(95);
    RemoveFaultRegions(&owners[0]);
    if (!AddFaultRegion(begin, a.bytes, &owners[0], "again\n", STDOUT_FILENO, 5)) ::_exit(96);
    int extra = 0;
    if (AddFaultRegion(begin, a.bytes, &extra, "a\n", STDOUT_FILENO, 4)) ::_exit(97);
    // Only the region added again is left to name the fault.
    for (int i = 1; i < added; ++i) RemoveFaultRegions(&owners[i]);
    (void)a.CutAndTouch();
  });
  EXPECT_TRUE(got.exited) << got.status;
  EXPECT_EQ(got.status, 5);
  EXPECT_EQ(got.out, "again\n");
}

}  // namespace
}  // namespace zelk
