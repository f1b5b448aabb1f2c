// zelk-serve's entry point.
#include <csignal>
#include <cstdio>
#include <new>

#include "platform/last_resort.h"
#include "serve.h"

int main(int argc, char** argv) {
  // A client that goes away is a failed write, not the end of the server.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return zelk::ServeMain(argc, argv, zelk::Environment::FromProcess());
  } catch (...) {
    return zelk::ReportEscaped("zelk-serve");
  }
}
