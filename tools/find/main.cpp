// zelk-find's entry point.
#include <csignal>

#include "platform/last_resort.h"
#include "find.h"

int main(int argc, char** argv) {
  // A closed pipe is a write error that the program ends on quietly.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return zelk::FindMain(argc, argv, zelk::Environment::FromProcess());
  } catch (...) {
    return zelk::ReportEscaped("zelk-find");
  }
}
