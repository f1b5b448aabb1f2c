// Data files mapped into memory, and the one report of a mapped file cut
// short under the process.
//
// Every mapped file of the program (the viewer's image and index, the
// query index, zelk-find's files) is mapped here rather than read: only
// the pages a run touches are ever read from the file. A file that shrinks
// while it is mapped makes the pages past its new end fault (SIGBUS); the
// process's fault handler (platform/mapped_fault.h) then writes the
// front end's one line naming the file and ends the process with its one
// status (SetCutShortReport), so that a cut file is never a signal death
// and every mapped file is reported alike. A change that no page fault
// shows (a shrink inside the last page, new bytes in place) is caught by
// MappedFile::Changed, which compares size and change time with those at
// Open.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelk {

// Whether LoadImage and ReadIndexFile map their files. Under the
// sanitizers they read them into allocated memory, which the sanitizers see.
bool MapsDataFiles();

// How a fault on a cut file ends the process: with status, after the line
// before + the file's name + after, written to fd. A front end sets it once
// at its start, before it maps anything; it holds for every file mapped
// from then on. The default is the viewer's, whose console messages are on
// standard output: status 1 and "\nThe NAME file was cut short while in
// use\n". A command-line tool names standard error.
void SetCutShortReport(int status, const std::string& before, const std::string& after,
                       int fd = 1);

// Maps the length bytes (> 0) of the ordinary file fd so that its byte 0
// lies at offset lead (below the page size) of a block of lead + length +
// tail bytes, private and writable, all of whose other bytes are zero.
// Returns the block, with region and bytes the mapping that
// ReleaseMapping gives back; null when it cannot be mapped. name is the
// file's name for the fault's line.
uint8_t* MapIntoZeroed(int fd, uint64_t length, std::size_t lead, std::size_t tail,
                       const std::string& name, void*& region, std::size_t& bytes);

// Asks the system to put the pages of bytes at block into the process's
// page tables now, read or written as for_writing says, rather than one
// fault at a time from threads that would contend for them. Only advice.
void PopulatePages(const void* block, std::size_t bytes, bool for_writing);

// An open file mapped whole for reading (mapped even under the sanitizers).
// While it is mapped, a fault on its pages ends the process as above.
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
  // Empty while the file's size and change time are what they were at
  // Open; else one line naming the file ("NAME: file changed while
  // reading"), or why it cannot be looked at.
  std::string Changed() const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  const uint8_t* data_ = nullptr;
  void* region_ = nullptr;  // the mapping, for ReleaseMapping
  std::size_t region_bytes_ = 0;
  struct timespec changed_{};
  struct timespec modified_{};
  struct stat status_{};
  std::string name_;
};

}  // namespace zelk
