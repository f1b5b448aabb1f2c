// An English-Japanese dictionary's translations as a sorted table of
// hashed pairs.
#include "query/translations.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "query/euc_utf8.h"
#include "query/query_error.h"

namespace zelk {

namespace {

// A 64-bit hash (FNV-1a) of the English word folded to lower case, with a
// verb's leading "to " set aside, and the Japanese word's bytes; the low
// two bits are left for the place. Some hundred thousand pairs are not
// expected to meet.
uint64_t PairKey(std::string_view english, std::string_view word) {
  if (english.size() > 3 && (english[0] | 0x20) == 't' && (english[1] | 0x20) == 'o' && english[2] == ' ')
    english.remove_prefix(3);
  uint64_t h = 14695981039346656037ull;
  for (char c : english) {
    const unsigned char u = static_cast<unsigned char>(c);
    h = (h ^ (u >= 'A' && u <= 'Z' ? u | 0x20 : u)) * 1099511628211ull;
  }
  h = (h ^ '\t') * 1099511628211ull;
  for (char c : word) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h & ~uint64_t{3};
}

// A number in dictd's base 64 (A-Z a-z 0-9 + /); -1 when it is none.
long long Base64Number(std::string_view s) {
  if (s.empty() || s.size() > 8) return -1;
  long long n = 0;
  for (char c : s) {
    int d;
    if (c >= 'A' && c <= 'Z') d = c - 'A';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
    else if (c >= '0' && c <= '9') d = c - '0' + 52;
    else if (c == '+') d = 62;
    else if (c == '/') d = 63;
    else return -1;
    n = n * 64 + d;
  }
  return n;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A translation line without its sense number ("3. ") and the number of
// a next sense that has no translations (" 2.").
std::string_view WithoutNumbers(std::string_view line) {
  line = Trim(line);
  const std::size_t dot = line.find(". ");
  if (dot != std::string_view::npos && AllDigits(line.substr(0, dot))) line = line.substr(dot + 2);
  const std::size_t space = line.rfind(' ');
  if (space != std::string_view::npos && line.size() > space + 2 && line.back() == '.' &&
      AllDigits(line.substr(space + 1, line.size() - space - 2)))
    line = line.substr(0, space);
  return Trim(line);
}

bool HasNonAscii(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

void Translations::Add(std::string_view english, std::string_view word, uint32_t place) {
  const uint64_t pair = PairKey(english, word) | (3 - std::min<uint32_t>(place, 2));
  pairs_.insert(std::upper_bound(pairs_.begin(), pairs_.end(), pair), pair);
}

uint32_t Translations::Place(std::string_view english, std::string_view word) const {
  if (pairs_.empty() || word.empty()) return 0;
  const uint64_t key = PairKey(english, word);
  // The best place of the pair is the last of its run.
  const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key | 3);
  if (it != pairs_.end() && (*it & ~uint64_t{3}) == key) return static_cast<uint32_t>(*it & 3);
  if (it != pairs_.begin() && (*(it - 1) & ~uint64_t{3}) == key) return static_cast<uint32_t>(*(it - 1) & 3);
  return 0;
}

namespace {

// An index row: where its text lies, and its headword in names.
struct Row {
  uint32_t at, length, name_at, name_length;
};

// The pairs of one translation line of the entries rows (English headwords
// in names), appended to pairs.
void TakeLine(std::string_view line, const std::vector<Row>& rows, const std::vector<std::size_t>& of,
              const std::string& names, std::vector<uint64_t>& pairs) {
  line = WithoutNumbers(line);
  if (!HasNonAscii(line)) return;
  uint32_t place = 0;
  for (std::size_t at = 0; at <= line.size();) {
    std::size_t comma = line.find(", ", at);
    if (comma == std::string_view::npos) comma = line.size();
    const std::string_view item = Trim(line.substr(at, comma - at));
    at = comma + 2;
    if (item.empty() || !HasNonAscii(item)) continue;
    std::string word;
    try {
      word = Utf8ToEuc(item);
    } catch (const QueryError&) {
      continue;  // a character EUC-JP has not: no word of an EUC-JP dictionary
    }
    for (const std::size_t r : of)
      pairs.push_back(PairKey(std::string_view(names).substr(rows[r].name_at, rows[r].name_length), word) |
                      (3 - std::min<uint32_t>(place, 2)));
    ++place;
  }
}

}  // namespace

bool Translations::ReadDictd(const std::string& base) {
  std::ifstream index_in(base + ".index", std::ios::binary);
  if (!index_in) return false;
  std::vector<Row> rows;
  std::string names;
  for (std::string row; std::getline(index_in, row);) {
    const std::size_t t1 = row.find('\t'), t2 = t1 == std::string::npos ? t1 : row.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    const std::string_view headword(row.data(), t1);
    // dictd's own entries (00-database-info...) are no English words.
    if (headword.empty() || headword.rfind("00-database", 0) == 0 || headword.rfind("00database", 0) == 0)
      continue;
    const long long at = Base64Number(std::string_view(row).substr(t1 + 1, t2 - t1 - 1));
    const long long length = Base64Number(std::string_view(row).substr(t2 + 1));
    if (at < 0 || length <= 0 || at + length > 0xFFFFFFFFll || headword.size() > 0xFFFF) continue;
    rows.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(length), static_cast<uint32_t>(names.size()),
                    static_cast<uint32_t>(headword.size())});
    names += headword;
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.at < b.at; });
  // The text is read line by line as it is unpacked, never whole: an
  // entry's first line is its headword, and each later line of words with
  // a Japanese one is a sense's translations (its English definition, the
  // line after it, holds no headword of a Japanese dictionary).
  gzFile f = gzopen((base + ".dict.dz").c_str(), "rb");
  if (!f) f = gzopen((base + ".dict").c_str(), "rb");
  if (!f) return false;
  std::vector<uint64_t> pairs;
  std::string line;
  char buffer[1 << 15];
  uint64_t offset = 0, line_at = 0;  // of the unpacked text: the next byte, the line's first
  std::size_t first = 0;  // rows before it end before the line
  std::vector<std::size_t> of;  // the rows whose text holds the line
  auto take = [&] {
    while (first < rows.size() && uint64_t{rows[first].at} + rows[first].length <= line_at) ++first;
    of.clear();
    bool headword = false;
    for (std::size_t r = first; r < rows.size() && rows[r].at <= line_at; ++r) {
      if (line_at >= uint64_t{rows[r].at} + rows[r].length) continue;
      of.push_back(r);
      headword = headword || rows[r].at == line_at;
    }
    if (!of.empty() && !headword) TakeLine(line, rows, of, names, pairs);
  };
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) {
    for (int i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        if (line.size() < 4096) line += buffer[i];
      } else {
        take();
        line.clear();
        line_at = offset + static_cast<uint64_t>(i) + 1;
      }
    }
    offset += static_cast<uint64_t>(n);
  }
  const bool read = n == 0;
  gzclose(f);
  if (!read) return false;
  if (!line.empty()) take();
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  pairs.shrink_to_fit();
  pairs_ = std::move(pairs);
  return !pairs_.empty();
}

}  // namespace zelk
