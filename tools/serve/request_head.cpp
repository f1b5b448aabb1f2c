// The head's limits, and its reading through Beast's parser.
#include "request_head.h"

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

namespace zelk {

namespace http = boost::beast::http;

// Finds where a request's head ends, holds it to the size limits, and reads the finished head into
// plain strings and flags. ScanHead keeps no state and starts from the first byte at each call, so
// it can be asked again as the buffer grows. PrepareHead takes a complete head, evens out its line
// ends and lets Beast's parser do the reading, then adds checks of its own on the Host header.
HeadScan ScanHead(std::string_view received) {
  HeadScan scan;
  // Blank lines before the request line are allowed (and ignored) by HTTP.
  std::size_t at = 0;
  while (at < received.size() && (received[at] == '\r' || received[at] == '\n')) ++at;
  const std::size_t line_end = received.find('\n', at);
  if (line_end == std::string_view::npos) {
    if (received.size() - at > kMaxRequestLine) scan.state = HeadState::kLineTooLong;
    return scan;
  }
  const bool cr = line_end > at && received[line_end - 1] == '\r';
  if (line_end - at - (cr ? 1 : 0) > kMaxRequestLine) {
    scan.state = HeadState::kLineTooLong;
    return scan;
  }
  std::size_t pos = line_end + 1;
  while (true) {
    const std::size_t nl = received.find('\n', pos);
    if (nl == std::string_view::npos) {
      if (received.size() - (line_end + 1) > kMaxHeaderBytes) scan.state = HeadState::kHeadersTooLong;
      return scan;
    }
    const std::string_view line = received.substr(pos, nl - pos);
    if (line.empty() || line == "\r") {
      if (pos - (line_end + 1) > kMaxHeaderBytes) {
        scan.state = HeadState::kHeadersTooLong;
        return scan;
      }
      scan.state = HeadState::kComplete;
      // Counted from the start of received, blank lines before the request line included. For "GET
      // / HTTP/1.1\r\nHost: a\r\n\r\n" the request line's LF is at 15 and the blank line's at 26,
      // so end is 27.
      scan.end = nl + 1;
      return scan;
    }
    pos = nl + 1;
    // The sum of all header lines so far, line ends included; exactly 8,192 bytes still pass.
    if (pos - (line_end + 1) > kMaxHeaderBytes) {
      scan.state = HeadState::kHeadersTooLong;
      return scan;
    }
  }
}

namespace {

// The head with CRLF line ends, which the parser requires (HTTP lets a
// server take a bare LF too), without the blank lines before it.
std::string WithCrlf(std::string_view head) {
  std::string out;
  out.reserve(head.size() + 64);
  std::size_t at = 0;
  while (at < head.size() && (head[at] == '\r' || head[at] == '\n')) ++at;
  while (at < head.size()) {
    std::size_t nl = head.find('\n', at);
    if (nl == std::string_view::npos) nl = head.size();
    std::string_view line = head.substr(at, nl - at);
    at = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append(line).append("\r\n");
    // Stops after the blank line, so bytes that follow the head do not reach the parser.
    if (line.empty()) break;
  }
  return out;
}

// Reads the bytes as unsigned: as signed char, those from 0x80 up would be negative and pass for
// controls. A tab counts as a control.
bool HasControl(std::string_view value) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

PreparedHead PrepareHead(std::string_view raw) {
  PreparedHead p;
  p.head = WithCrlf(raw);
  http::request_parser<http::empty_body> parser;
  parser.eager(false);  // the head only: a body is never read
  // 16,448 bytes. The longest head with CRLF ends within both limits takes 8,192 + 2 + 8,192 + 2 =
  // 16,388, so it fits.
  parser.header_limit(static_cast<std::uint32_t>(kMaxRequestLine + kMaxHeaderBytes + 64));
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(p.head), ec);
  // need_more alone is no failure here; whether the header was finished is asked separately below.
  if (ec && ec != http::error::need_more) {
    p.error = "the request's head cannot be read (" + ec.message() + ")";
    return p;
  }
  if (!parser.is_header_done()) {
    p.error = "the request's head cannot be read";
    return p;
  }
  const auto& req = parser.get();
  p.method = std::string(req.method_string());
  p.target = std::string(req.target());
  // Beast gives the version as one number: 11 becomes "1" and "1", so "HTTP/1.1".
  p.version = "HTTP/" + std::to_string(req.version() / 10) + "." + std::to_string(req.version() % 10);
  std::size_t hosts = 0;
  for (const auto& field : req) {
    if (field.name() != http::field::host) continue;
    ++hosts;
    p.host = std::string(field.value());
  }
  if (hosts > 1) {
    p.error = "the request names more than one Host";
    return p;
  }
  if (HasControl(p.host)) {
    p.error = "the Host header holds a control character";
    return p;
  }
  // Tells a missing Host from an empty one, as host is "" in both cases.
  p.has_host = hosts == 1;
  p.keep_alive = req.keep_alive();
  // "Content-Length: 0" means no body, while a chunked request counts as having one even if its
  // chunks turn out empty.
  p.has_body = parser.chunked() || (parser.content_length() && *parser.content_length() > 0);
  p.ok = true;
  return p;
}

}  // namespace zelk
