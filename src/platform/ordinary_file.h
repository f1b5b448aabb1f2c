// Opening the program's files: for reading only an ordinary file, for
// writing only an ordinary file or a new one, and through symbolic links
// only as far as a link may be trusted.
//
// The opens do not wait (O_NONBLOCK), so a FIFO named as a data file or as
// an output cannot hold the start, and anything but an ordinary file (or a
// link to one) is refused: a directory, a FIFO or a device has no length
// to read and is no place for an output.
//
// Links are followed as the kernel follows them when it protects links in
// sticky folders (fs.protected_symlinks), whether or not this system turns
// that on: a link that sits in a sticky, world-writable folder (/tmp) is
// followed only when its owner is this process's user or the folder's
// owner. A link planted there by another user is refused, so that nobody
// can make the program read or replace a file of the user's choosing.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace zelk {

// Follows the symbolic links that path ends in (a chain of them too) under
// the rule above and sets target to the name of what they lead to: path
// itself when it is not a link, or the name a dangling link leads to. False,
// with errno EACCES, when a link may not be followed; with ELOOP after 40
// links; or with the error of reading a link.
bool FollowTrustedLinks(const std::string& path, std::string& target);

// A read-only descriptor of path, with st filled in; -1 when it cannot be
// opened, is not an ordinary file or is reached through a link that may
// not be followed (errno then EISDIR for a directory, EINVAL for another
// kind, EACCES for the link, or the open's own error).
int OpenOrdinaryFile(const std::string& path, struct stat& st);

// The same file as a stream in mode ("r" or "rb"); nullptr when refused.
std::FILE* OpenOrdinaryStream(const std::string& path, const char* mode);

// A descriptor for writing path from its start: an ordinary file, emptied,
// or a new one (0666 less the umask), reached through trusted links only.
// -1 otherwise, with errno as for OpenOrdinaryFile (EINVAL for a FIFO,
// with or without a reader), and nothing changed.
int OpenOutputFile(const std::string& path);

// The same as a stream for writing ("w" or "wb"); nullptr when refused.
std::FILE* OpenOutputStream(const std::string& path, const char* mode);

// The reason for a refusal with errno error, as a message says it:
// "not an ordinary file" for EINVAL, else the system's text (a link that
// may not be followed is EACCES, "Permission denied", as from the kernel).
std::string OpenFailureText(int error);

}  // namespace zelk
