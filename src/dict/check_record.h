// The record of a full check of an index that passed.
//
// Checking every entry of a large index against its dictionary costs more
// than the rest of a start. When a full check passes, a small file beside
// the index records what it checked: the dictionary's and the index's
// device, inode, size, and modification and change times to the
// nanosecond, and the time the check began. A later start, or zelk-find,
// that finds both files exactly so takes the index without checking it
// again. A file changed in the same second as the check began, or later,
// could change again without its times showing it: such a record vouches
// for nothing, and is not written. A record that is absent, damaged, not
// an ordinary file or about other files only means a full check.
//
// The record of "words.zkx" is ".words.zkx.checked" in the same folder,
// written by SafeWrite (safe_write.h), and only where that name is free or
// an ordinary file (not a link) that is neither the dictionary nor the index.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <string>

namespace zelk {

// What the record keeps of a file to know it again.
struct FileIdentity {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified_sec = 0, modified_nsec = 0, changed_sec = 0, changed_nsec = 0;
  bool known = false;  // taken from an open file

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity IdentityOf(const struct stat& st);

// The time a check begins, on the clock the file times come from; taken
// before the files it checks are opened.
struct timespec CheckStartTime();

// The path of the record of the index ZKXname.
std::string CheckRecordName(const std::string& ZKXname);

// Whether the record of ZKXname says that a full check that began at a
// second later than every time of both files passed on exactly these two.
bool CheckRecordVouches(const std::string& ZKXname, const FileIdentity& dictionary,
                        const FileIdentity& index);

// Records that a full check that began at checked passed on these files.
// Best effort and silent: nothing is written when the record could not
// vouch for them, or where it may not be written.
void WriteCheckRecord(const std::string& ZKXname, const FileIdentity& dictionary,
                      const FileIdentity& index, const struct timespec& checked);

}  // namespace zelk
