// Console key bytes: one byte at a time from a pipe, raw and restored on a terminal.
#include "platform/console_keys.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/graphics.h"

namespace zelk {
namespace {

TEST(ConsoleKeys, PipeGivesOneByteAtATimeAndNothingMore) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "y\xA4z", 3), 3);
  EXPECT_EQ(ReadConsoleKey(fds[0]), 'y');
  EXPECT_EQ(ReadConsoleKey(fds[0]), 0xA4);
  char rest = 0;  // the next byte is still in the pipe: nothing was read ahead
  ASSERT_EQ(read(fds[0], &rest, 1), 1);
  EXPECT_EQ(rest, 'z');
  close(fds[1]);
  EXPECT_EQ(ReadConsoleKey(fds[0]), kNoKey);
  EXPECT_EQ(ReadConsoleKey(fds[0]), kNoKey);
  close(fds[0]);
}

TEST(ConsoleKeys, ClosedDescriptorIsTheEndOfInput) { EXPECT_EQ(ReadConsoleKey(-1), kNoKey); }

// A pseudo-terminal: the code reads the slave, the test types on the master.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  termios Mode() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  // Waits until the terminal is in raw input; false after 5 seconds.
  bool WaitForRaw() const {
    for (int i = 0; i < 5000; ++i) {
      if (!(Mode().c_lflag & ICANON)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Bytes the terminal has echoed back, without waiting.
  std::string Echoed() const {
    int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buf[64];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    fcntl(master, F_SETFL, flags);
    return out;
  }
};

constexpr tcflag_t kCookedLocal = ICANON | ECHO | ISIG;

TEST(ConsoleKeys, TerminalIsReadRawAndRestoredAfterEachByte) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios before = pty.Mode();
  before.c_lflag |= kCookedLocal;
  before.c_iflag |= ICRNL;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);

  // Typed only once the read is waiting: the terminal judges a byte when it
  // arrives, so Ctrl-C typed in cooked mode would never reach the program.
  for (int typed : {0x03, int{'\r'}, int{'y'}, 0x1A}) {
    std::atomic<bool> read_done = false;
    std::thread typist([&] {
      pty.WaitForRaw();  // types anyway after the timeout
      char c = static_cast<char>(typed);
      (void)!write(pty.master, &c, 1);
      // A byte the terminal swallowed would leave the read waiting for ever:
      // a line of something else ends it, and the test fails on that byte.
      for (int i = 0; i < 2000 && !read_done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!read_done) (void)!write(pty.master, "!\n", 2);
    });
    int key = ReadConsoleKey(pty.slave);
    read_done = true;
    typist.join();
    EXPECT_EQ(key, typed) << "typed " << typed;
    termios after = pty.Mode();
    EXPECT_EQ(after.c_lflag & kCookedLocal, kCookedLocal) << "after " << typed;
    EXPECT_TRUE(after.c_iflag & ICRNL) << "after " << typed;
  }
  EXPECT_EQ(pty.Echoed(), "");
}

TEST(ConsoleKeys, EndingSignalDuringTheWaitRestoresTheTerminal) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGRTMIN + 2}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before = pty.Mode();
    before.c_lflag |= kCookedLocal;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      ReadConsoleKey(pty.slave);
      _exit(0);  // the read ended without the signal: the parent sees status 0
    }
    ASSERT_TRUE(pty.WaitForRaw()) << "signal " << sig;
    kill(child, sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
    EXPECT_EQ(pty.Mode().c_lflag & kCookedLocal, kCookedLocal) << "signal " << sig;
  }
}

TEST(ConsoleKeys, StopGivesTheTerminalBackAndContinueTakesItRawAgain) {
  // Each signal whose default action stops the process (SIGSTOP aside,
  // which cannot be caught).
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before = pty.Mode();
    before.c_lflag |= kCookedLocal;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A group of its own, with its parent outside it: a stop is not discarded.
      setpgid(0, 0);
      _exit(ReadConsoleKey(pty.slave));
    }
    ASSERT_TRUE(pty.WaitForRaw()) << "signal " << sig;
    kill(child, sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == sig) << "signal " << sig;
    EXPECT_EQ(pty.Mode().c_lflag & kCookedLocal, kCookedLocal) << "stopped with the terminal raw: " << sig;
    kill(child, SIGCONT);
    EXPECT_TRUE(pty.WaitForRaw()) << "not raw again after SIGCONT: " << sig;
    (void)!write(pty.master, "k", 1);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 'k') << "signal " << sig;
    EXPECT_EQ(pty.Mode().c_lflag & kCookedLocal, kCookedLocal) << "signal " << sig;
  }
}

}  // namespace
}  // namespace zelk
