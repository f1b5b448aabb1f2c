// Strict decoding of the request target.
#include "query_string.h"

#include <cstdint>

namespace zelk {

namespace {

// Splits a request target into a path and name-value pairs and decodes them, giving up at the
// first bad escape or malformed UTF-8. ParseTarget cuts at "?", "&" and "=" before it decodes, so
// an encoded separator stays data: "q=a%26b" is one parameter with the value "a&b". Path and query
// both end in PercentDecode, but only the query reads "+" as a space. Param then searches the
// decoded pairs.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path decoded, but for an encoded slash, which stays "%2F": a slash
// the client encoded does not part the path, so "/api%2fsearch" is no
// route of this server.
bool DecodePath(std::string_view path, std::string& out) {
  std::string part;
  out.clear();
  while (true) {
    std::size_t slash = std::string_view::npos;
    for (std::size_t i = 0; i + 2 < path.size(); ++i)
      if (path[i] == '%' && path[i + 1] == '2' && (path[i + 2] == 'F' || path[i + 2] == 'f')) {
        slash = i;
        break;
      }
    // Decodes the piece before the encoded slash, or all that is left when there is none. "/a%2Fb"
    // gives "/a", then "%2F", then "b" on the next round.
    if (!PercentDecode(path.substr(0, slash), false, part)) return false;
    out += part;
    if (slash == std::string_view::npos) return true;
    out += "%2F";
    path.remove_prefix(slash + 3);
  }
}

}  // namespace

bool PercentDecode(std::string_view text, bool plus_is_space, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text, so a "%" or "%4" at the end is refused.
      if (i + 2 >= text.size()) return false;
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      // "%E7" gives 14 << 4 | 7 = 231, one byte; a character of several bytes is built up over
      // several escapes, so UTF-8 can be checked only after decoding.
      out += static_cast<char>(hi << 4 | lo);
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return true;
}

std::size_t Utf8Length(std::string_view text) {
  // Counts the bytes that do not continue a character: 猫 is E7 8C AB, and only E7 counts.
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

ParsedTarget ParseTarget(std::string_view target) {
  ParsedTarget t;
  const std::size_t mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  if (!DecodePath(path, t.path) || !IsUtf8(t.path)) {
    t.error = "the path is not valid percent-encoded UTF-8";
    return t;
  }
  if (mark != std::string_view::npos) {
    std::string_view query = target.substr(mark + 1);
    const std::size_t hash = query.find('#');
    query = query.substr(0, hash);
    while (!query.empty()) {
      const std::size_t amp = query.find('&');
      const std::string_view pair = query.substr(0, amp);
      query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
      if (pair.empty()) continue;
      // The first "=" parts the pair, so "a=b=c" has the value "b=c"; without one the whole pair
      // is the name and the value is empty.
      const std::size_t eq = pair.find('=');
      std::string name, value;
      if (!PercentDecode(pair.substr(0, eq), true, name) ||
          (eq != std::string_view::npos && !PercentDecode(pair.substr(eq + 1), true, value))) {
        t.error = "the query holds a '%' that is not followed by two hexadecimal digits";
        return t;
      }
      if (!IsUtf8(name) || !IsUtf8(value)) {
        t.error = "the query is not valid UTF-8";
        return t;
      }
      t.params.emplace_back(std::move(name), std::move(value));
    }
  }
  t.ok = true;
  return t;
}

const std::string* Param(const ParsedTarget& target, std::string_view name) {
  // The pointer leads into target.params, so it holds only while target lives unchanged.
  for (const auto& [n, v] : target.params)
    if (n == name) return &v;
  return nullptr;
}

}  // namespace zelk
