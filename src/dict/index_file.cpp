// Reading, checking and writing the index file.
//
// Layout: a sequence of unsigned 32-bit words, each little-endian whatever
// the host. Word 0 is the stamp, the dictionary file's length + 1 + kIver;
// words 1 to N are image offsets of word starts, ascending under Kstrcmp.
// No header, count or trailer: the file is 4 * (N + 1) bytes, and 1 to 3
// trailing bytes are ignored on reading.
//
// On reading, the file is accepted when word 0 equals the stamp of the
// image just loaded and every entry is a word start inside the image (a
// word byte at 1 to dbyte - 1 whose predecessor is not one); anything else
// is stale. The sort order is not checked. The entries of a large index
// are checked in parts, side by side on several threads.
//
// Writing goes to a temporary file beside the index, synced, then renamed
// over it (over the file a symbolic link names), so an interrupted or
// failed write leaves the old file as it was.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>

#include "dict/dict_state.h"
#include "platform/exit_request.h"

namespace zelk {
namespace {

uint32_t DecodeWord(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void EncodeWord(uint32_t v, uint8_t* b) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
  b[2] = static_cast<uint8_t>(v >> 16);
  b[3] = static_cast<uint8_t>(v >> 24);
}

// Gives the table back to the system without writing it.
void ReleaseIndex(DictState& dict) {
  dict.jindex = IndexSlots();
  dict.indptr = 0;
}

bool WriteAll(int fd, const uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

[[noreturn]] void CannotOpen(const std::string& ZKXname) {
  EndProcess(0, "\nCannot open " + ZKXname + " output file\n");
}

}  // namespace

IndexRead ReadIndexFile(DictState& dict, const std::string& ZKXname) {
  ReleaseIndex(dict);
  int fd = ::open(ZKXname.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) return IndexRead::kMissing;

  const uint64_t length = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  const uint64_t words = length / kIndexWordBytes;
  // M + 100 bytes as slots; slot numbers and indptr must stay 32-bit.
  const uint64_t slots = (length + kIndexTail + kIndexWordBytes - 1) / kIndexWordBytes;
  if (slots > UINT32_MAX || !MakeZeroed(dict.jindex, slots)) {
    ::close(fd);
    EndProcess(0, "farcalloc() for index table failed.\n", Stream::kErr);
  }

  // The whole words go straight into the slots' fresh, zeroed storage; a
  // short read or an error leaves zero slots behind it.
  uint32_t* slot = dict.jindex.data();
  auto* into = reinterpret_cast<uint8_t*>(slot);
  const uint64_t bytes = words * kIndexWordBytes;
  for (uint64_t got = 0; got < bytes;) {
    const ssize_t n = ::read(fd, into + got, bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  ::close(fd);
  // Each slot holds its word's little-endian bytes: decode them in place
  // where the host orders bytes otherwise.
  if (std::endian::native != std::endian::little) {
    for (uint64_t k = 0; k < words; ++k) {
      uint8_t b[kIndexWordBytes];
      std::memcpy(b, &slot[k], kIndexWordBytes);
      slot[k] = DecodeWord(b);
    }
  }
  // A file of fewer than 4 bytes holds no stamp: word 0 stays 0 and the
  // file is stale, with no entries.
  dict.indptr = words ? static_cast<uint32_t>(words - 1) : 0;

  if (dict.jindex[0] == IndexStamp(dict) && IndexEntriesValid(dict)) return IndexRead::kLoaded;
  ReleaseIndex(dict);
  return IndexRead::kStale;
}

namespace {

// Fewer entries than this are checked faster than a thread starts.
constexpr uint32_t kEntriesPerWorker = 1 << 16;
constexpr unsigned kMaxWorkers = 8;  // more add little: the image's memory is the limit

unsigned UsableProcessors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

// Slots first to last - 1 are word starts inside 1 to end - 1. Gives up
// early once another part has failed.
bool PartValid(const uint32_t* slot, uint32_t first, uint32_t last, const uint8_t* db,
               uint32_t end, const std::atomic<bool>& failed) {
  // The entries point all over the image: ask for their bytes well ahead.
  constexpr uint32_t kAhead = 16;
  for (uint32_t k = first; k < last; ++k) {
    if (last - k > kAhead && slot[k + kAhead] < end) __builtin_prefetch(db + slot[k + kAhead]);
    const uint32_t p = slot[k];
    if (p < 1 || p >= end || !IsWordByte(db[p]) || IsWordByte(db[p - 1])) return false;
    if ((k & 0x3FFF) == 0 && failed.load(std::memory_order_relaxed)) return false;
  }
  return true;
}

}  // namespace

bool IndexEntriesValid(const DictState& dict, unsigned workers) {
  if (dict.indptr >= dict.jindex.size() || dict.dbyte >= dict.db.size()) return false;
  const uint32_t entries = dict.indptr;
  if (workers == 0) {
    workers = std::min({UsableProcessors(), kMaxWorkers, entries / kEntriesPerWorker});
  }
  workers = std::clamp(std::min(workers, entries), 1u, kMaxWorkers);

  std::atomic<bool> failed{false};
  auto check = [&](unsigned part) {
    const auto first = static_cast<uint32_t>(1 + uint64_t{entries} * part / workers);
    const auto last = static_cast<uint32_t>(1 + uint64_t{entries} * (part + 1) / workers);
    if (!PartValid(dict.jindex.data(), first, last, dict.db.data(), dict.dbyte, failed))
      failed.store(true, std::memory_order_relaxed);
  };
  std::array<std::thread, kMaxWorkers> threads;
  for (unsigned part = 1; part < workers; ++part) {
    try {
      threads[part] = std::thread(check, part);
    } catch (const std::exception&) {
      check(part);  // no thread to be had: this one does the part
    }
  }
  check(0);
  for (std::thread& thread : threads)
    if (thread.joinable()) thread.join();
  return !failed.load();
}

void WriteIndexFile(DictState& dict, const std::string& ZKXname) {
  dict.jindex[0] = IndexStamp(dict);

  // What opening the file itself for writing would refuse.
  struct stat st{};
  if (::stat(ZKXname.c_str(), &st) == 0 &&
      (S_ISDIR(st.st_mode) || ::access(ZKXname.c_str(), W_OK) != 0))
    CannotOpen(ZKXname);

  // Through a symbolic link the file it names is replaced, not the link.
  std::string target = ZKXname;
  if (::lstat(ZKXname.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(ZKXname.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }

  std::string temp = target + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) CannotOpen(ZKXname);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool written = ::fchmod(fd, 0666 & ~mask) == 0;

  // Encode through a bounded buffer, slots 0 to indptr.
  std::array<uint8_t, 1 << 16> buffer;
  const uint64_t total = static_cast<uint64_t>(dict.indptr) + 1;
  for (uint64_t k = 0; written && k < total;) {
    std::size_t used = 0;
    for (; k < total && used < buffer.size(); ++k, used += kIndexWordBytes)
      EncodeWord(dict.jindex[k], buffer.data() + used);
    written = WriteAll(fd, buffer.data(), used);
  }
  written = written && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  written = written && std::rename(temp.c_str(), target.c_str()) == 0;
  if (!written) {
    ::unlink(temp.c_str());
    EndProcess(0, "\nCannot write " + ZKXname + " output file\n");
  }
}

}  // namespace zelk
