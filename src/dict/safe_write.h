// Writing a file whole or not at all: the index files and the tools' outputs.
//
// The bytes go to a temporary file in the target's folder, are synced, and
// the temporary is renamed over the target, so an interrupted or failed
// write leaves the old file as it was.
//
// - The target is path, or, through symbolic links followed as the kernel
//   follows them in sticky folders (see platform/ordinary_file.h), the
//   ordinary file they name; the link stays a link. Anything but an
//   ordinary file or a name not yet taken (a folder, a FIFO, a device, a
//   dangling link, a link planted by another user) is refused, and so is
//   the one file the caller names as never to be replaced.
// - A replaced file keeps its mode (and, where the process may, its owner);
//   a new one gets 0666 less the umask.
// - The temporary is created already locked (flock): where the file system
//   can, as a file with no name (O_TMPFILE) that gets its name only once it
//   is whole, just before the rename; elsewhere under a name, locked right
//   after it is made. Its name is "." + the target's name + ".zelk-tmp." +
//   six letters or digits, the target's name cut so that the whole stays
//   within the folder's longest name. No user file is named like that.
// - SIGTERM, SIGINT and SIGHUP while a named temporary exists remove it
//   before taking their course. The file-size limit (SIGXFSZ) does not end
//   the process: the write fails as on a full disk.
// - A temporary left by a crash is removed by a later RemoveStaleTemporaries
//   only when it has exactly that form, is an ordinary file of this user
//   with no other name, is not locked, was last written a minute ago
//   or more, and begins with the header of what the caller writes there
//   (an index's first words, a record's first line): a user's file of any
//   name is never removed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zelk {

enum class SafeWriteStatus {
  kWritten,      // the target holds the bytes
  kCannotOpen,   // refused, or the temporary could not be made; nothing touched
  kSameFile,     // the target is the file never to be replaced; nothing touched
  kCannotWrite,  // writing, syncing or renaming failed (a full disk, the size limit); the target as it was
};

struct SafeWriteResult {
  SafeWriteStatus status = SafeWriteStatus::kWritten;
  int error = 0;  // errno of the failure
  bool written() const { return status == SafeWriteStatus::kWritten; }
};

// Puts n bytes into the temporary; false once a write has failed.
using SafeWritePut = std::function<bool(const void* bytes, std::size_t n)>;
// Produces the content through put; returns false to give the write up.
using SafeWriteFill = std::function<bool(const SafeWritePut& put)>;

struct SafeWriteOptions {
  std::string never_over;  // a file the target must not be (the dictionary of an index); empty: none
  // For tests: false makes the temporary under its name from the start, as
  // on a file system without unnamed files.
  bool unnamed_first = true;
  // For tests: called as soon as the temporary has its name, with that name
  // (a named one before it is even locked; an unnamed one just before the rename).
  std::function<void(const std::string& temporary)> named;
};

// Writes what fill produces to path as described above. fill may be called
// a second time, from the start, when an unnamed temporary cannot be given
// a name and a named one is made instead.
SafeWriteResult SafeWrite(const std::string& path, const SafeWriteFill& fill,
                          const SafeWriteOptions& options = {});

// A write in two steps, so that several files are written before any is
// renamed into place: Prepare writes, syncs and names the temporary (as
// SafeWrite does up to the rename), Commit renames it over the target.
// Destroyed or abandoned uncommitted, the temporary is removed and the
// target is as it was. At most two may be pending at a time.
class PreparedWrite {
 public:
  PreparedWrite();
  ~PreparedWrite();
  PreparedWrite(const PreparedWrite&) = delete;
  PreparedWrite& operator=(const PreparedWrite&) = delete;

  SafeWriteResult Prepare(const std::string& path, const SafeWriteFill& fill,
                          const SafeWriteOptions& options = {});
  SafeWriteResult Commit();
  void Abandon();
  bool pending() const { return pending_ != nullptr; }

  struct Pending;

 private:
  std::unique_ptr<Pending> pending_;
};

// Writes bytes to path the same way.
SafeWriteResult SafeWrite(const std::string& path, std::string_view bytes,
                          const SafeWriteOptions& options = {});

// Removes the temporaries of path's target that an earlier run left behind,
// by the rules above, those that begin with header only (none when it is
// empty); never path, its target or never_over itself.
void RemoveStaleTemporaries(const std::string& path, std::string_view header,
                            const std::string& never_over = {});

// Seconds a leftover temporary must have been left alone before it is removed.
constexpr int kStaleTemporarySeconds = 60;

// The name a temporary of target_name (a name in folder, without slashes)
// begins with, up to its six last characters.
std::string TemporaryPrefix(const std::string& folder, const std::string& target_name);

// True when both names are one file (through links too), or the same name.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace zelk
