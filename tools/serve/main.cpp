// zelk-serve's entry point.
#include <csignal>
#include <cstdio>
#include <new>

#include "serve.h"

int main(int argc, char** argv) {
  // A client that goes away is a failed write, not the end of the server.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return zelk::ServeMain(argc, argv, zelk::Environment::FromProcess());
  } catch (const std::bad_alloc&) {
    // Before the server's own start (reading the options): the same line.
    std::fputs("zelk-serve: out of memory\n", stderr);
    return 2;
  }
}
