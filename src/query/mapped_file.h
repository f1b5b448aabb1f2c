// A file mapped whole for reading, and the fault handler that turns a file
// cut short under the mapping into one line and an exit status.
//
// The file is mapped read-only, without reading ahead of what is touched. A
// file that shrinks while mapped raises SIGBUS on the first page past its
// new end; the handler installed here writes "PROGRAM: FILE: file truncated
// while reading" and ends the process with the status set by
// SetMappedFaultExit, so a truncated file is never a signal death. A change
// that no page fault shows (a shrink inside the last page, new bytes in
// place) is caught by CheckUnchanged, which compares size and change time
// with those at Open.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace zelk {

// The program named in the fault line and the exit status (default "zelk", 2).
void SetMappedFaultExit(const char* program, int status);

// An open file mapped whole for reading. While it is mapped, a fault on
// its pages ends the process as described above.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // False when the file cannot be opened, is not an ordinary file or cannot
  // be mapped; errno then says why. An empty file is open with no bytes.
  // With newline_before the byte before data() is a newline ('\n'), as the
  // byte before the file in the viewer's image.
  bool Open(const std::string& name, bool newline_before = false);
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  // The modification time at Open.
  const struct timespec& modified() const { return modified_; }
  // The file's status at Open.
  const struct stat& status() const { return status_; }
  const std::string& name() const { return name_; }
  // The file's bytes, size() of them (null when empty, unless mapped with newline_before).
  const uint8_t* data() const { return data_; }
  // Throws QueryError when the file's size or change time is not what it was at Open.
  void CheckUnchanged() const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  const uint8_t* data_ = nullptr;
  std::size_t lead_ = 0;  // bytes mapped before data_
  int region_ = -1;  // its slot in the fault handler's table
  struct timespec changed_{};
  struct timespec modified_{};
  struct stat status_{};
  std::string name_;
};

}  // namespace zelk
