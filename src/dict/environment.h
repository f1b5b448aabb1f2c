// Environment lookup that tests can fill in by hand.
#pragma once

#include <map>
#include <string>

namespace zelk {

struct Environment {
  std::map<std::string, std::string> vars;

  // The value, or nullptr when the variable is not set.
  const char* get(const std::string& name) const {
    auto found = vars.find(name);
    return found == vars.end() ? nullptr : found->second.c_str();
  }

  static Environment FromProcess();
};

}  // namespace zelk
