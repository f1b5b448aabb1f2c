// A bounded load on zelk-serve, for its load test and its benchmark:
//   load-client URL SECONDS CLIENTS [WORD=HEADWORD...]
// CLIENTS threads, each with one keep-alive connection, ask in turn for
// each WORD (URL-encoded) for SECONDS, and check every answer: status 200,
// JSON, and HEADWORD as the first entry. Prints one line of figures:
//   requests N errors E rps R client_p50_ms A client_p99_ms B server_p50_ms C server_p99_ms D
// (server times from the Server-Timing header). Exit status 0 when every
// answer was right, 1 otherwise (the first wrong one is printed).
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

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
  const int port = std::stoi(url.substr(colon + 1));
  const double seconds = std::stod(argv[2]);
  const int clients = std::stoi(argv[3]);
  std::vector<Ask> asks;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    const std::size_t eq = a.find('=');
    asks.push_back({"/api/search?limit=20&q=" + a.substr(0, eq), a.substr(eq + 1)});
  }

  std::atomic<long> requests{0}, errors{0};
  std::mutex mutex;
  std::vector<double> client_ms, server_ms;
  std::string first_error;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client(host, port);
      client.set_keep_alive(true);
      client.set_read_timeout(10, 0);
      std::vector<double> mine, theirs;
      std::string error;
      long done = 0, wrong = 0;
      for (std::size_t i = static_cast<std::size_t>(c); std::chrono::steady_clock::now() < until; ++i) {
        const Ask& ask = asks[i % asks.size()];
        const auto t0 = std::chrono::steady_clock::now();
        const auto res = client.Get(ask.target.c_str());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++done;
        std::string why;
        if (!res) {
          why = "no answer (" + httplib::to_string(res.error()) + ")";
        } else if (res->status != 200) {
          why = "status " + std::to_string(res->status);
        } else {
          try {
            const auto j = nlohmann::json::parse(res->body);
            if (j["entries"].empty() || j["entries"][0]["headword"] != ask.headword)
              why = "first entry is not " + ask.headword;
          } catch (const std::exception& e) {
            why = std::string("not JSON: ") + e.what();
          }
          const std::string timing = res->get_header_value("Server-Timing");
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
