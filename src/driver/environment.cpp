// Reads the process environment.
#include "driver/environment.h"

extern char** environ;

namespace zelk {

Environment Environment::FromProcess() {
  Environment env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string item(*entry);
    auto eq = item.find('=');
    // The first '=' splits the entry, so "A=b=c" stores "b=c" under "A"; an entry without one is
    // skipped.
    if (eq != std::string::npos) env.vars[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return env;
}

}  // namespace zelk
