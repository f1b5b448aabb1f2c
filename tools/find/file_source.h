// The dictionary and its index as files read on demand, for the text search.
//
// Nothing is mapped: every byte comes through pread into small caches of
// blocks, so a file that shrinks while the search runs is a short read,
// reported as FindError, never a fault. The image is the viewer's (a
// newline at offset 0, the file's bytes from offset 1, a newline after
// them, zeros to the file's length + kImageTail); the index file is read
// as the viewer reads it (little-endian words, word 0 the stamp). Only the
// entries the search touches are read and checked: one that is not a word
// start inside the file is not followed.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelk {

// A failure that ends zelk-find with status 2: one line, naming the file.
struct FindError {
  std::string message;
};

enum class IndexState { kMissing, kStale, kUsable };

// An open file read through pread in blocks of kBlock bytes, a few kept.
class BlockFile {
 public:
  static constexpr uint32_t kBlock = 4096;
  static constexpr uint32_t kSlots = 256;  // blocks kept, chosen by block number

  BlockFile() = default;
  ~BlockFile();
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // False when the file cannot be opened or is not an ordinary file; errno then says why.
  bool Open(const std::string& name);
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  const std::string& name() const { return name_; }

  // The byte at pos < size(); throws FindError when the file is shorter now.
  uint8_t Byte(uint64_t pos) {
    const uint64_t block = pos / kBlock;
    Slot& slot = SlotOf(block);
    if (slot.block != block) Load(slot, block);
    return slot.bytes[pos % kBlock];
  }
  // Bytes first to last - 1 (all below size()) appended to out.
  void Append(uint64_t first, uint64_t last, std::string& out);
  // Throws FindError when the file's size or change time is not what it was at Open.
  void CheckUnchanged() const;

 private:
  struct Slot {
    uint64_t block = UINT64_MAX;
    std::array<uint8_t, kBlock> bytes;  // filled by Load before any read
  };
  // Slots are made when first needed: a search touches few of them.
  Slot& SlotOf(uint64_t block) {
    std::unique_ptr<Slot>& slot = slots_[block % kSlots];
    if (!slot) slot.reset(new Slot);
    return *slot;
  }
  void Load(Slot& slot, uint64_t block);

  int fd_ = -1;
  uint64_t size_ = 0;
  struct timespec changed_{};
  std::string name_;
  std::vector<std::unique_ptr<Slot>> slots_;
};

class FileSource {
 public:
  // Opens both files; a dictionary that cannot be opened is a FindError.
  FileSource(const std::string& Dname, const std::string& ZKXname);

  IndexState index_state() const { return state_; }
  uint32_t dbyte() const { return dbyte_; }

  // The source of the text search (see lookup/text_search.h).
  uint32_t LastEntry() const { return state_ == IndexState::kUsable ? entries_ : 0; }
  int Compare(const char* sch, uint32_t it);
  uint32_t Entry(uint32_t it);
  bool Usable(uint32_t m);
  uint32_t LineStart(uint32_t m, uint64_t& steps);
  uint32_t LineEnd(uint32_t x);

  // The image byte at x: the newlines around the file, zeros after.
  uint8_t Byte(uint32_t x) {
    if (x >= 1 && x < dbyte_) return dict_.Byte(x - 1);
    return x == 0 || x == dbyte_ ? '\n' : 0;
  }
  // Image bytes first to last - 1 of one line (inside the file) as text.
  std::string Text(uint32_t first, uint32_t last);
  // Throws FindError when either file changed since it was opened.
  void CheckUnchanged() const;

 private:
  BlockFile dict_;
  BlockFile index_;
  IndexState state_ = IndexState::kMissing;
  uint32_t dbyte_ = 0;    // the file's length + 1: the closing newline
  uint64_t image_ = 0;    // the image's size: the file's length + kImageTail
  uint32_t entries_ = 0;  // N of the index file
};

}  // namespace zelk
