// Data files mapped into zeroed memory, and the end of the process when a
// mapped file is cut short under it.
//
// The image and the index are mapped rather than read: only the pages a
// run touches are ever read from the file. A file that shrinks while it is
// mapped makes the pages past its new end fault (SIGBUS); the handler
// installed here writes one line naming the file and ends the process with
// a status of failure, so that a cut file is never a signal death. Faults
// elsewhere go to the handler that was there before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelk {

// Whether LoadImage and ReadIndexFile map their files. Under the
// sanitizers they read them into allocated memory, which the sanitizers see.
bool MapsDataFiles();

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

// How a fault on a cut file ends the process: with status, after the line
// before + the file's name + after. For files mapped from then on; the
// viewer's, until a front end says otherwise: status 1 and
// "\nThe NAME file was cut short while in use\n".
void SetCutShortReport(int status, const std::string& before, const std::string& after);

}  // namespace zelk
