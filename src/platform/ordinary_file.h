// Opening a file for reading only when it is an ordinary file.
//
// The open does not wait (O_NONBLOCK), so a FIFO named as a data file
// cannot hold the start, and anything but an ordinary file (or a link to
// one) is refused: a directory, a FIFO or a device has no length to read.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace zelk {

// A read-only descriptor of path, with st filled in; -1 when it cannot be
// opened or is not an ordinary file (errno then EISDIR for a directory,
// EINVAL for another kind, or the open's own error).
int OpenOrdinaryFile(const std::string& path, struct stat& st);

// The same file as a stream in mode ("r" or "rb"); nullptr when refused.
std::FILE* OpenOrdinaryStream(const std::string& path, const char* mode);

}  // namespace zelk
