// Zeroed blocks from the system: anonymous mappings for large ones, calloc for the rest.
//
// A fresh anonymous mapping is zero without anyone writing it, and the
// kernel fills its pages only as they are first touched; in 2 MB pages a
// 19 MB image takes ten page faults instead of nearly five thousand. Under
// AddressSanitizer every block comes from calloc, so that reads past a
// block stay within the sanitizer's sight.
#include "dict/zeroed_vector.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "dict/sanitizer.h"

namespace zelk {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMappedFrom = kHugePage;  // blocks of this size and larger are mapped

bool Mapped(std::size_t bytes) { return !kSanitized && bytes >= kMappedFrom; }

// Whole huge pages; 0 when the rounding would overflow.
std::size_t MappedLength(std::size_t bytes) {
  if (bytes > SIZE_MAX - (kHugePage - 1)) return 0;
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

void* AllocateZeroed(std::size_t bytes) {
  if (!Mapped(bytes)) {
    void* block = std::calloc(bytes, 1);
    if (!block) throw std::bad_alloc();
    return block;
  }
  const std::size_t length = MappedLength(bytes);
  if (length == 0 || length > SIZE_MAX - kHugePage) throw std::bad_alloc();
  // Map a huge page more than needed, then give back the parts before the
  // first aligned address and after the block.
  void* area = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  const std::size_t head = aligned - start;
  const std::size_t tail = kHugePage - head;
  if (head) ::munmap(area, head);
  if (tail) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Only advice: without transparent huge pages the block is in small pages.
  (void)::madvise(block, length, MADV_HUGEPAGE);
#endif
  return block;
}

void ReleaseZeroed(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (!Mapped(bytes)) {
    std::free(block);
    return;
  }
  ::munmap(block, MappedLength(bytes));
}

}  // namespace zelk
