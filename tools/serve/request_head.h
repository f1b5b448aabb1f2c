// The head of a request as it arrives on a connection: found and limited
// here, then parsed by Boost.Beast's request parser.
//
// The server reads the whole head first, within one deadline, and tells a
// request line that is too long (414) from headers that are too long (431)
// before anything parses it; the parser keeps a limit of its own as well.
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

// A complete head as the parser read it. When ok is false, error says what
// was wrong and the request is answered 400 and its connection closed: the
// bytes after a head that cannot be read cannot be trusted to begin the next
// request.
struct PreparedHead {
  bool ok = false;
  std::string error;
  std::string head;  // the head as given to the parser: blank lines before it
                     // dropped, every line ended by CRLF
  std::string method, target, version;  // version as "HTTP/1.1"
  bool has_host = false;
  std::string host;
  bool keep_alive = false;  // what the client asked for (HTTP/1.1's default, or
                            // HTTP/1.0 with Connection: keep-alive)
  bool has_body = false;    // Content-Length above 0 or chunked: the body is
                            // never read, so the connection must close
};

PreparedHead PrepareHead(std::string_view head);

}  // namespace zelk
