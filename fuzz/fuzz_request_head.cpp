// Fuzzes the reading of request heads: any bytes as what a connection
// received, through the head's limits, Beast's parser, the target's
// decoding and the Host rule, as the server runs them.
//
// Input: byte 0 picks how the rest is used, so that most runs reach past
// the request line: 0, the bytes as received; 1, a request line's target
// and version, then a blank line; 2, header lines after a request line.
//
// Checks: a complete head ends within the bytes and at a line's end; a head
// read as ok has a method and a target without CR, LF or NUL, at most one
// Host, and its decoded path and parameters are UTF-8; nothing past a buffer
// (the sanitizers).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "handlers.h"
#include "query_string.h"
#include "request_head.h"

namespace {

bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string built;
  switch (data[0] % 3) {
    case 0: built = rest; break;
    case 1: built = "GET " + std::string(rest) + "\r\n\r\n"; break;
    default: built = "GET /api/search?q=x HTTP/1.1\r\n" + std::string(rest) + "\r\n\r\n"; break;
  }
  const std::string_view received = built;
  size = built.size();
  const zelk::HeadScan scan = zelk::ScanHead(received);
  if (scan.state != zelk::HeadState::kComplete) {
    if (scan.end != 0) std::abort();
    return 0;
  }
  if (scan.end == 0 || scan.end > size || received[scan.end - 1] != '\n') std::abort();

  const zelk::PreparedHead head = zelk::PrepareHead(received.substr(0, scan.end));
  if (!head.ok) {
    if (head.error.empty()) std::abort();
    return 0;
  }
  if (head.method.empty() || head.target.empty() || HasLineBreakOrNul(head.method) ||
      HasLineBreakOrNul(head.target) || HasLineBreakOrNul(head.host))
    std::abort();
  if (head.head.size() < 4 || head.head.compare(head.head.size() - 4, 4, "\r\n\r\n") != 0) std::abort();

  const zelk::ParsedTarget target = zelk::ParseTarget(head.target);
  if (target.ok) {
    if (!zelk::IsUtf8(target.path)) std::abort();
    for (const auto& [name, value] : target.params)
      if (!zelk::IsUtf8(name) || !zelk::IsUtf8(value)) std::abort();
  } else if (target.error.empty()) {
    std::abort();
  }
  const zelk::HostRule rule{"127.0.0.1", 8423};
  if (head.has_host && zelk::HostAllowed(rule, head.host) &&
      head.host != "127.0.0.1" && head.host != "127.0.0.1:8423") {
    // Only the server's own address, or localhost, in any letter case.
    std::string name = head.host.substr(0, head.host.find(':'));
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (name != "localhost") std::abort();
  }
  return 0;
}
