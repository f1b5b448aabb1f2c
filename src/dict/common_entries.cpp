// Choosing the common entries of an EDICT-style file that fit the index build.
#include "dict/common_entries.h"

#include <algorithm>
#include <vector>

namespace zelk {

uint32_t EntriesOfLine(const DictState& dict, std::string_view line) {
  // A line that ends in LF starts and ends outside a word, so the entries of
  // chosen lines add up to the entries of their concatenation.
  ScanState st;
  const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
  const uint8_t lf = '\n';
  const std::size_t unbounded = static_cast<std::size_t>(-1);
  ScanWords(dict, st, bytes, line.size(), 0, nullptr, unbounded);
  ScanWords(dict, st, &lf, 1, 0, nullptr, unbounded);
  return st.indptr - 1;
}

FittedLines FitCommonEntries(const DictState& dict, std::string_view source, std::size_t capacity) {
  struct Line {
    std::string_view text;
    uint32_t entries;
    std::size_t order;
  };
  std::vector<Line> marked;
  std::string_view header;
  bool have_header = false;
  for (std::size_t at = 0; at < source.size();) {
    std::size_t end = std::min(source.find('\n', at), source.size());
    std::string_view line = source.substr(at, end - at);
    if (!have_header) {
      header = line;
      have_header = true;
    } else if (line.find("(P)") != std::string_view::npos) {
      marked.push_back({line, EntriesOfLine(dict, line), marked.size()});
    }
    at = end + 1;
  }

  FittedLines fit;
  fit.marked = marked.size();
  // Slot 0 holds the stamp, so capacity - 1 entries fit. One slot more is
  // kept free: the build counts a stop word before giving its slot back, and
  // with the table full that count alone would overflow it.
  const uint64_t room = capacity > 2 ? capacity - 2 : 0;
  uint64_t used = 0;
  if (have_header) {
    uint32_t n = EntriesOfLine(dict, header);
    if (n <= room) {
      used = n;
      fit.first_line_kept = true;
    }
  }
  std::vector<Line> by_size = marked;
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const Line& a, const Line& b) { return a.entries < b.entries; });
  std::vector<bool> chosen(marked.size(), false);
  for (const Line& line : by_size) {
    if (used + line.entries > room) break;  // every later line is at least as large
    used += line.entries;
    chosen[line.order] = true;
  }

  auto put = [&fit](std::string_view line) {
    fit.text.append(line);
    fit.text += '\n';
    ++fit.lines;
  };
  if (fit.first_line_kept) put(header);
  for (const Line& line : marked)
    if (chosen[line.order]) put(line.text);
  fit.entries = static_cast<uint32_t>(used);
  return fit;
}

}  // namespace zelk
