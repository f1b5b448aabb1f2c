// The dictionary and its viewer's index as mapped files, for the viewer's
// text search over them outside the viewer (zelk-find --index-order).
//
// Both files are mapped (dict/mapped_file.h), without reading
// ahead of what the search touches: only the index pages of the binary
// search and the walk, and the dictionary pages of the lines met, are ever
// read from disk. A file that shrinks while the search runs raises SIGBUS
// on the first page past its new end; the mapping's handler writes one line
// naming the file and ends the process with the program's failure
// status, so a truncated file is never a signal death. A change that no page fault shows (a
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

enum class IndexState { kMissing, kStale, kUsable };

class FileSource {
 public:
  // Opens both files; a dictionary that cannot be opened is a QueryError.
  // What a file cut short under the mapping ends the process with is the
  // program's to set first (SetCutShortReport, dict/mapped_file.h).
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
  // Throws QueryError when either file changed since it was opened.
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
