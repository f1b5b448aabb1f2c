// zelk-mkdict SOURCE OUTPUT [--slots N]: writes the common EDICT entries that fit the index.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dict/common_entries.h"
#include "dict/dict_state.h"
#include "dict/safe_write.h"
#include "platform/ordinary_file.h"

namespace {

// A usage error gives status 2; the failures after the arguments are read give 1.
int Usage() {
  std::fprintf(stderr, "usage: zelk-mkdict SOURCE OUTPUT [--slots N]\n");
  return 2;
}

// The whole of an ordinary file; false, with errno, for anything else.
bool ReadSource(const char* path, std::string& text) {
  struct stat st{};
  const int fd = zelk::OpenOrdinaryFile(path, st);
  if (fd < 0) return false;
  text.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, and main builds its message from the error of the read.
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return Usage();
  std::size_t slots = zelk::kIndexSlots;
  if (argc == 5) {
    if (std::strcmp(argv[3], "--slots") != 0) return Usage();
    char* end = nullptr;
    // strtoull tells an overflow only through errno, which must therefore be 0 beforehand.
    errno = 0;
    unsigned long long n = std::strtoull(argv[4], &end, 10);
    // *end catches trailing text, as in "12x", and n < 1 catches an empty argument. The minus sign
    // needs its own test, as strtoull accepts "-1" and wraps it to a huge value.
    if (errno || !end || *end || n < 1 || argv[4][0] == '-') return Usage();
    slots = static_cast<std::size_t>(n);
  }

  // The output must not replace the source, by any name.
  if (zelk::SameFile(argv[1], argv[2])) {
    std::fprintf(stderr, "zelk-mkdict: %s is the source %s itself; nothing is written\n", argv[2], argv[1]);
    return 1;
  }
  // Only an ordinary file is a source: a directory, a FIFO or a device gives no lines.
  std::string text;
  if (!ReadSource(argv[1], text)) {
    std::fprintf(stderr, "zelk-mkdict: cannot read %s: %s\n", argv[1], zelk::OpenFailureText(errno).c_str());
    return 1;
  }

  zelk::DictState dict;
  zelk::ExSet(dict);
  zelk::FittedLines fit = zelk::FitCommonEntries(dict, text, slots);
  // A kept first line is counted in fit.lines but is no entry: 501 lines with it are 500 entries.
  // A result of that line alone thus counts as empty, and the output is left alone.
  const std::size_t entries = fit.lines - (fit.first_line_kept ? 1 : 0);
  if (entries == 0) {
    std::fprintf(stderr, "zelk-mkdict: no common entry in %s; %s is not written\n", argv[1], argv[2]);
    return 1;
  }
  zelk::SafeWriteOptions options;
  // SafeWrite is told of the source as well, since the check above ran before the reading and
  // fitting, and the names may have changed their meaning since.
  options.never_over = argv[1];
  const zelk::SafeWriteResult written = zelk::SafeWrite(argv[2], fit.text, options);
  if (written.status == zelk::SafeWriteStatus::kSameFile) {
    std::fprintf(stderr, "zelk-mkdict: %s is the source %s itself; nothing is written\n", argv[2], argv[1]);
    return 1;
  }
  if (!written.written()) {
    std::fprintf(stderr, "zelk-mkdict: cannot write %s: %s\n", argv[2],
                 zelk::OpenFailureText(written.error).c_str());
    return 1;
  }
  std::printf("zelk-mkdict: %zu of %zu common lines, %u index entries (of %zu slots) written to %s\n",
              entries, fit.marked, fit.entries, slots, argv[2]);
  // printf may only fill a buffer, so a failure can first show at the flush. The dictionary is
  // already written by then, yet the status is 1.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "zelk-mkdict: cannot write to standard output: %s\n", std::strerror(errno ? errno : EIO));
    return 1;
  }
  return 0;
}
