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

// The signals whose default action ends the process (SIGKILL aside, which
// cannot be caught); while the terminal is raw their handler puts it back
// first. The real-time signals are added at run time.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE,
                                  SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                  SIGPOLL, SIGPWR,  SIGSYS,  SIGSTKFLT};
constexpr int kSignalSlots = NSIG;

// What the handlers need, set before they are installed. One raw read at a
// time: the program has one thread.
volatile sig_atomic_t g_raw_on = 0;
int g_raw_fd = -1;
termios g_cooked;
termios g_raw;
struct sigaction g_previous[kSignalSlots];
bool g_caught[kSignalSlots];

bool Ignored(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

void Cooked() {
  if (g_raw_on) {
    tcsetattr(g_raw_fd, TCSANOW, &g_cooked);
    g_raw_on = 0;
  }
}

// Async-signal-safe: tcsetattr, sigaction and raise only.
extern "C" void RestoreTerminalAndRaise(int sig) {
  if (sig <= 0 || sig >= kSignalSlots || !g_caught[sig]) return;
  Cooked();
  // The signal stays blocked until this handler returns; then it is
  // delivered again under the disposition it had before the read.
  g_caught[sig] = false;
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
}

// SIGTSTP, SIGTTIN and SIGTTOU: the terminal goes back, the process stops,
// and once continued the read goes on raw. The handler runs with SIGTTOU
// blocked, so that its tcsetattr works from the background too (where it
// would otherwise stop the process with the terminal still raw).
// Async-signal-safe as above, and sigprocmask.
extern "C" void RestoreTerminalAndStop(int sig) {
  const bool was_raw = g_raw_on;
  Cooked();
  struct sigaction stop = {}, mine = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &mine);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &unblock, nullptr);
  sigaction(sig, &mine, nullptr);
  if (was_raw) {
    tcsetattr(g_raw_fd, TCSANOW, &g_raw);
    g_raw_on = 1;
  }
}

bool IsStopSignal(int sig) { return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU; }

void CatchSignal(int sig, void (*handler)(int)) {
  if (sig <= 0 || sig >= kSignalSlots) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (IsStopSignal(sig)) sigaddset(&action.sa_mask, SIGTTOU);
  g_caught[sig] = false;
  if (sigaction(sig, nullptr, &g_previous[sig]) != 0 || Ignored(g_previous[sig])) return;
  // A stop the process was told to ignore, or one it handles itself, stays so.
  if (IsStopSignal(sig) && !(g_previous[sig].sa_flags & SA_SIGINFO) &&
      g_previous[sig].sa_handler != SIG_DFL)
    return;
  g_caught[sig] = true;
  sigaction(sig, &action, nullptr);
}

void ReleaseSignal(int sig) {
  if (sig <= 0 || sig >= kSignalSlots || !g_caught[sig]) return;
  g_caught[sig] = false;
  sigaction(sig, &g_previous[sig], nullptr);
}

template <typename Each>
void ForEachSignal(Each each) {
  for (int sig : kEndingSignals) each(sig, RestoreTerminalAndRaise);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig, RestoreTerminalAndRaise);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) each(sig, RestoreTerminalAndStop);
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
  g_raw = raw;
  g_raw_fd = fd;
  ForEachSignal(CatchSignal);

  g_raw_on = 1;
  tcsetattr(fd, TCSANOW, &raw);
  int key = ReadByte(fd);
  Cooked();
  ForEachSignal([](int sig, void (*)(int)) { ReleaseSignal(sig); });
  return key;
}

}  // namespace zelk
