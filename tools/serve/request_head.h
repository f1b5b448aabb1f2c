// The head of a request as it arrives on a connection, checked before the
// HTTP library parses it.
//
// The library limits each line it reads but not the head as a whole, and
// its read timeout applies to each read, so a client that sends a byte now
// and then could hold a connection for ever. zelk-serve reads the whole
// head itself first, within one deadline and these limits, and then hands
// the library exactly that head.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

constexpr std::size_t kMaxRequestLine = 8192;  // longer: 414
constexpr std::size_t kMaxHeaderBytes = 8192;  // the header lines together; more: 431

enum class HeadState { kIncomplete, kComplete, kLineTooLong, kHeadersTooLong };

struct HeadScan {
  HeadState state = HeadState::kIncomplete;
  std::size_t end = 0;  // kComplete: the bytes of the head, its blank line included
};

// Looks at the bytes received so far (lines end with CRLF or LF).
HeadScan ScanHead(std::string_view received);

// A complete head, made ready for the library: every line ended by CRLF,
// Accept-Encoding left out (answers are never compressed: on loopback that
// costs more time than it saves), and what the server needs to know of it.
struct PreparedHead {
  std::string head;
  std::string method, target, version;
  bool has_host = false;
  std::string host;
  bool has_body = false;  // Content-Length above 0 or Transfer-Encoding: the
                          // body is never read, so the connection must close
};

PreparedHead PrepareHead(std::string_view head);

// Whether the HTTP library parses requests of this method (it answers 400
// to any other, where zelk-serve answers 405).
bool LibraryKnowsMethod(std::string_view method);

}  // namespace zelk
