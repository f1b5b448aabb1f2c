// The record of a full index check: its name, its text, reading and writing it.
//
// The text, one line each, every number in decimal:
//   zelk index check 1
//   dictionary DEVICE INODE SIZE MSEC MNSEC CSEC CNSEC
//   index DEVICE INODE SIZE MSEC MNSEC CSEC CNSEC
//   query DEVICE INODE SIZE MSEC MNSEC CSEC CNSEC   (only where it vouches for one)
//   checked SEC NSEC     (or "settled SEC NSEC": the builder's, see check_record.h)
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

// What a record says: the files, the query index's only when it has its line.
struct Record {
  FileIdentity dictionary, index, query;
  struct timespec checked{};
  bool settled = false;  // the builder's: its times are judged to the step, not the second
};

std::string RecordText(const Record& r) {
  char when[64];
  std::snprintf(when, sizeof when, "%s %" PRId64 " %" PRId64 "\n", r.settled ? "settled" : "checked",
                static_cast<int64_t>(r.checked.tv_sec), static_cast<int64_t>(r.checked.tv_nsec));
  std::string text = kHeader + FileLine("dictionary", r.dictionary) + FileLine("index", r.index);
  if (r.query.known) text += FileLine("query", r.query);
  text += when;
  char sum[32];
  std::snprintf(sum, sizeof sum, "sum %016" PRIx64 "\n", Fnv1a(text));
  return text + sum;
}

// Every time of the file lies in a second before the check began.
bool OlderThan(const FileIdentity& f, const struct timespec& checked) {
  return f.known && f.modified_sec < checked.tv_sec && f.changed_sec < checked.tv_sec;
}

// The coarsest step of the clock a file time could have come from: one
// whose nanoseconds end in zeros may be of a file system that keeps
// tenths, hundredths... and one of none at all may keep whole seconds, or
// two of them.
int64_t StepOf(int64_t nsec) {
  if (nsec == 0) return 2'000'000'000;
  int64_t step = 1;
  while (step < 100'000'000 && nsec % (step * 10) == 0) step *= 10;
  return step;
}

bool TimeSettled(int64_t sec, int64_t nsec, const struct timespec& checked) {
  const __int128 at = static_cast<__int128>(sec) * 1'000'000'000 + nsec;
  const __int128 now = static_cast<__int128>(checked.tv_sec) * 1'000'000'000 + checked.tv_nsec;
  return at + StepOf(nsec) <= now;
}

// Both times of the file lie a whole step of their clock before checked:
// any later change of the file gives it a change time of checked or later.
bool Settled(const FileIdentity& f, const struct timespec& checked) {
  return f.known && TimeSettled(f.modified_sec, f.modified_nsec, checked) &&
         TimeSettled(f.changed_sec, f.changed_nsec, checked);
}

// Whether the record may vouch for f, by the rule its writer kept.
bool Vouches(const Record& r, const FileIdentity& f) {
  return r.settled ? Settled(f, r.checked) : OlderThan(f, r.checked);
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

bool ParseFileLine(const char* what, const char*& at, FileIdentity& f) {
  char name[16];
  int used = 0;
  if (std::sscanf(at, "%15s %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNd64 " %" SCNd64 " %" SCNd64
                  " %" SCNd64 "\n%n", name, &f.device, &f.inode, &f.size, &f.modified_sec,
                  &f.modified_nsec, &f.changed_sec, &f.changed_nsec, &used) != 8 ||
      std::strcmp(name, what) != 0)
    return false;
  at += used;
  f.known = true;
  return true;
}

// The record in text, when it is whole: its text must be exactly what
// RecordText makes of what it says.
bool ParseRecord(const std::string& text, Record& r) {
  if (text.compare(0, sizeof kHeader - 1, kHeader) != 0) return false;
  const char* at = text.c_str() + sizeof kHeader - 1;
  if (!ParseFileLine("dictionary", at, r.dictionary) || !ParseFileLine("index", at, r.index)) return false;
  if (std::strncmp(at, "query ", 6) == 0 && !ParseFileLine("query", at, r.query)) return false;
  int64_t sec = 0, nsec = 0;
  r.settled = std::strncmp(at, "settled ", 8) == 0;
  if (std::sscanf(at + 8, "%" SCNd64 " %" SCNd64, &sec, &nsec) != 2 || nsec < 0 ||
      nsec >= 1000000000)
    return false;
  r.checked.tv_sec = static_cast<time_t>(sec);
  r.checked.tv_nsec = static_cast<long>(nsec);
  return RecordText(r) == text;
}

bool ReadRecord(const std::string& ZKXname, Record& r) {
  std::string text;
  return ReadSmallFile(CheckRecordName(ZKXname), text) && ParseRecord(text, r);
}

// Writes r as the record of ZKXname, where it may be written.
void PutRecord(const std::string& ZKXname, const Record& r) {
  const std::string name = CheckRecordName(ZKXname);
  if (ZKXname.empty() || ZKXname.back() == '/') return;
  // Only a missing name or an ordinary file is replaced, and never one of the files.
  struct stat st{};
  if (::lstat(name.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return;
    const uint64_t dev = static_cast<uint64_t>(st.st_dev), ino = static_cast<uint64_t>(st.st_ino);
    for (const FileIdentity* f : {&r.dictionary, &r.index, &r.query})
      if (f->known && dev == f->device && ino == f->inode) return;
  } else if (errno != ENOENT) {
    return;
  }
  // What an earlier write left when it was cut short; then the record.
  RemoveStaleTemporaries(name, kHeader);
  SafeWriteOptions options;
  (void)SafeWrite(name, RecordText(r), options);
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
  Record r;
  return ReadRecord(ZKXname, r) && r.dictionary == dictionary && r.index == index &&
         Vouches(r, dictionary) && Vouches(r, index);
}

bool QueryRecordVouches(const std::string& ZKXname, const FileIdentity& dictionary,
                        const FileIdentity& query) {
  if (!dictionary.known || !query.known) return false;
  Record r;
  return ReadRecord(ZKXname, r) && r.dictionary == dictionary && r.query == query &&
         Vouches(r, dictionary) && Vouches(r, query);
}

void WriteCheckRecord(const std::string& ZKXname, const FileIdentity& dictionary,
                      const FileIdentity& index, const struct timespec& checked) {
  if (!OlderThan(dictionary, checked) || !OlderThan(index, checked)) return;
  Record r, old;
  r.dictionary = dictionary;
  r.index = index;
  r.checked = checked;
  // The query index the record vouched for stays vouched for.
  if (ReadRecord(ZKXname, old) && old.dictionary == dictionary && old.query.known &&
      Vouches(old, old.query) && OlderThan(old.query, checked))
    r.query = old.query;
  PutRecord(ZKXname, r);
}

void WriteQueryCheckRecord(const std::string& ZKXname, const FileIdentity& dictionary,
                           const FileIdentity& query, const struct timespec& checked) {
  if (!OlderThan(dictionary, checked) || !OlderThan(query, checked)) return;
  Record r;
  // The viewer's index the record vouched for stays vouched for; without
  // one, the record's index line names no file (all zeros).
  if (!ReadRecord(ZKXname, r) || !(r.dictionary == dictionary) || !Vouches(r, r.index) ||
      !OlderThan(r.index, checked)) {
    r = Record();
    r.dictionary = dictionary;
  }
  r.query = query;
  r.checked = checked;
  r.settled = false;
  PutRecord(ZKXname, r);
}

bool WriteBuildRecord(const std::string& ZKXname, const FileIdentity& dictionary,
                      const FileIdentity& index, const FileIdentity& query,
                      const struct timespec& checked) {
  if (!Settled(dictionary, checked) || !Settled(index, checked) || !Settled(query, checked))
    return false;
  Record r;
  r.dictionary = dictionary;
  r.index = index;
  r.query = query;
  r.checked = checked;
  r.settled = true;
  PutRecord(ZKXname, r);
  return CheckRecordVouches(ZKXname, dictionary, index);
}

bool SettledBy(const FileIdentity& f, const struct timespec& t) { return Settled(f, t); }

bool WaitUntilSettled(const FileIdentity* const* files, std::size_t n, struct timespec& now) {
  constexpr int64_t kLongestWait = 50'000'000;  // nanoseconds
  const struct timespec began = CheckStartTime();
  for (;;) {
    now = CheckStartTime();
    bool settled = true;
    for (std::size_t i = 0; i < n; ++i) settled = settled && Settled(*files[i], now);
    if (settled) return true;
    const int64_t waited = (static_cast<int64_t>(now.tv_sec) - began.tv_sec) * 1'000'000'000 +
                           (now.tv_nsec - began.tv_nsec);
    if (waited > kLongestWait) return false;
    const struct timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

void AwaitSettled(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return;
  const FileIdentity f = IdentityOf(st);
  const FileIdentity* files[] = {&f};
  struct timespec now{};
  (void)WaitUntilSettled(files, 1, now);
}

}  // namespace zelk
