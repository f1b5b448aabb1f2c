// The server on Boost.Beast: the accept loop with its cap and its spare
// descriptor, the sessions with their head deadline, and the stop.
// Each thread runs an event loop of its own; the accepting one hands the
// connections to the loops in turn.
#include "web_server.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "request_head.h"

namespace zelk {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr auto kWriteTime = std::chrono::seconds(5);
constexpr auto kLingerTime = std::chrono::milliseconds(200);
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr int kRequestsPerConnection = 10000;
constexpr int kListenBacklog = 512;
constexpr unsigned kMostThreads = 16;

// The body is a view: of the answer the session holds while it writes it.
using Answer = http::response<http::span_body<const char>>;

// The answer the handlers made, as Beast writes it; r must outlive it.
Answer ToAnswer(const WebResponse& r, bool head_only, bool keep_alive) {
  Answer a{static_cast<http::status>(r.status), 11};
  if (!r.content_type.empty()) a.set(http::field::content_type, r.content_type);
  for (const auto& [name, value] : r.headers) a.insert(name, value);
  a.keep_alive(keep_alive);
  const std::string_view body = r.Body();
  a.content_length(body.size());
  if (!head_only) a.body() = http::span_body<const char>::value_type(body.data(), body.size());
  return a;
}

// The threads to run: one for each processor this process may use.
unsigned ThreadCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned n = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
  if (n == 0) n = std::thread::hardware_concurrency();
  return std::clamp(n, 1u, kMostThreads);
}

bool OutOfDescriptors(const beast::error_code& ec) {
  return ec == net::error::no_descriptors || ec == std::errc::too_many_files_open_in_system ||
         ec == net::error::no_buffer_space || ec == net::error::no_memory;
}

}  // namespace

WebResponse RefusalResponse(int status, std::string_view message) {
  WebResponse r;
  r.status = status;
  r.content_type = "application/json; charset=utf-8";
  r.body = ErrorJson(message);
  r.headers.emplace_back("Cache-Control", "no-store");
  AddSafetyHeaders(r);
  return r;
}

std::string WireResponse(const WebResponse& response, bool head_only) {
  std::ostringstream out;
  out << ToAnswer(response, head_only, false);
  return out.str();
}

class WebServer::Impl {
 public:
  explicit Impl(const ServeSite& site)
      : site_(site),
        acceptor_(main_),
        pause_(main_),
        busy_answer_(WireResponse(RefusalResponse(503, "too many connections; try again in a moment"), false)),
        memory_answer_(WireResponse(RefusalResponse(503, "the server is out of memory; try again in a moment"), false)) {
    spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  ~Impl() {
    if (spare_fd_ >= 0) ::close(spare_fd_);
  }

  bool Bind(const std::string& address, int port) {
    beast::error_code ec;
    const net::ip::address ip = net::ip::make_address(address, ec);
    if (ec) {
      errno = EINVAL;
      return false;
    }
    const tcp::endpoint at(ip, static_cast<unsigned short>(port));
    auto failed = [&] {
      errno = ec.category() == beast::system_category() ? ec.value() : EINVAL;
      acceptor_.close(ec);
      return false;
    };
    acceptor_.open(at.protocol(), ec);
    if (ec) return failed();
    // SO_REUSEADDR only: a port another server holds stays busy.
    acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (ec) return failed();
    acceptor_.bind(at, ec);
    if (ec) return failed();
    acceptor_.listen(kListenBacklog, ec);
    if (ec) return failed();
    port_ = acceptor_.local_endpoint(ec).port();
    return true;
  }
  int port() const { return port_; }

  // One event loop a thread, each with its own connections: a connection
  // is served by one thread alone, so nothing in it needs a lock.
  void Run() {
    std::vector<std::thread> threads;
    const unsigned count = ThreadCount();
    for (unsigned i = 1; i < count; ++i) {
      try {
        auto loop = std::make_unique<net::io_context>(1);
        // The loop's descriptors are made with its first timer or socket:
        // made now, so that a loop that cannot have them is not used.
        net::steady_timer{*loop};
        auto guard = net::make_work_guard(*loop);
        net::io_context* raw = loop.get();
        threads.emplace_back([this, raw] { RunLoop(*raw); });
        more_.push_back(std::move(loop));
        guards_.push_back(std::move(guard));
      } catch (const std::exception&) {
        break;  // fewer threads (no thread or descriptor for one): slower, not wrong
      }
    }
    loops_.push_back(&main_);
    for (const auto& loop : more_) loops_.push_back(loop.get());
    net::post(main_, [this] { Accept(); });
    RunLoop(main_);
    for (std::thread& t : threads) t.join();
  }

  void Stop() {
    net::post(main_, [this] { BeginStop(); });
  }

  // The sessions call these.
  const ServeSite& site() const { return site_; }
  bool stopping() const { return stopping_.load(std::memory_order_relaxed); }
  class Session;
  std::list<std::weak_ptr<Session>>::iterator Enter(const std::shared_ptr<Session>& s) {
    std::lock_guard<std::mutex> lock(sessions_mutex_);
    return sessions_.insert(sessions_.end(), s);
  }
  void Leave(std::list<std::weak_ptr<Session>>::iterator at) {
    std::lock_guard<std::mutex> lock(sessions_mutex_);
    sessions_.erase(at);
  }

 private:
  // A handler that throws (out of memory where nothing catches it) costs
  // that handler, not the thread or the server.
  static void RunLoop(net::io_context& loop) {
    while (true) {
      try {
        loop.run();
        return;
      } catch (const std::exception&) {
      }
    }
  }

  void Accept() {
    if (stopping()) return;
    net::io_context& next = *loops_[next_loop_++ % loops_.size()];
    try {
      acceptor_.async_accept(next, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || stopping()) return;
        if (ec) {
          if (OutOfDescriptors(ec)) RefuseWithSpare();
          return AcceptLater();
        }
        Serve(std::move(socket));
        Accept();
      });
    } catch (const std::exception&) {
      AcceptLater();
    }
  }
  // Tried again after a pause: the condition that failed it may last.
  void AcceptLater() {
    pause_.expires_after(kAcceptPause);
    pause_.async_wait([this](beast::error_code ec) {
      if (!ec) Accept();
    });
  }

  void Serve(tcp::socket socket);

  // Out of descriptors: the spare one makes room to take the waiting
  // connection and tell it so, rather than leave it waiting unanswered.
  void RefuseWithSpare() {
    if (spare_fd_ < 0) return;
    ::close(spare_fd_);
    spare_fd_ = -1;
    const int fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      SendNow(fd);
      ::close(fd);
    }
    spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  // The refusal, as far as the socket's buffer takes it at once (it is small).
  void SendNow(int fd) {
    (void)::send(fd, busy_answer_.data(), busy_answer_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
  }

  void BeginStop();

  // The accepting thread's loop (the caller of Run), then the others'.
  net::io_context main_{1};
  std::vector<std::unique_ptr<net::io_context>> more_;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards_;
  std::vector<net::io_context*> loops_;
  std::size_t next_loop_ = 0;
  const ServeSite& site_;
  tcp::acceptor acceptor_;
  net::steady_timer pause_;
  // Made at the start, sent when there is no memory to make an answer.
  const std::string busy_answer_;
  const std::string memory_answer_;
  int spare_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  std::mutex sessions_mutex_;
  std::list<std::weak_ptr<Session>> sessions_;

  friend class Session;
};

// One connection: reads a head, answers it, and again, on its loop's thread.
// Its one deadline covers the head being read, the answer being written
// and the moment given to the client to read a last answer; when it
// passes, whatever is under way is cancelled.
class WebServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket, bool refuse)
      : server_(server), socket_(std::move(socket)), deadline_(socket_.get_executor()), refuse_(refuse) {
    if (!refuse_) server_.connections_.fetch_add(1, std::memory_order_relaxed);
  }
  ~Session() {
    if (!refuse_) server_.connections_.fetch_sub(1, std::memory_order_relaxed);
    if (entered_) server_.Leave(at_);
  }

  void Start() {
    if (refuse_) {
      Write(RefusalResponse(503, "too many connections; try again in a moment"), false, true);
      return;
    }
    at_ = server_.Enter(shared_from_this());
    entered_ = true;
    beast::error_code ec;
    socket_.set_option(tcp::no_delay(true), ec);
    BeginHead();
  }

  // From the server's stop: an idle connection ends now; one with a head
  // begun is answered first, then closed.
  void OnStop() {
    stop_seen_ = true;
    if (reading_ && pending_.empty()) {
      beast::error_code ec;
      socket_.cancel(ec);
    }
  }

  auto executor() { return socket_.get_executor(); }

 private:
  // Each request moves the deadline later (the head's, then the write's),
  // so the timer is only set again when the new deadline comes before the
  // wait under way ends: a wait that ends early looks at the deadline and
  // waits again for what is left. Setting the timer each time would cost
  // two timer calls into the kernel per request, the most of any kind.
  template <class Duration>
  void SetDeadline(Duration d) {
    timed_out_ = false;
    deadline_at_ = std::chrono::steady_clock::now() + d;
    if (waiting_ && wait_ends_ <= deadline_at_) return;
    WaitForDeadline();
  }
  void WaitForDeadline() {
    const unsigned mine = ++deadline_turn_;
    waiting_ = true;
    wait_ends_ = deadline_at_;
    deadline_.expires_at(deadline_at_);
    deadline_.async_wait([self = shared_from_this(), mine](beast::error_code ec) {
      // A wait set again since: this one is over, even if it had ended.
      if (mine != self->deadline_turn_) return;
      self->waiting_ = false;
      if (ec) return;  // cancelled: the connection is closing
      if (std::chrono::steady_clock::now() < self->deadline_at_) return self->WaitForDeadline();
      self->timed_out_ = true;
      beast::error_code ignored;
      self->socket_.cancel(ignored);
    });
  }

  void BeginHead() {
    SetDeadline(std::chrono::seconds(kHeadSeconds));
    ReadHead();
  }

  void ReadHead() {
    const HeadScan scan = ScanHead(pending_);
    switch (scan.state) {
      case HeadState::kComplete: return Handle(scan.end);
      case HeadState::kLineTooLong:
        return Write(RefusalResponse(414, "the request line is longer than 8 KiB"), false, true);
      case HeadState::kHeadersTooLong:
        return Write(RefusalResponse(431, "the request's headers are longer than 8 KiB"), false, true);
      case HeadState::kIncomplete: break;
    }
    if (pending_.empty() && (stop_seen_ || server_.stopping())) return Close();
    reading_ = true;
    socket_.async_read_some(net::buffer(buffer_), [self = shared_from_this()](beast::error_code ec,
                                                                              std::size_t n) {
      self->reading_ = false;
      self->OnRead(ec, n);
    });
  }

  void OnRead(beast::error_code ec, std::size_t n) {
    if (timed_out_) {
      if (pending_.empty()) return Close();
      return Write(RefusalResponse(408, "the request's head took longer than 5 seconds"), false, true);
    }
    if (ec) return Close();
    try {
      pending_.append(buffer_.data(), n);
    } catch (const std::bad_alloc&) {
      return Close();
    }
    ReadHead();
  }

  void Handle(std::size_t head_end) {
    WebResponse answer;
    bool close = true, head_only = false, no_memory = false;
    try {
      const PreparedHead head = PrepareHead(std::string_view(pending_).substr(0, head_end));
      pending_.erase(0, head_end);
      ++served_;
      if (!head.ok) {
        answer = RefusalResponse(400, head.error);
      } else {
        head_only = head.method == "HEAD";
        // A body is never read, so what follows it cannot be read as a
        // request: the connection ends after this answer.
        close = !head.keep_alive || head.has_body || stop_seen_ || server_.stopping() ||
                served_ >= kRequestsPerConnection;
        answer = Respond(server_.site(),
                         WebRequest{head.method, head.target, head.version, head.has_host, head.host, {}});
      }
    } catch (const std::bad_alloc&) {
      no_memory = true;
    } catch (const std::exception&) {
      try {
        answer = RefusalResponse(500, "the search failed");
        close = true;
      } catch (const std::bad_alloc&) {
        no_memory = true;
      }
    }
    if (no_memory) {
      // What the failed answer had taken is free again, but kept by this
      // thread's heap, where another thread cannot have it: given back.
      answer = {};
      ::malloc_trim(0);
      return WriteMade(server_.memory_answer_);
    }
    Write(std::move(answer), head_only, close);
  }

  // close: the connection ends after this answer, with a moment for the
  // client to read it (closing on unread bytes would reset the connection
  // and could lose the answer).
  void Write(WebResponse r, bool head_only, bool close) {
    try {
      held_ = std::move(r);
      answer_ = ToAnswer(held_, head_only, !close);
    } catch (const std::bad_alloc&) {
      answer_ = {};
      held_ = {};
      return WriteMade(server_.memory_answer_);
    }
    SetDeadline(kWriteTime);
    http::async_write(socket_, answer_, [self = shared_from_this(), close](beast::error_code ec, std::size_t) {
      self->answer_ = {};
      self->held_ = {};
      if (ec || self->timed_out_) return self->Close();
      if (close) return self->Linger();
      self->BeginHead();
    });
  }

  // An answer made at the start (it says "Connection: close"), then the end.
  void WriteMade(const std::string& bytes) {
    answer_ = {};
    held_ = {};
    pending_ = {};  // what is left to read is never answered: memory back now
    SetDeadline(kWriteTime);
    net::async_write(socket_, net::buffer(bytes), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || self->timed_out_) return self->Close();
      self->Linger();
    });
  }

  void Linger() {
    beast::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_send, ec);
    SetDeadline(kLingerTime);
    Drain();
  }
  void Drain() {
    socket_.async_read_some(net::buffer(buffer_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || self->timed_out_) return self->Close();
      self->Drain();
    });
  }

  void Close() {
    beast::error_code ec;
    deadline_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
  }

  Impl& server_;
  tcp::socket socket_;
  net::steady_timer deadline_;
  const bool refuse_;
  bool entered_ = false;
  std::list<std::weak_ptr<Session>>::iterator at_;
  std::string pending_;  // read, not yet answered: a head begun, or pipelined requests
  std::array<char, 8192> buffer_;
  WebResponse held_;  // the answer being written, which answer_'s body views
  Answer answer_;
  unsigned deadline_turn_ = 0;
  std::chrono::steady_clock::time_point deadline_at_, wait_ends_;
  bool waiting_ = false;  // a wait of deadline_ is under way, ending at wait_ends_
  bool reading_ = false, stop_seen_ = false, timed_out_ = false;
  int served_ = 0;
};

void WebServer::Impl::Serve(tcp::socket socket) {
  const bool over = connections_.load(std::memory_order_relaxed) >= kMaxConnections;
  try {
    std::make_shared<Session>(*this, std::move(socket), over)->Start();
  } catch (const std::exception&) {
    // No memory for the session (or its timer): a refusal straight from the
    // buffer made at the start, and the connection closed.
    if (socket.is_open()) {
      SendNow(socket.native_handle());
      beast::error_code ec;
      socket.close(ec);
    }
  }
}

void WebServer::Impl::BeginStop() {
  if (stopping_.exchange(true)) return;
  beast::error_code ec;
  acceptor_.close(ec);
  pause_.cancel();
  for (auto& guard : guards_) guard.reset();  // each loop ends when its connections have
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard<std::mutex> lock(sessions_mutex_);
    for (const auto& weak : sessions_)
      if (auto s = weak.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live) net::post(s->executor(), [s] { s->OnStop(); });
}

WebServer::WebServer(const ServeSite& site) : impl_(std::make_unique<Impl>(site)) {}
WebServer::~WebServer() = default;
bool WebServer::Bind(const std::string& address, int port) { return impl_->Bind(address, port); }
int WebServer::port() const { return impl_->port(); }
void WebServer::Run() { impl_->Run(); }
void WebServer::Stop() { impl_->Stop(); }

}  // namespace zelk
