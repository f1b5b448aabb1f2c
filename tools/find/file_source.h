// The dictionary and its index as mapped files, for the text search of
// --index-order.
//
// Both files are mapped (dict/mapped_file.h), without reading
// ahead of what the search touches: only the index pages of the binary
// search and the walk, and the dictionary pages of the lines met, are ever
// read from disk. A file that shrinks while the search runs raises SIGBUS
// on the first page past its new end; the mapping's handler writes one line
// naming the file and ends the process with status 2 (kFailedStatus), so a
// truncated file is never a signal death. A change that no page fault shows (a
// shrink inside the last page, new bytes in place) is caught by
// CheckUnchanged, which compares size and change time with those at Open.
//
// The image is the viewer's (a newline at offset 0, the file's bytes from
// offset 1, a newline after them, zeros to the file's length + kImageTail);
// the index file is read as the viewer reads it (little-endian words, word
// 0 the stamp). Only the entries the search touches are read and checked:
// one that is not a word start inside the file is not followed.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dict/dict_state.h"
#include "dict/mapped_file.h"
#include "query/query.h"

namespace zelk {

constexpr char kProgram[] = "zelk-find";
constexpr int kFailedStatus = 2;  // grep's status for an error

// A failure that ends zelk-find with status 2: one line, naming the file.
// The query library's failures are the same kind.
using FindError = QueryError;

// Makes a mapped file cut short end zelk-find with status 2 and
// "zelk-find: FILE: file truncated while reading" on standard error: set
// once at the start, for every file mapped after it.
void ReportCutShortAsFind();

enum class IndexState { kMissing, kStale, kUsable };

class FileSource {
 public:
  // Opens both files; a dictionary that cannot be opened is a FindError.
  FileSource(const std::string& Dname, const std::string& ZKXname);

  IndexState index_state() const { return state_; }
  uint32_t dbyte() const { return dbyte_; }

  // The source of the text search (see lookup/text_search.h).
  uint32_t LastEntry() const { return state_ == IndexState::kUsable ? entries_ : 0; }
  int Compare(const char* sch, uint32_t it);
  uint32_t Entry(uint32_t it) const {
    if (it == 0 || it > entries_) return 0;
    return DecodeIndexWord(index_.data() + uint64_t{it} * kIndexWordBytes);
  }
  bool Usable(uint32_t m) const {
    return m >= 1 && m < dbyte_ && IsWordByte(Byte(m)) && !IsWordByte(Byte(m - 1));
  }
  uint32_t LineStart(uint32_t m, uint64_t& steps) const;
  uint32_t LineEnd(uint32_t x) const;

  // The image byte at x: the newlines around the file, zeros after.
  uint8_t Byte(uint32_t x) const {
    if (x >= 1 && x < dbyte_) return text_[x - 1];
    return x == 0 || x == dbyte_ ? '\n' : 0;
  }
  // Image bytes first to last - 1 of one line, clipped to the file's bytes;
  // valid while the source lives.
  std::string_view Text(uint32_t first, uint32_t last) const;
  // Throws FindError when either file changed since it was opened.
  void CheckUnchanged() const;

 private:
  MappedFile dict_;
  MappedFile index_;
  const uint8_t* text_ = nullptr;  // the dictionary's bytes: image offset x at text_[x - 1]
  IndexState state_ = IndexState::kMissing;
  uint32_t dbyte_ = 0;    // the file's length + 1: the closing newline
  uint64_t image_ = 0;    // the image's size: the file's length + kImageTail
  uint32_t entries_ = 0;  // N of the index file
};

}  // namespace zelk
