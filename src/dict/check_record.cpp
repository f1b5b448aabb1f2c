// The record of a full index check: its name, its text, reading and writing it.
//
// The text, one line each, every number in decimal:
//   zelk index check 1
//   dictionary DEVICE INODE SIZE MSEC MNSEC CSEC CNSEC
//   index DEVICE INODE SIZE MSEC MNSEC CSEC CNSEC
//   checked SEC NSEC
//   sum HEX
// where sum is the 64-bit FNV-1a hash of the lines before it. Anything
// else, or more than kMaxRecord bytes, is no record.
#include "dict/check_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dict/safe_write.h"
#include "platform/ordinary_file.h"

namespace zelk {
namespace {

constexpr char kHeader[] = "zelk index check 1\n";
constexpr std::size_t kMaxRecord = 512;

uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001B3ULL;
  }
  return h;
}

std::string FileLine(const char* what, const FileIdentity& f) {
  char line[256];
  std::snprintf(line, sizeof line, "%s %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64
                " %" PRId64 " %" PRId64 "\n", what, f.device, f.inode, f.size, f.modified_sec,
                f.modified_nsec, f.changed_sec, f.changed_nsec);
  return line;
}

std::string RecordText(const FileIdentity& dictionary, const FileIdentity& index,
                       const struct timespec& checked) {
  char when[64];
  std::snprintf(when, sizeof when, "checked %" PRId64 " %" PRId64 "\n",
                static_cast<int64_t>(checked.tv_sec), static_cast<int64_t>(checked.tv_nsec));
  std::string text = kHeader + FileLine("dictionary", dictionary) + FileLine("index", index) + when;
  char sum[32];
  std::snprintf(sum, sizeof sum, "sum %016" PRIx64 "\n", Fnv1a(text));
  return text + sum;
}

// Every time of the file lies in a second before the check began.
bool OlderThan(const FileIdentity& f, const struct timespec& checked) {
  return f.known && f.modified_sec < checked.tv_sec && f.changed_sec < checked.tv_sec;
}

bool ReadSmallFile(const std::string& path, std::string& text) {
  struct stat st{};
  const int fd = OpenOrdinaryFile(path, st);
  if (fd < 0) return false;
  char buffer[kMaxRecord + 1];
  std::size_t got = 0;
  while (got < sizeof buffer) {
    const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > kMaxRecord) return false;
  text.assign(buffer, got);
  return true;
}

// The checked time of a record text that is whole and about these files.
bool ParseRecord(const std::string& text, const FileIdentity& dictionary, const FileIdentity& index,
                 struct timespec& checked) {
  const std::size_t sum_at = text.rfind("sum ");
  if (sum_at == std::string::npos || text.back() != '\n') return false;
  const std::string body = text.substr(0, sum_at);
  char sum[32];
  std::snprintf(sum, sizeof sum, "sum %016" PRIx64 "\n", Fnv1a(body));
  if (text.compare(sum_at, std::string::npos, sum) != 0) return false;
  // The body must be exactly what these files and some time would give.
  const std::string files = kHeader + FileLine("dictionary", dictionary) + FileLine("index", index);
  if (body.compare(0, files.size(), files) != 0) return false;
  int64_t sec = 0, nsec = 0;
  int used = 0;
  const std::string when = body.substr(files.size());
  if (std::sscanf(when.c_str(), "checked %" SCNd64 " %" SCNd64 "\n%n", &sec, &nsec, &used) != 2 ||
      static_cast<std::size_t>(used) != when.size() || nsec < 0 || nsec >= 1000000000)
    return false;
  checked.tv_sec = static_cast<time_t>(sec);
  checked.tv_nsec = static_cast<long>(nsec);
  return RecordText(dictionary, index, checked) == text;
}

}  // namespace

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity f;
  f.device = static_cast<uint64_t>(st.st_dev);
  f.inode = static_cast<uint64_t>(st.st_ino);
  f.size = static_cast<uint64_t>(st.st_size);
  f.modified_sec = st.st_mtim.tv_sec;
  f.modified_nsec = st.st_mtim.tv_nsec;
  f.changed_sec = st.st_ctim.tv_sec;
  f.changed_nsec = st.st_ctim.tv_nsec;
  f.known = true;
  return f;
}

struct timespec CheckStartTime() {
  // The coarse clock is the one file times are taken from; it may lag
  // the precise one, never lead it.
  struct timespec now{};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

std::string CheckRecordName(const std::string& ZKXname) {
  const std::size_t slash = ZKXname.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return ZKXname.substr(0, base) + "." + ZKXname.substr(base) + ".checked";
}

bool CheckRecordVouches(const std::string& ZKXname, const FileIdentity& dictionary,
                        const FileIdentity& index) {
  if (!dictionary.known || !index.known) return false;
  std::string text;
  struct timespec checked{};
  return ReadSmallFile(CheckRecordName(ZKXname), text) &&
         ParseRecord(text, dictionary, index, checked) && OlderThan(dictionary, checked) &&
         OlderThan(index, checked);
}

void WriteCheckRecord(const std::string& ZKXname, const FileIdentity& dictionary,
                      const FileIdentity& index, const struct timespec& checked) {
  if (!OlderThan(dictionary, checked) || !OlderThan(index, checked)) return;
  const std::string name = CheckRecordName(ZKXname);
  if (ZKXname.empty() || ZKXname.back() == '/') return;
  // Only a missing name or an ordinary file is replaced, and never one of the two files.
  struct stat st{};
  if (::lstat(name.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return;
    const uint64_t dev = static_cast<uint64_t>(st.st_dev), ino = static_cast<uint64_t>(st.st_ino);
    if ((dev == dictionary.device && ino == dictionary.inode) ||
        (dev == index.device && ino == index.inode))
      return;
  } else if (errno != ENOENT) {
    return;
  }
  // What an earlier write left when it was cut short; then the record.
  RemoveStaleTemporaries(name);
  SafeWriteOptions options;
  (void)SafeWrite(name, RecordText(dictionary, index, checked), options);
}

}  // namespace zelk
