// The server on the HTTP library: the connection loop with its head
// deadline and limits, the connection cap, and the stop.
#include "web_server.h"

#include <httplib.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <mutex>
#include <thread>
#include <vector>

#include "request_head.h"

namespace zelk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWriteSeconds = 5;
constexpr int kRequestsPerConnection = 10000;
constexpr int kListenBacklog = 512;
constexpr int kPollSliceMs = 100;  // how soon an idle connection sees a stop

// Set on the thread that answers the connections over the cap.
thread_local bool t_refusing = false;

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
  }
}

bool SendAll(int fd, std::string_view data) {
  const auto deadline = Clock::now() + std::chrono::seconds(kWriteSeconds);
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  return true;
}

// The library's view of a connection: first the head read here, then the
// socket. Writes are gathered and sent in one piece by Flush, so an answer
// leaves in one segment.
class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(int fd, std::string buffered) : fd_(fd), in_(std::move(buffered)) {}

  bool is_readable() const override { return at_ < in_.size() || Wait(POLLIN, 0); }
  bool is_writable() const override { return Wait(POLLOUT, kWriteSeconds * 1000); }
  ssize_t read(char* ptr, size_t size) override {
    if (at_ < in_.size()) {
      const std::size_t n = std::min(size, in_.size() - at_);
      std::memcpy(ptr, in_.data() + at_, n);
      at_ += n;
      return static_cast<ssize_t>(n);
    }
    // Past the head: a body, which the handlers never ask for.
    if (!Wait(POLLIN, kHeadSeconds * 1000)) return -1;
    return ::recv(fd_, ptr, size, 0);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    if (out_.size() >= (1u << 16) && !Flush()) return -1;
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { Name(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Name(false, ip, port); }
  socket_t socket() const override { return fd_; }

  bool Flush() {
    const bool ok = SendAll(fd_, out_);
    out_.clear();
    return ok;
  }
  // What was read from the socket but not by the library: the next request.
  std::string Unread() const { return in_.substr(at_); }

 private:
  bool Wait(short events, int ms) const {
    pollfd p{fd_, events, 0};
    return ::poll(&p, 1, ms) > 0 && (p.revents & events);
  }
  void Name(bool remote, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int r = remote ? ::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len)
                         : ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    if (r != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
      const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
      ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
      port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
      const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
      ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
      port = ntohs(a->sin6_port);
    }
    ip = text;
  }

  int fd_;
  std::string in_;
  std::size_t at_ = 0;
  std::string out_;
};

// Threads for the connections, made as they are needed, at most cap of
// them; a connection that would be one too many goes to the refusing thread.
class ConnectionQueue : public httplib::TaskQueue {
 public:
  explicit ConnectionQueue(std::size_t cap) : cap_(cap) {
    refuser_ = std::thread([this] { Refuse(); });
  }
  ~ConnectionQueue() override = default;

  void enqueue(std::function<void()> fn) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (busy_ + jobs_.size() >= cap_) {
      refusals_.push_back(std::move(fn));
      refuse_cond_.notify_one();
      return;
    }
    // A thread more when the waiting ones are fewer than the connections
    // waiting for one; when none can be made, the connection is refused.
    if (jobs_.size() + 1 > idle_ && workers_.size() < cap_) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        if (idle_ <= jobs_.size()) {
          refusals_.push_back(std::move(fn));
          refuse_cond_.notify_one();
          return;
        }
      }
    }
    jobs_.push_back(std::move(fn));
    cond_.notify_one();
  }

  void shutdown() override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    cond_.notify_all();
    refuse_cond_.notify_all();
    for (std::thread& t : workers_) t.join();
    refuser_.join();
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      ++idle_;
      cond_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
      --idle_;
      if (jobs_.empty()) return;
      std::function<void()> fn = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
      lock.unlock();
      fn();
      lock.lock();
      --busy_;
    }
  }

  void Refuse() {
    t_refusing = true;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      refuse_cond_.wait(lock, [this] { return !refusals_.empty() || stopping_; });
      if (refusals_.empty()) return;
      std::function<void()> fn = std::move(refusals_.front());
      refusals_.pop_front();
      lock.unlock();
      fn();
      lock.lock();
    }
  }

  const std::size_t cap_;
  std::mutex mutex_;
  std::condition_variable cond_, refuse_cond_;
  std::deque<std::function<void()>> jobs_, refusals_;
  std::vector<std::thread> workers_;
  std::thread refuser_;
  std::size_t busy_ = 0, idle_ = 0;
  bool stopping_ = false;
};

WebRequest ToWebRequest(const httplib::Request& req) {
  WebRequest w;
  w.method = req.method;
  w.target = req.target;
  w.version = req.version;
  w.has_host = req.has_header("Host");
  w.host = req.get_header_value("Host");
  w.if_none_match = req.get_header_value("If-None-Match");
  return w;
}

}  // namespace

std::string WireResponse(const WebResponse& r, bool head_only) {
  std::string w = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
  if (!r.content_type.empty()) w += "Content-Type: " + r.content_type + "\r\n";
  for (const auto& [name, value] : r.headers) w += name + ": " + value + "\r\n";
  w += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (!head_only) w += r.body;
  return w;
}

class WebServer::Impl : public httplib::Server {
 public:
  explicit Impl(const ServeSite& site) : site_(site) {
    new_task_queue = [] { return new ConnectionQueue(kMaxConnections); };
    set_keep_alive_max_count(kRequestsPerConnection);
    set_keep_alive_timeout(kHeadSeconds);
    // SO_REUSEADDR only: a port another server holds stays busy (the
    // library's default would share it).
    set_socket_options([](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      WebResponse answer;
      try {
        answer = Respond(site_, ToWebRequest(req));
      } catch (const std::exception&) {
        answer = WebResponse{};
        answer.status = 500;
        answer.content_type = "application/json; charset=utf-8";
        answer.body = ErrorJson("the search failed");
        answer.headers.emplace_back("Cache-Control", "no-store");
        AddSafetyHeaders(answer);
      }
      res.status = answer.status;
      for (const auto& [name, value] : answer.headers) res.set_header(name, value);
      if (!answer.content_type.empty()) res.set_content(std::move(answer.body), answer.content_type.c_str());
      return HandlerResponse::Handled;
    });
  }

  bool BindTo(const std::string& address, int port) {
    if (!bind_to_port(address, port)) return false;
    // The library listens with a short backlog; many clients at once need more.
    ::listen(svr_sock_, kListenBacklog);
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ::getsockname(svr_sock_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    return true;
  }
  int port() const { return port_; }

 private:
  bool Stopping() const { return svr_sock_ == INVALID_SOCKET; }

  void Answer(int fd, const WebResponse& r, bool head_only) { SendAll(fd, WireResponse(r, head_only)); }

  WebResponse Refusal(int status, std::string_view message) {
    WebResponse r;
    r.status = status;
    r.content_type = "application/json; charset=utf-8";
    r.body = ErrorJson(message);
    r.headers.emplace_back("Cache-Control", "no-store");
    AddSafetyHeaders(r);
    return r;
  }

  // Closes after the client has had a moment to read the answer: closing
  // with its request unread would reset the connection and lose the answer.
  static void CloseGently(int fd) {
    ::shutdown(fd, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(200);
    char sink[4096];
    while (Clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
      if (n <= 0) break;
    }
    ::close(fd);
  }

  enum class Got { kHead, kClosed, kTimeout, kLineTooLong, kHeadersTooLong };

  // Reads until pending holds a whole head, within the deadline.
  Got ReadHead(int fd, std::string& pending, Clock::time_point deadline, HeadScan& scan) {
    while (true) {
      scan = ScanHead(pending);
      if (scan.state == HeadState::kComplete) return Got::kHead;
      if (scan.state == HeadState::kLineTooLong) return Got::kLineTooLong;
      if (scan.state == HeadState::kHeadersTooLong) return Got::kHeadersTooLong;
      // Idle between requests, a connection ends at a stop.
      if (pending.empty() && Stopping()) return Got::kClosed;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return Got::kTimeout;
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<long>(left.count(), kPollSliceMs)));
      if (ready < 0 && errno != EINTR) return Got::kClosed;
      if (ready <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n == 0) return Got::kClosed;
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return Got::kClosed;
      }
      pending.append(buf, static_cast<std::size_t>(n));
    }
  }

  bool process_and_close_socket(socket_t fd) override {
    if (t_refusing) {
      Answer(fd, Refusal(503, "too many connections; try again in a moment"), false);
      CloseGently(fd);
      return true;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::string pending;
    for (int served = 0; served < kRequestsPerConnection; ++served) {
      HeadScan scan;
      const Got got = ReadHead(fd, pending, Clock::now() + std::chrono::seconds(kHeadSeconds), scan);
      if (got == Got::kClosed) break;
      if (got == Got::kTimeout) {
        if (!pending.empty())
          Answer(fd, Refusal(408, "the request's head took longer than 5 seconds"), false);
        break;
      }
      if (got == Got::kLineTooLong || got == Got::kHeadersTooLong) {
        const bool line = got == Got::kLineTooLong;
        Answer(fd,
               Refusal(line ? 414 : 431, line ? "the request line is longer than 8 KiB"
                                              : "the request's headers are longer than 8 KiB"),
               false);
        CloseGently(fd);
        return true;
      }
      PreparedHead head = PrepareHead(std::string_view(pending).substr(0, scan.end));
      std::string rest = pending.substr(scan.end);
      if (!LibraryKnowsMethod(head.method)) {
        WebRequest w{head.method, head.target, head.version, head.has_host, head.host, {}};
        Answer(fd, Respond(site_, w), false);
        CloseGently(fd);
        return true;
      }
      const bool close = head.has_body || Stopping() || served + 1 == kRequestsPerConnection;
      GuardedStream stream(fd, head.head + rest);
      bool closed_by_client = false;
      const bool ok = process_request(stream, close, closed_by_client, nullptr);
      const bool sent = stream.Flush();
      if (head.has_body) {
        // The body was never read: closing now would reset the connection
        // and could lose the answer before the client reads it.
        CloseGently(fd);
        return true;
      }
      if (!sent || !ok || close || closed_by_client) break;
      pending = stream.Unread();
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return true;
  }

  const ServeSite& site_;
  int port_ = 0;
};

WebServer::WebServer(const ServeSite& site) : impl_(std::make_unique<Impl>(site)) {}
WebServer::~WebServer() = default;
bool WebServer::Bind(const std::string& address, int port) { return impl_->BindTo(address, port); }
int WebServer::port() const { return impl_->port(); }
void WebServer::Run() { impl_->listen_after_bind(); }
void WebServer::Stop() { impl_->stop(); }

}  // namespace zelk
