// The end of the process when a file mapped into it is cut short.
//
// A file that shrinks while it is mapped makes the pages past its new end
// fault (SIGBUS). The one handler installed here knows every mapped region
// of the process, each with its own line, the descriptor to write it to and
// the exit status: a fault inside a region writes that line and ends the
// process with that status, so that a cut file is never a signal death.
// Faults elsewhere go to the handler that was there before, else to the
// default action. The handler is installed when the first region is added.
#pragma once

#include <cstddef>
#include <string>

namespace zelk {

// Until RemoveFaultRegions(owner), a fault on the bytes [begin, begin +
// bytes) writes line to fd and ends the process with status. owner is any
// address that names the mapping the region belongs to. False when the
// handler knows as many regions as it can: a fault on this one would then
// be a signal death, so the caller should not keep the mapping.
bool AddFaultRegion(const void* begin, std::size_t bytes, const void* owner, const std::string& line,
                    int fd, int status);

// Forgets every region added with owner.
void RemoveFaultRegions(const void* owner);

}  // namespace zelk
