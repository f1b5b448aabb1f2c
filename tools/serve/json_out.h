// JSON text written straight into a string, for the search answer: each
// answer of the page is tens of kilobytes of small strings, which a
// document tree would allocate and free one by one.
#pragma once

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "query/euc_utf8.h"

namespace zelk {

namespace json_detail {
// The bytes a JSON string cannot hold as they are: the control characters,
// the quote and the backslash.
constexpr std::array<bool, 256> kMustEscape = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = t['\\'] = true;
  return t;
}();
inline bool NeedsEscape(std::string_view s) {
  for (char ch : s)
    if (kMustEscape[static_cast<unsigned char>(ch)]) return true;
  return false;
}
}  // namespace json_detail

// Values follow keys or one another; commas are placed here. Strings must
// be UTF-8 (the EUC-JP ones are converted, and what does not convert is
// U+FFFD); quotes, backslashes and control characters are escaped.
class JsonOut {
 public:
  explicit JsonOut(std::string& out) : out_(out) {}

  JsonOut& Object() { return Begin('{'); }
  JsonOut& Array() { return Begin('['); }
  JsonOut& End(char close) {
    out_ += close;
    first_ = false;
    return *this;
  }
  JsonOut& EndObject() { return End('}'); }
  JsonOut& EndArray() { return End(']'); }
  JsonOut& Key(std::string_view key) {
    Separate();
    Quoted(key);
    out_ += ':';
    first_ = true;
    return *this;
  }
  // A key written in the source ("headword"): its quotes and colon go in
  // with it, in one append (the keys of an answer are most of its appends).
  template <std::size_t N>
  JsonOut& Key(const char (&key)[N]) {
    const std::size_t size = std::char_traits<char>::length(key);
    if (NeedsEscape(std::string_view(key, size))) return Key(std::string_view(key, size));
    char quoted[N + 2];
    quoted[0] = '"';
    std::char_traits<char>::copy(quoted + 1, key, size);
    quoted[size + 1] = '"';
    quoted[size + 2] = ':';
    Separate();
    out_.append(quoted, size + 3);
    first_ = true;
    return *this;
  }
  JsonOut& String(std::string_view utf8) {
    Separate();
    Quoted(utf8);
    return *this;
  }
  // Converted straight into the answer; only a string that holds a byte to
  // escape (a quote, a backslash, a control character) is written again.
  JsonOut& EucString(std::string_view euc) {
    Separate();
    out_ += '"';
    const std::size_t from = out_.size();
    EucToUtf8().Append(euc, out_);
    if (NeedsEscape(std::string_view(out_).substr(from))) {
      scratch_.assign(out_, from, std::string::npos);
      out_.resize(from);
      Escaped(scratch_);
    }
    out_ += '"';
    return *this;
  }
  JsonOut& Number(std::size_t n) {
    Separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out_.append(digits, end);
    return *this;
  }
  JsonOut& Bool(bool b) {
    Separate();
    out_ += b ? "true" : "false";
    return *this;
  }
  JsonOut& Null() {
    Separate();
    out_ += "null";
    return *this;
  }

 private:
  JsonOut& Begin(char open) {
    Separate();
    out_ += open;
    first_ = true;
    return *this;
  }
  void Separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  static bool NeedsEscape(std::string_view s) { return json_detail::NeedsEscape(s); }
  // Most strings (every key, nearly every value) hold nothing to escape:
  // those are appended whole.
  void Quoted(std::string_view s) {
    out_ += '"';
    if (NeedsEscape(s))
      Escaped(s);
    else
      out_.append(s);
    out_ += '"';
  }
  void Escaped(std::string_view s) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (!json_detail::kMustEscape[c]) continue;
      out_.append(s.data() + plain, i - plain);
      plain = i + 1;
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", c);
        out_ += esc;
      }
    }
    out_.append(s.data() + plain, s.size() - plain);
  }

  std::string& out_;
  std::string scratch_;
  bool first_ = true;
};

}  // namespace zelk
