// A bounded load on zelk-serve, for its load test and its benchmark:
//   load-client URL SECONDS CLIENTS [WORD=HEADWORD...]
// CLIENTS threads, each with one keep-alive connection, ask in turn for
// each WORD (URL-encoded; one that begins with "/" is the whole target) for
// SECONDS, and check every answer: status 200, JSON, and HEADWORD as the
// first entry. Prints one line of figures:
//   requests N errors E rps R client_p50_ms A client_p99_ms B server_p50_ms C server_p99_ms D
// (server times from the Server-Timing header). Exit status 0 when every
// answer was right, 1 otherwise (the first wrong one is printed).
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

// One keep-alive connection, opened again when the server closes it.
class Connection {
 public:
  Connection(std::string host, std::string port) : host_(std::move(host)), port_(std::move(port)) {}

  // The answer to GET target, or false with why set.
  bool Get(const std::string& target, http::response<http::string_body>& res, std::string& why) {
    boost::beast::error_code ec;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!socket_.is_open() && !Open(why)) return false;
      http::request<http::empty_body> req{http::verb::get, target, 11};
      req.set(http::field::host, host_);
      res = {};
      http::write(socket_, req, ec);
      if (!ec) http::read(socket_, buffer_, res, ec);
      if (!ec) {
        if (!res.keep_alive()) Reset();
        return true;
      }
      Reset();
      // A connection the server had closed while idle: once more on a new one.
      if (attempt == 0 && (ec == http::error::end_of_stream || ec == net::error::connection_reset ||
                           ec == net::error::broken_pipe))
        continue;
      break;
    }
    why = "no answer (" + ec.message() + ")";
    return false;
  }

 private:
  bool Open(std::string& why) {
    boost::beast::error_code ec;
    const auto at = resolver_.resolve(host_, port_, ec);
    if (!ec) net::connect(socket_, at, ec);
    if (ec) {
      why = "cannot connect (" + ec.message() + ")";
      Reset();
      return false;
    }
    socket_.set_option(tcp::no_delay(true), ec);
    const timeval ten{10, 0};
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &ten, sizeof ten);
    return true;
  }
  void Reset() {
    boost::beast::error_code ec;
    socket_.close(ec);
    buffer_.clear();
  }

  std::string host_, port_;
  net::io_context ioc_;
  tcp::resolver resolver_{ioc_};
  tcp::socket socket_{ioc_};
  boost::beast::flat_buffer buffer_;
};

struct Ask {
  std::string target;
  std::string headword;
};

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: load-client URL SECONDS CLIENTS WORD=HEADWORD...\n");
    return 2;
  }
  std::string url = argv[1];
  if (url.rfind("http://", 0) == 0) url = url.substr(7);
  while (!url.empty() && url.back() == '/') url.pop_back();
  const std::size_t colon = url.rfind(':');
  const std::string host = url.substr(0, colon);
  const std::string port = url.substr(colon + 1);
  const double seconds = std::stod(argv[2]);
  const int clients = std::stoi(argv[3]);
  std::vector<Ask> asks;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    const std::size_t eq = a.rfind('=');  // a headword holds no "="
    // A WORD that begins with "/" is a whole target: a static copy of an
    // answer, for the benchmark's peer.
    const std::string word = a.substr(0, eq);
    asks.push_back({word[0] == '/' ? word : "/api/search?limit=20&q=" + word, a.substr(eq + 1)});
  }

  std::atomic<long> requests{0}, errors{0};
  std::mutex mutex;
  std::vector<double> client_ms, server_ms;
  std::string first_error;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      Connection client(host, port);
      std::vector<double> mine, theirs;
      std::string error;
      long done = 0, wrong = 0;
      for (std::size_t i = static_cast<std::size_t>(c); std::chrono::steady_clock::now() < until; ++i) {
        const Ask& ask = asks[i % asks.size()];
        const auto t0 = std::chrono::steady_clock::now();
        http::response<http::string_body> res;
        std::string why;
        const bool answered = client.Get(ask.target, res, why);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++done;
        if (!answered) {
        } else if (res.result_int() != 200) {
          why = "status " + std::to_string(res.result_int());
        } else {
          try {
            const auto j = nlohmann::json::parse(res.body());
            if (j["entries"].empty() || j["entries"][0]["headword"] != ask.headword)
              why = "first entry is not " + ask.headword;
          } catch (const std::exception& e) {
            why = std::string("not JSON: ") + e.what();
          }
          const std::string timing(res["Server-Timing"]);
          const std::size_t at = timing.find("dur=");
          if (at != std::string::npos) theirs.push_back(std::stod(timing.substr(at + 4)));
        }
        if (!why.empty()) {
          ++wrong;
          if (error.empty()) error = ask.target + ": " + why;
        }
        mine.push_back(ms);
      }
      requests += done;
      errors += wrong;
      std::lock_guard<std::mutex> lock(mutex);
      client_ms.insert(client_ms.end(), mine.begin(), mine.end());
      server_ms.insert(server_ms.end(), theirs.begin(), theirs.end());
      if (first_error.empty()) first_error = error;
    });
  }
  for (std::thread& t : threads) t.join();
  std::printf("requests %ld errors %ld rps %.0f client_p50_ms %.3f client_p99_ms %.3f server_p50_ms %.3f server_p99_ms %.3f\n",
              requests.load(), errors.load(), static_cast<double>(requests.load()) / seconds,
              Percentile(client_ms, 0.5), Percentile(client_ms, 0.99), Percentile(server_ms, 0.5),
              Percentile(server_ms, 0.99));
  if (errors > 0 || requests == 0) {
    std::fprintf(stderr, "load-client: %s\n", first_error.empty() ? "no request made" : first_error.c_str());
    return 1;
  }
  return 0;
}
