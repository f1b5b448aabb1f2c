// Reads single key bytes from the console, switching a terminal to raw input for each byte.
#include "platform/console_keys.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>

#include "platform/graphics.h"

namespace zelk {

namespace {

// The signals that end the process by default; while the terminal is raw
// their handler puts it back first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kEndingSignalCount = static_cast<int>(std::size(kEndingSignals));

// What the handler needs, set before it is installed. One raw read at a
// time: the program has one thread.
volatile sig_atomic_t g_raw_on = 0;
int g_raw_fd = -1;
termios g_cooked;
struct sigaction g_previous[kEndingSignalCount];

int SignalSlot(int sig) {
  for (int i = 0; i < kEndingSignalCount; ++i)
    if (kEndingSignals[i] == sig) return i;
  return -1;
}

// Async-signal-safe: tcsetattr, sigaction and raise only.
extern "C" void RestoreTerminalAndRaise(int sig) {
  int slot = SignalSlot(sig);
  if (slot < 0) return;
  if (!(g_previous[slot].sa_flags & SA_SIGINFO) && g_previous[slot].sa_handler == SIG_IGN) return;
  if (g_raw_on) {
    tcsetattr(g_raw_fd, TCSANOW, &g_cooked);
    g_raw_on = 0;
  }
  // The signal stays blocked until this handler returns; then it is
  // delivered again under the disposition it had before the read.
  sigaction(sig, &g_previous[slot], nullptr);
  raise(sig);
}

int ReadByte(int fd) {
  for (;;) {
    unsigned char byte = 0;
    ssize_t n = read(fd, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) return kNoKey;
    if (errno != EINTR) return kNoKey;
  }
}

}  // namespace

int ReadConsoleKey(int fd) {
  termios cooked;
  if (!isatty(fd) || tcgetattr(fd, &cooked) != 0) return ReadByte(fd);

  termios raw = cooked;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  g_cooked = cooked;
  g_raw_fd = fd;
  struct sigaction restore = {};
  restore.sa_handler = RestoreTerminalAndRaise;
  sigemptyset(&restore.sa_mask);
  for (int i = 0; i < kEndingSignalCount; ++i) sigaction(kEndingSignals[i], &restore, &g_previous[i]);

  g_raw_on = 1;
  tcsetattr(fd, TCSANOW, &raw);
  int key = ReadByte(fd);
  if (g_raw_on) {
    tcsetattr(fd, TCSANOW, &cooked);
    g_raw_on = 0;
  }
  for (int i = 0; i < kEndingSignalCount; ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
  return key;
}

}  // namespace zelk
