// zelk-serve's listening side: the HTTP library's server, with the limits
// of request_head.h, a cap on connections and a clean stop.
//
// The library accepts, parses and writes; this layer adds, per connection:
//   - the whole head read within kHeadSeconds of the connection (or of the
//     previous answer): a slower client is dropped (408 when it had begun);
//   - heads over the limits of request_head.h answered 414 or 431;
//   - at most kMaxConnections served at once: one more is answered 503 at
//     once, by a thread kept for that, and closed;
//   - Stop (from a signal) closes the listening socket; requests in flight
//     are finished and answered, idle connections are closed.
#pragma once

#include <memory>
#include <string>

#include "handlers.h"

namespace zelk {

constexpr int kHeadSeconds = 5;
constexpr std::size_t kMaxConnections = 128;
constexpr int kDefaultPort = 8423;

class WebServer {
 public:
  explicit WebServer(const ServeSite& site);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds address:port (port 0: a free one); false with errno set on failure.
  bool Bind(const std::string& address, int port);
  int port() const;
  // Serves until Stop; returns when every connection has ended.
  void Run();
  // Safe from any thread.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The answer as bytes on the wire, for the answers the server writes itself.
std::string WireResponse(const WebResponse& response, bool head_only);

}  // namespace zelk
