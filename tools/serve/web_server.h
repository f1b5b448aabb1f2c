// zelk-serve's listening side, on Boost.Beast and Boost.Asio (their public
// interfaces only): one thread for each processor it may use, each running
// the connections it was given.
//
// Per connection:
//   - the whole head read within kHeadSeconds of the connection (or of the
//     previous answer): a slower client is dropped (408 when it had begun);
//   - heads over the limits of request_head.h answered 414 or 431, a head
//     the parser rejects 400, and the connection closed after that answer;
//   - at most kMaxConnections served at once: one more is answered 503 at
//     once and closed, and so is a connection accepted while the process
//     has no descriptor left (a spare one is kept for that); accept is then
//     tried again after a pause;
//   - a request that runs out of memory is answered 503 and the server
//     goes on;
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
  // Safe from any thread, any number of times, before or during Run.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The answer as bytes on the wire, with "Connection: close" (for the
// answers written without a session: a connection over the cap, or one
// taken with the spare descriptor).
std::string WireResponse(const WebResponse& response, bool head_only);

// A JSON refusal with every header an answer carries.
WebResponse RefusalResponse(int status, std::string_view message);

}  // namespace zelk
