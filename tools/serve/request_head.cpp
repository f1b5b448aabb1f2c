// The head's limits and its preparation for the library.
#include "request_head.h"

#include <algorithm>

namespace zelk {

namespace {

std::string Lower(std::string_view s) {
  std::string t(s);
  for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return t;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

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
      scan.end = nl + 1;
      return scan;
    }
    pos = nl + 1;
    if (pos - (line_end + 1) > kMaxHeaderBytes) {
      scan.state = HeadState::kHeadersTooLong;
      return scan;
    }
  }
}

PreparedHead PrepareHead(std::string_view head) {
  PreparedHead p;
  std::size_t at = 0;
  while (at < head.size() && (head[at] == '\r' || head[at] == '\n')) ++at;
  bool first = true;
  while (at < head.size()) {
    std::size_t nl = head.find('\n', at);
    if (nl == std::string_view::npos) nl = head.size();
    std::string_view line = head.substr(at, nl - at);
    at = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (first) {
      first = false;
      const std::size_t sp1 = line.find(' ');
      const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
      p.method = line.substr(0, sp1);
      if (sp1 != std::string_view::npos) p.target = line.substr(sp1 + 1, sp2 == std::string_view::npos ? sp2 : sp2 - sp1 - 1);
      if (sp2 != std::string_view::npos) p.version = line.substr(sp2 + 1);
      p.head.append(line).append("\r\n");
      continue;
    }
    const std::size_t colon = line.find(':');
    const std::string name = Lower(Trim(line.substr(0, colon)));
    const std::string_view value = colon == std::string_view::npos ? std::string_view{} : Trim(line.substr(colon + 1));
    if (name == "accept-encoding") continue;
    if (name == "host" && !p.has_host) {
      p.has_host = true;
      p.host = value;
    } else if (name == "transfer-encoding") {
      p.has_body = true;
    } else if (name == "content-length") {
      p.has_body = p.has_body || value.empty() ||
                   !std::all_of(value.begin(), value.end(), [](char c) { return c == '0'; });
    }
    p.head.append(line).append("\r\n");
  }
  p.head.append("\r\n");
  return p;
}

bool LibraryKnowsMethod(std::string_view method) {
  static constexpr std::string_view kMethods[] = {"GET",     "HEAD",  "POST",  "PUT", "DELETE",
                                                  "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
  return std::find(std::begin(kMethods), std::end(kMethods), method) != std::end(kMethods);
}

}  // namespace zelk
