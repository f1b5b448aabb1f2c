// The parts of a dictionary line in EDICT's layout, as the query index and
// the engine read them: `HEADWORD [READING] /gloss/gloss/.../`.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelk {

// A byte range of the line.
struct Span {
  uint32_t at = 0, end = 0;
  bool empty() const { return at >= end; }
};

// One gloss: its body without the leading tags and sense number, and the
// body again without a trailing parenthesised note ("cat (esp. the
// domestic cat)" is also "cat").
struct GlossPart {
  Span body;
  uint32_t bare_end = 0;  // the body's end without its note; body.end when none
  uint32_t sense = 1;     // the sense it belongs to, from "(2)" and the like
  bool demoted = false;   // its sense is tagged (arch), (obs) or (rare)
  uint32_t number = 0;    // its place among the line's glosses, from 0
};

struct EntryParts {
  static constexpr int kMostHeadwords = 8;
  Span headwords[kMostHeadwords];  // the headword, or each part of a list split at ';'
  int headword_count = 0;
  Span readings[kMostHeadwords];
  int reading_count = 0;
  bool common = false;         // a gloss "(P)", or a part marked (P)
  bool demoted = false;        // (iK) (ik) (oK) (ok) anywhere in the line
  bool first_demoted = false;  // the first sense is (arch) (obs) or (rare)
  uint32_t glosses = 0;        // glosses, "(P)" not counted
};

inline bool IsGlossWordByte(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

namespace entry_detail {

inline bool Tag(std::string_view t, std::string_view name) {
  // t is the inside of one "(...)" group: comma-separated tags.
  std::size_t at = 0;
  while (at <= t.size()) {
    std::size_t end = t.find(',', at);
    if (end == std::string_view::npos) end = t.size();
    if (t.substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

inline bool AllDigits(std::string_view t) {
  if (t.empty() || t.size() > 3) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

inline bool OrthographyTag(std::string_view t) {
  return Tag(t, "iK") || Tag(t, "ik") || Tag(t, "oK") || Tag(t, "ok");
}
inline bool DemotingTag(std::string_view t) {
  return Tag(t, "arch") || Tag(t, "obs") || Tag(t, "rare");
}

// Splits [at, end) of a headword or reading field at ';', each part
// without a trailing "(...)" mark, which may say (P) or (iK).
inline void SplitField(std::string_view line, uint32_t at, uint32_t end, Span* out, int& count,
                       EntryParts& parts) {
  while (at < end && count < EntryParts::kMostHeadwords) {
    uint32_t stop = at;
    while (stop < end && line[stop] != ';') ++stop;
    uint32_t e = stop;
    while (e > at && line[e - 1] == ')') {
      uint32_t open = e - 1;
      while (open > at && line[open] != '(') --open;
      if (line[open] != '(' || open == at) break;
      const std::string_view mark = line.substr(open + 1, e - 1 - (open + 1));
      if (Tag(mark, "P")) parts.common = true;
      if (OrthographyTag(mark)) parts.demoted = true;
      e = open;
    }
    if (e > at) out[count++] = {at, e};
    at = stop + 1;
  }
}

}  // namespace entry_detail

// Reads line (without its newline) into parts, calling gloss(const
// GlossPart&) for every gloss with a body, in order.
template <class OnGloss>
void ReadEntry(std::string_view line, EntryParts& parts, OnGloss&& gloss) {
  using namespace entry_detail;
  const uint32_t n = static_cast<uint32_t>(line.size());
  uint32_t hw_end = 0;
  while (hw_end < n && line[hw_end] != ' ' && line[hw_end] != '/') ++hw_end;
  SplitField(line, 0, hw_end, parts.headwords, parts.headword_count, parts);
  uint32_t slash = hw_end;
  while (slash < n && line[slash] != '/') ++slash;
  for (uint32_t i = hw_end; i < slash; ++i) {
    if (line[i] != '[') continue;
    uint32_t close = i + 1;
    while (close < slash && line[close] != ']') ++close;
    if (close < slash) SplitField(line, i + 1, close, parts.readings, parts.reading_count, parts);
    break;
  }
  uint32_t sense = 1;
  bool sense_demoted = false;
  uint32_t at = slash + 1;
  while (at < n) {
    uint32_t end = at;
    while (end < n && line[end] != '/') ++end;
    const std::string_view whole = line.substr(at, end - at);
    if (whole == "(P)") {
      parts.common = true;
    } else if (!whole.empty() && whole.rfind("EntL", 0) != 0) {
      GlossPart g;
      uint32_t b = at;
      // Leading groups: "(n)", "(1)", "(uk)", "{food}", with spaces between.
      for (;;) {
        while (b < end && line[b] == ' ') ++b;
        if (b >= end || (line[b] != '(' && line[b] != '{')) break;
        const char close = line[b] == '(' ? ')' : '}';
        uint32_t c = b + 1;
        while (c < end && line[c] != close) ++c;
        if (c >= end) break;
        const std::string_view t = line.substr(b + 1, c - b - 1);
        if (close == ')') {
          if (AllDigits(t)) {
            uint32_t v = 0;
            for (char d : t) v = v * 10 + static_cast<uint32_t>(d - '0');
            sense = v;
            sense_demoted = false;
          }
          if (OrthographyTag(t)) parts.demoted = true;
          if (DemotingTag(t)) {
            sense_demoted = true;
            if (sense <= 1) parts.first_demoted = true;
          }
        }
        b = c + 1;
      }
      uint32_t e = end;
      while (e > b && line[e - 1] == ' ') --e;
      if (e > b) {
        g.body = {b, e};
        g.bare_end = e;
        if (line[e - 1] == ')') {
          int depth = 0;
          uint32_t open = e;
          while (open > b) {
            --open;
            if (line[open] == ')') ++depth;
            if (line[open] == '(' && --depth == 0) break;
          }
          if (depth == 0 && line[open] == '(' && open > b + 1 && line[open - 1] == ' ') {
            uint32_t bare = open - 1;
            while (bare > b && line[bare - 1] == ' ') --bare;
            if (bare > b) g.bare_end = bare;
          }
        }
        g.sense = sense;
        g.demoted = sense_demoted;
        g.number = parts.glosses++;
        gloss(static_cast<const GlossPart&>(g));
      }
    }
    at = end + 1;
  }
}

}  // namespace zelk
