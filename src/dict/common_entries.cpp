// Choosing the common entries of an EDICT-style file that fit the index build.
#include "dict/common_entries.h"

namespace zelk {

FittedLines FitCommonEntries(const DictState& dict, std::string_view source, std::size_t capacity) {
  FittedLines fit;
  ScanState st;
  // Every chosen line ends in LF, so the image scan of the output is the
  // scan of its lines one after another, each starting outside a word.
  auto take = [&](std::string_view line) {
    ScanState next = st;
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    const uint8_t lf = '\n';
    if (!ScanWords(dict, next, bytes, line.size(), 0, nullptr, capacity)) return false;
    if (!ScanWords(dict, next, &lf, 1, 0, nullptr, capacity)) return false;
    st = next;
    fit.text.append(line);
    fit.text += '\n';
    ++fit.lines;
    return true;
  };

  std::size_t at = 0;
  bool first = true;
  while (at < source.size()) {
    std::size_t end = source.find('\n', at);
    if (end == std::string_view::npos) end = source.size();
    const std::string_view line = source.substr(at, end - at);
    if (first) {
      fit.first_line_kept = take(line);
      first = false;
    } else if (line.find("(P)") != std::string_view::npos && !take(line)) {
      fit.stopped_at = at;
      break;
    }
    at = end + 1;
  }
  fit.entries = st.indptr - 1;
  return fit;
}

}  // namespace zelk
