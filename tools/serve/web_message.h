// The request and the answer as the handlers see them: plain values, no
// sockets, so that every handler runs in a test as it runs in the server.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk {

struct WebRequest {
  std::string method;         // "GET", "HEAD", ... as sent
  std::string target;         // the request target as sent: path and query, still encoded
  std::string version;        // "HTTP/1.1"
  bool has_host = false;      // a Host header was sent
  std::string host;           // its value
  std::string if_none_match;  // the If-None-Match header, or empty
};

struct WebResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  // When set, the body in place of body: an answer kept by the answer
  // cache, sent from where it is kept rather than copied for each request.
  std::shared_ptr<const std::string> kept_body;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type and -Length

  std::string_view Body() const { return kept_body ? std::string_view(*kept_body) : std::string_view(body); }

  // The value of header name (compared without letter case), or empty.
  std::string Header(const std::string& name) const;
};

}  // namespace zelk
