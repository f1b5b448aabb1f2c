// One key byte from the console: raw from a terminal, as it comes from a pipe or file.
#pragma once

namespace zelk {

// Reads one byte from fd and returns it (0 to 255), or kNoKey at the end of
// input or on a read error. Never reads more than that byte, so whatever
// follows stays for the next reader.
//
// When fd is a terminal the byte is read without echo, without waiting for
// a line and without the terminal's own keys: Ctrl-C comes back as 3 and
// sends no signal, Enter as 13, Ctrl-S, Ctrl-Q, Ctrl-V and Ctrl-Z as their
// codes. The terminal's settings are back before the call returns, and also
// when a signal that ends the process arrives during the wait (the signal
// then takes its usual course). SIGTSTP, SIGTTIN and SIGTTOU give the
// settings back, stop the process, and once it is continued the wait goes
// on raw.
int ReadConsoleKey(int fd);

}  // namespace zelk
