// The record that vouches for an index: it was checked in full against its
// dictionary, or zelk-mkindex wrote it from that dictionary.
//
// Checking every entry of a large index against its dictionary costs more
// than the rest of a start. A small file beside the viewer's index records
// the files it vouches for: the dictionary's, the viewer's index's and the
// query index's device, inode, size, and modification and change times to
// the nanosecond, and a time ("checked") by which each of them had settled.
// A start that finds the files exactly so takes them without the check.
//
// Change times cannot be set by a user: any write, or a modification time
// put back, gives the file the clock's current time as its change time.
// So a record vouches only for files whose times lie at least one step of
// the file system's clock before checked (StepOf: a nanosecond where the
// times have them, up to two seconds where they are whole seconds), and
// checked is taken before what vouches for them (the full check, or the
// builder's reading back what it wrote) begins: a change after that moment
// gives a change time of checked or later, which the record does not name;
// a change before it is seen by the check itself.
//
// The viewer's and zelk-find's full checks record their pass only for files
// whose times lie in a second before the check began, and such a record
// is judged by the same rule, keeping what it said of the other index when
// that still holds. zelk-mkindex waits, at most a few milliseconds, until
// the clock has passed the times of what it read and wrote, then reads its
// outputs back before recording them (WriteBuildRecord); its record says
// so ("settled"), and is judged to the step. A record that is absent, damaged, not an
// ordinary file or about other files only means a full check.
//
// The record of "words.zkx" is ".words.zkx.checked" in the same folder,
// written by SafeWrite (safe_write.h), and only where that name is free or
// an ordinary file (not a link) that is none of the files it names.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstddef>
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

// Whether the record of ZKXname vouches for exactly these two files.
bool CheckRecordVouches(const std::string& ZKXname, const FileIdentity& dictionary,
                        const FileIdentity& index);

// Records that a full check that began at checked passed on these files.
// Best effort and silent: nothing is written when the record could not
// vouch for them, or where it may not be written.
void WriteCheckRecord(const std::string& ZKXname, const FileIdentity& dictionary,
                      const FileIdentity& index, const struct timespec& checked);

// Whether the record of ZKXname vouches for the query index query of dictionary.
bool QueryRecordVouches(const std::string& ZKXname, const FileIdentity& dictionary,
                        const FileIdentity& query);

// Records that a full check of the query index that began at checked
// passed on these files, keeping what the record says of the viewer's
// index of the same dictionary while it still vouches for it. Best effort
// and silent.
void WriteQueryCheckRecord(const std::string& ZKXname, const FileIdentity& dictionary,
                           const FileIdentity& index, const struct timespec& checked);

// The builder's record of the three files it read and wrote, whose times
// all settled by checked, a time taken before it read its outputs back and
// found them as written. True when the record was written and vouches.
bool WriteBuildRecord(const std::string& ZKXname, const FileIdentity& dictionary,
                      const FileIdentity& index, const FileIdentity& query,
                      const struct timespec& checked);

// Whether both times of f lie a whole step of their clock before t, so
// that any change of the file after t gives it another change time.
bool SettledBy(const FileIdentity& f, const struct timespec& t);

// Waits, a few milliseconds at most, until the clock has passed a whole
// step beyond every time of the n files; now is then the time that
// settled them. False when that would take longer.
bool WaitUntilSettled(const FileIdentity* const* files, std::size_t n, struct timespec& now);

// Waits, as WaitUntilSettled, for the file at path (when there is one) to
// have settled, so that a change after it is read shows in its change time.
void AwaitSettled(const std::string& path);

}  // namespace zelk
