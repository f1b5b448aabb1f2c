// The floor of the start-up benchmark: a process that maps the dictionary
// and its index, binary-searches the index once for KEY and prints the
// first matching line. It knows nothing of the viewer: the key comparison
// is written out here (20 bytes, A-Z and the katakana row folded, a zero
// byte ending it as equal).
//
//   startup_floor DICTIONARY INDEX KEY
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

const uint8_t* text;  // the dictionary's bytes: image offset x at text[x - 1]
uint64_t length;

unsigned Byte(uint64_t x) {
  if (x >= 1 && x <= length) return text[x - 1];
  return x == 0 || x == length + 1 ? '\n' : 0;
}

unsigned Fold(unsigned c) { return c == 0xA5 ? 0xA4 : (c >= 'A' && c <= 'Z') ? c + 0x20 : c; }

int Compare(const char* key, uint32_t at) {
  for (int i = 0; i < 20; ++i) {
    const unsigned a = static_cast<unsigned char>(key[i]), b = Byte(uint64_t{at} + i);
    if (a == 0 || b == 0) return 0;
    if (Fold(a) != Fold(b)) return static_cast<int>(Fold(a)) - static_cast<int>(Fold(b));
  }
  return 0;
}

const uint8_t* Map(const char* name, uint64_t& size) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) return nullptr;
  size = static_cast<uint64_t>(st.st_size);
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  return p == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  uint64_t index_size = 0;
  text = Map(argv[1], length);
  const uint8_t* index = Map(argv[2], index_size);
  if (!text || !index) return 2;
  auto entry = [&](uint64_t k) {
    uint32_t v;
    std::memcpy(&v, index + 4 * k, 4);
    return v;
  };
  // The first entry not before KEY.
  uint64_t lo = 1, hi = index_size / 4;
  while (lo < hi) {
    const uint64_t mid = (lo + hi) / 2;
    if (Compare(argv[3], entry(mid)) > 0) lo = mid + 1; else hi = mid;
  }
  if (lo >= index_size / 4 || Compare(argv[3], entry(lo)) != 0) return 1;
  uint64_t s = entry(lo), e = s;
  while (s > 1 && Byte(s - 1) != '\n') --s;
  while (e <= length && Byte(e) != '\n') ++e;
  return ::write(1, text + s - 1, e - s) < 0;
}
