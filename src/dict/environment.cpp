// Reads the process environment.
#include "dict/environment.h"

extern char** environ;

namespace zelk {

Environment Environment::FromProcess() {
  Environment env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string item(*entry);
    auto eq = item.find('=');
    // The first of two entries of one name wins, as with getenv.
    if (eq != std::string::npos) env.vars.emplace(item.substr(0, eq), item.substr(eq + 1));
  }
  return env;
}

}  // namespace zelk
