// The one way a start-up failure ends the process.
//
// A step that must end the process throws ExitRequest; ZelkMain prints the
// message on the named stream, then the hint, if any, on standard error, and
// returns the status, which main passes to the system. Tests catch the
// request in-process and check them.
#pragma once

#include <string>
#include <utility>

namespace zelk {

enum class Stream { kOut, kErr };

struct ExitRequest {
  int status = 0;
  std::string message;  // printed as it stands; may be empty
  Stream stream = Stream::kOut;
  std::string hint;  // a line for the user on standard error, after the message; may be empty
};

[[noreturn]] inline void EndProcess(int status, std::string message = {},
                                    Stream stream = Stream::kOut, std::string hint = {}) {
  throw ExitRequest{status, std::move(message), stream, std::move(hint)};
}

}  // namespace zelk
