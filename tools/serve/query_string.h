// The request target: its path and its query parameters, decoded strictly.
//
// A percent sign must be followed by two hexadecimal digits, and every
// decoded value must be well-formed UTF-8 (no overlong forms, no
// surrogates); anything else is refused, never guessed at. In the query,
// "+" stands for a space, as browsers' forms send it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "query/euc_utf8.h"  // IsUtf8

namespace zelk {

struct ParsedTarget {
  std::string path;   // decoded, but for an encoded slash, kept as "%2F"
  std::vector<std::pair<std::string, std::string>> params;  // decoded, in order
  bool ok = false;    // false: bad percent-encoding or UTF-8 somewhere
  std::string error;  // when not ok: what was wrong, for the client
};

ParsedTarget ParseTarget(std::string_view target);

// Decodes %XX (and "+" as a space when plus_is_space); false on a "%" not
// followed by two hexadecimal digits.
bool PercentDecode(std::string_view text, bool plus_is_space, std::string& out);

// The number of Unicode characters of well-formed UTF-8 text.
std::size_t Utf8Length(std::string_view text);

// The first value of param name, or null.
const std::string* Param(const ParsedTarget& target, std::string_view name);

}  // namespace zelk
