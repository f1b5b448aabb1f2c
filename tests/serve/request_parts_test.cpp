// The parts of a request zelk-serve checks before any handler: the target's
// decoding, the head's limits and its preparation, the Host rule.
#include <gtest/gtest.h>

#include <string>

#include "handlers.h"
#include "query_string.h"
#include "request_head.h"

namespace zelk::test {
namespace {

// The functions tested here take plain text and return a result, so most tests are tables of
// inputs with the outcome wanted for each. ParseTarget splits and decodes a target, ScanHead looks
// for the end of a head within the limits, PrepareHead turns a head into fields and a rewritten
// text, and HostAllowed compares a Host value with the address listened on. Refusals are ordinary
// results, told by ok, a state or false, and a refused target or head must also carry an error
// text.
TEST(ParseTarget, DecodesPathAndParametersStrictly) {
  static const struct {
    const char* target;
    bool ok;
    const char* path;
    const char* q;  // the first q, or null
  } kCases[] = {
      {"/", true, "/", nullptr},
      {"/api/search?q=cat&limit=5", true, "/api/search", "cat"},
      {"/api/search?q=%E7%8C%AB", true, "/api/search", "猫"},
      {"/api/search?q=to+eat", true, "/api/search", "to eat"},
      {"/api/search?q=a%2Bb", true, "/api/search", "a+b"},
      {"/api/search?q=first&q=second", true, "/api/search", "first"},
      {"/api/search?&&q=x&", true, "/api/search", "x"},
      {"/api/search?q=", true, "/api/search", ""},
      {"/a%20b", true, "/a b", nullptr},
      {"/%2e%2e/%2e%2e/etc/passwd", true, "/../../etc/passwd", nullptr},
      // An encoded slash does not part the path: no route is reached by it.
      {"/api%2fsearch?q=cat", true, "/api%2Fsearch", "cat"},
      {"/api%2Fsearch", true, "/api%2Fsearch", nullptr},
      {"/%2F%2f", true, "/%2F%2F", nullptr},
      {"/api/search?q=a%2Fb", true, "/api/search", "a/b"},
      {"/api/search?q=%", false, nullptr, nullptr},
      {"/api/search?q=%4", false, nullptr, nullptr},
      {"/api/search?q=%zz", false, nullptr, nullptr},
      {"/api/search?q=%FF", false, nullptr, nullptr},         // not UTF-8
      {"/api/search?q=%C0%AF", false, nullptr, nullptr},      // overlong "/"
      {"/api/search?q=%ED%A0%80", false, nullptr, nullptr},   // a surrogate
      {"/api/search?q=%E7%8C", false, nullptr, nullptr},      // cut short
      {"/%FF", false, nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.target);
    const ParsedTarget t = ParseTarget(c.target);
    ASSERT_EQ(t.ok, c.ok) << t.error;
    // After a refusal only the error is checked; path and q are null in these rows and must not be
    // compared.
    if (!c.ok) {
      EXPECT_FALSE(t.error.empty());
      continue;
    }
    EXPECT_EQ(t.path, c.path);
    // Param returns a pointer so that "q=" and no q at all can be told apart: the first gives an
    // empty string, the second null.
    const std::string* q = Param(t, "q");
    if (c.q) {
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(*q, c.q);
    } else {
      EXPECT_EQ(q, nullptr);
    }
  }
}

// 𠮟 lies outside the basic plane and takes four bytes, so "𠮟る" is seven bytes but two characters.
// Of the two refused strings, one stops before its third byte, and the other begins with F5, which
// would encode a value above U+10FFFF.
TEST(Utf8, LengthCountsCharacters) {
  EXPECT_EQ(Utf8Length("cat"), 3u);
  EXPECT_EQ(Utf8Length("食べる"), 3u);
  EXPECT_EQ(Utf8Length("𠮟る"), 2u);
  EXPECT_TRUE(IsUtf8("食べる 𠮟"));
  EXPECT_FALSE(IsUtf8("\xE3\x81"));
  EXPECT_FALSE(IsUtf8("\xF5\x80\x80\x80"));
}

TEST(ScanHead, FindsTheEndAndEnforcesTheLimits) {
  const std::string line(kMaxRequestLine, 'a');
  // The fill alone is as long as the limit, so the name and line end around it put the header
  // over.
  const std::string header = "X-Fill: " + std::string(kMaxHeaderBytes, 'b') + "\r\n";
  // The end is the offset just past the blank line. In the first row it is 16 + 9 + 2 = 27; with
  // bare line feeds it is 15 + 8 + 1 = 24. In the third, the leading blank line counts and the
  // "GET" after the head does not: 2 + 16 + 2 = 20. For the longest line allowed, "GET /" and "
  // HTTP/1.1" take 14 bytes, hence the subtraction, and two line ends add the 4.
  static const struct {
    std::string received;
    HeadState state;
    std::size_t end;
  } kCases[] = {
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", HeadState::kComplete, 27},
      {"GET / HTTP/1.1\nHost: x\n\n", HeadState::kComplete, 24},
      {"\r\nGET / HTTP/1.1\r\n\r\nGET", HeadState::kComplete, 20},
      {"GET / HTTP/1.1\r\nHost: x\r\n", HeadState::kIncomplete, 0},
      {"GET / HTT", HeadState::kIncomplete, 0},
      {"", HeadState::kIncomplete, 0},
      // A request line of exactly the limit passes; one more byte does not,
      // whether or not its end has come.
      {"GET /" + line.substr(0, kMaxRequestLine - 14) + " HTTP/1.1\r\n\r\n", HeadState::kComplete,
       kMaxRequestLine + 4},
      {"GET /" + line + " HTTP/1.1\r\n\r\n", HeadState::kLineTooLong, 0},
      {"GET /" + line, HeadState::kLineTooLong, 0},
      {"GET / HTTP/1.1\r\n" + header + "\r\n", HeadState::kHeadersTooLong, 0},
      {"GET / HTTP/1.1\r\n" + header, HeadState::kHeadersTooLong, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.received.substr(0, 40));
    const HeadScan scan = ScanHead(c.received);
    EXPECT_EQ(scan.state, c.state);
    // The end has a meaning only for a complete head; the 0 in the other rows is not compared.
    if (c.state == HeadState::kComplete) {
      EXPECT_EQ(scan.end, c.end);
    }
  }
}

TEST(PrepareHead, ReadsTheRequestThroughTheParser) {
  // The input mixes a leading blank line, bare line feeds and a lower-case header name, to show
  // what the rewriting changes and what it keeps.
  const PreparedHead p = PrepareHead(
      "\r\nGET /api/search?q=cat HTTP/1.1\nhost: 127.0.0.1:8423\nAccept-Encoding: gzip, br\n"
      "Content-Length: 0\nX-Other: kept\n\n");
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.method, "GET");
  EXPECT_EQ(p.target, "/api/search?q=cat");
  EXPECT_EQ(p.version, "HTTP/1.1");
  EXPECT_TRUE(p.has_host);
  EXPECT_EQ(p.host, "127.0.0.1:8423");
  // A Content-Length of 0 announces no body, whereas a length of 12 or a chunked encoding, below,
  // does.
  EXPECT_FALSE(p.has_body);
  EXPECT_TRUE(p.keep_alive);
  // The blank line in front is gone and each line ends in CRLF, while the names keep their case
  // and the headers their order.
  EXPECT_EQ(p.head,
            "GET /api/search?q=cat HTTP/1.1\r\nhost: 127.0.0.1:8423\r\nAccept-Encoding: gzip, br\r\n"
            "Content-Length: 0\r\nX-Other: kept\r\n\r\n");
  EXPECT_TRUE(PrepareHead("POST / HTTP/1.1\r\nContent-Length: 12\r\n\r\n").has_body);
  EXPECT_TRUE(PrepareHead("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n").has_body);
  EXPECT_FALSE(PrepareHead("GET / HTTP/1.1\r\n\r\n").has_host);
  // Without a Connection header, HTTP/1.1 keeps the connection and HTTP/1.0 closes it; the header
  // overrides either default.
  EXPECT_FALSE(PrepareHead("GET / HTTP/1.0\r\n\r\n").keep_alive);
  EXPECT_TRUE(PrepareHead("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").keep_alive);
  EXPECT_FALSE(PrepareHead("GET / HTTP/1.1\r\nConnection: close\r\n\r\n").keep_alive);
  // A method the server does not serve is still a request (405 later).
  EXPECT_EQ(PrepareHead("BREW /pot HTTP/1.1\r\nHost: x\r\n\r\n").method, "BREW");
}

// Heads that must be refused as a whole: 400, and no byte after them read
// as another request.
TEST(PrepareHead, RefusesWhatCannotBeReadExactly) {
  using namespace std::string_literals;
  // The head with a NUL needs the s suffix: built from a plain literal, the string would end at
  // the NUL and the rest of the head would be lost.
  static const std::string kHeads[] = {
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: attacker.example\r\n\r\n",  // a second Host
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nhOsT: 127.0.0.1\r\n\r\n",  // the same twice
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\0.evil\r\n\r\n"s,            // a NUL in it
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\x01\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
      "GET / HTTP/9\r\n\r\n",
      "GET /\r\n\r\n",
      "GET  / HTTP/1.1\r\n\r\n",
      "GET / HTTP/1.1\r\nNo colon here\r\n\r\n",
      "GET / HTTP/1.1\r\nBad Name: x\r\n\r\n",
      "G\x7fT / HTTP/1.1\r\n\r\n",
      "\r\n\r\n",
  };
  for (const std::string& head : kHeads) {
    SCOPED_TRACE(head);
    const PreparedHead p = PrepareHead(head);
    EXPECT_FALSE(p.ok);
    EXPECT_FALSE(p.error.empty());
  }
}

TEST(HostAllowed, OnlyTheServersOwnNames) {
  const HostRule loopback{"127.0.0.1", 8423};
  const HostRule v6{"::1", 8423};
  const HostRule any{"0.0.0.0", 8423};
  static const struct {
    const HostRule* rule;
    const char* host;
    bool allowed;
  } kCases[] = {
      {&loopback, "127.0.0.1:8423", true},
      {&loopback, "127.0.0.1", true},
      {&loopback, "localhost:8423", true},
      {&loopback, "LocalHost:8423", true},
      {&loopback, "localhost", true},
      {&loopback, "127.0.0.1:8424", false},    // another port
      {&loopback, "127.0.0.1:", false},
      {&loopback, "127.0.0.2:8423", false},    // another address
      {&loopback, "attacker.example:8423", false},  // a name that resolves here: rebinding
      {&loopback, "localhost.attacker.example", false},
      {&loopback, "", false},
      {&loopback, "[::1]:8423", false},
      {&v6, "[::1]:8423", true},
      {&v6, "[0:0::1]:8423", true},
      {&v6, "::1", false},                     // an IPv6 address must be in brackets
      {&v6, "[127.0.0.1]:8423", false},
      {&any, "192.168.1.20:8423", true},       // listening on all: any address, no name
      {&any, "[fe80::1]:8423", true},
      {&any, "0.0.0.0:8423", false},
      {&any, "my-laptop.local:8423", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(HostAllowed(*c.rule, c.host), c.allowed);
  }
}

}  // namespace
}  // namespace zelk::test
