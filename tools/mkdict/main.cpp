// zelk-mkdict SOURCE OUTPUT [--slots N]: writes the common EDICT entries that fit the index.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dict/common_entries.h"
#include "dict/dict_state.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zelk-mkdict SOURCE OUTPUT [--slots N]\n");
  return 2;
}

// Writes text to path through a temporary file beside it.
bool WriteFile(const std::string& path, const std::string& text) {
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  const char* p = text.data();
  std::size_t left = text.size();
  while (ok && left > 0) {
    ssize_t put = ::write(fd, p, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ok = false;
    else {
      p += put;
      left -= static_cast<std::size_t>(put);
    }
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return Usage();
  std::size_t slots = zelk::kIndexSlots;
  if (argc == 5) {
    if (std::strcmp(argv[3], "--slots") != 0) return Usage();
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(argv[4], &end, 10);
    if (errno || !end || *end || n < 1 || argv[4][0] == '-') return Usage();
    slots = static_cast<std::size_t>(n);
  }

  // Only an ordinary file is a source: a directory or a device gives no lines.
  struct stat st{};
  std::ifstream in;
  if (::stat(argv[1], &st) == 0 && S_ISREG(st.st_mode)) in.open(argv[1], std::ios::binary);
  std::ostringstream source;
  if (in) source << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "zelk-mkdict: cannot read %s\n", argv[1]);
    return 1;
  }

  zelk::DictState dict;
  zelk::ExSet(dict);
  const std::string text = source.str();
  zelk::FittedLines fit = zelk::FitCommonEntries(dict, text, slots);
  const std::size_t entries = fit.lines - (fit.first_line_kept ? 1 : 0);
  if (entries == 0) {
    std::fprintf(stderr, "zelk-mkdict: no common entry in %s; %s is not written\n", argv[1], argv[2]);
    return 1;
  }
  if (!WriteFile(argv[2], fit.text)) {
    std::fprintf(stderr, "zelk-mkdict: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  std::printf("zelk-mkdict: %zu of %zu common lines, %u index entries (of %zu slots) written to %s\n",
              entries, fit.marked, fit.entries, slots, argv[2]);
  return 0;
}
