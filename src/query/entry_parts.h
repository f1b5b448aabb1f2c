// The parts of a dictionary line in EDICT's layout, as the query index and
// the engine read them: `HEADWORD [READING] /gloss/gloss/.../`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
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
  bool marked = false;    // its sense is of a register, (hon) (col) (sl) ..., or an affix only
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
  bool first_marked = false;   // the first sense is of a register
  uint32_t glosses = 0;        // glosses, "(P)" not counted
  uint32_t senses = 0;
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

// The tags of EDICT's leading groups: parts of speech, fields, registers,
// notes on the spelling. A group of anything else ("(rip) open") is text.
inline bool KnownTag(std::string_view t) {
  static constexpr std::string_view kTags[] = {
    "Buddh",
    "Christn",
    "MA",
    "P",
    "Shinto",
    "X",
    "abbr",
    "adj",
    "adj-f",
    "adj-i",
    "adj-ix",
    "adj-kari",
    "adj-ku",
    "adj-na",
    "adj-nari",
    "adj-no",
    "adj-pn",
    "adj-shiku",
    "adj-t",
    "adv",
    "adv-to",
    "anat",
    "arch",
    "archit",
    "astron",
    "ateji",
    "aux",
    "aux-adj",
    "aux-v",
    "aviat",
    "baseb",
    "biochem",
    "biol",
    "bot",
    "bus",
    "char",
    "chem",
    "chn",
    "col",
    "comp",
    "conj",
    "cop",
    "cop-da",
    "ctr",
    "dated",
    "derog",
    "eK",
    "econ",
    "ek",
    "engr",
    "exp",
    "fam",
    "fem",
    "finc",
    "food",
    "genet",
    "geol",
    "geom",
    "gikun",
    "hanaf",
    "hist",
    "hon",
    "hum",
    "iK",
    "id",
    "ik",
    "int",
    "io",
    "joc",
    "law",
    "ling",
    "litf",
    "m-sl",
    "mahj",
    "male",
    "male-sl",
    "math",
    "med",
    "mil",
    "music",
    "n",
    "n-adv",
    "n-pref",
    "n-suf",
    "n-t",
    "net-sl",
    "num",
    "oK",
    "obs",
    "obsc",
    "ok",
    "on-mim",
    "pej",
    "physics",
    "pn",
    "poet",
    "pol",
    "pref",
    "proverb",
    "prt",
    "rare",
    "sens",
    "shogi",
    "sl",
    "sports",
    "suf",
    "sumo",
    "tradem",
    "uK",
    "uk",
    "unc",
    "v1",
    "v1-s",
    "v2a",
    "v2a-s",
    "v2b-k",
    "v2b-s",
    "v2d-k",
    "v2d-s",
    "v2g-k",
    "v2g-s",
    "v2h-k",
    "v2h-s",
    "v2k-k",
    "v2k-s",
    "v2m-k",
    "v2m-s",
    "v2n-k",
    "v2n-s",
    "v2r",
    "v2r-k",
    "v2r-s",
    "v2s-s",
    "v2t-k",
    "v2t-s",
    "v2w-s",
    "v2y-k",
    "v2y-s",
    "v2z-s",
    "v4b",
    "v4g",
    "v4h",
    "v4k",
    "v4m",
    "v4n",
    "v4r",
    "v4s",
    "v4t",
    "v5",
    "v5aru",
    "v5b",
    "v5g",
    "v5k",
    "v5k-s",
    "v5m",
    "v5n",
    "v5r",
    "v5r-i",
    "v5s",
    "v5t",
    "v5u",
    "v5u-s",
    "v5z",
    "vi",
    "vidg",
    "vk",
    "vn",
    "vr",
    "vs",
    "vs-c",
    "vs-i",
    "vs-s",
    "vt",
    "vulg",
    "vz",
    "yoji",
    "zool"};
  if (!t.empty() && t.back() == ':') return true;  // a dialect: "(ksb:)"
  return std::binary_search(std::begin(kTags), std::end(kTags), t);
}

inline bool TagGroup(std::string_view t) {
  std::size_t at = 0;
  while (at <= t.size()) {
    std::size_t end = t.find(',', at);
    if (end == std::string_view::npos) end = t.size();
    if (!KnownTag(t.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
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
// A part-of-speech group of affixes only: "(suf)", "(n-suf)", "(pref,ctr)".
inline bool AffixGroup(std::string_view t) {
  if (t.empty()) return false;
  std::size_t at = 0;
  while (at <= t.size()) {
    std::size_t end = t.find(',', at);
    if (end == std::string_view::npos) end = t.size();
    const std::string_view tag = t.substr(at, end - at);
    if (tag != "suf" && tag != "pref" && tag != "n-suf" && tag != "n-pref" && tag != "ctr")
      return false;
    at = end + 1;
  }
  return true;
}
// The tags of a register other than the plain one.
inline bool RegisterTag(std::string_view t) {
  for (std::string_view r : {"hon", "hum", "pol", "col", "sl", "vulg", "male", "fem", "chn", "fam",
                             "derog", "net-sl", "m-sl", "male-sl", "X", "joc", "pej", "poet", "abbr"})
    if (Tag(t, r)) return true;
  return false;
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
  bool sense_marked = false;
  uint32_t last_sense = 0;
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
      bool demoting = false, marking = false;  // tags of this gloss's groups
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
            if (v != sense) {
              sense = v;
              sense_demoted = false;
              sense_marked = false;
            }
          } else if (!TagGroup(t)) {
            break;
          }
          if (OrthographyTag(t)) parts.demoted = true;
          demoting = demoting || DemotingTag(t);
          marking = marking || RegisterTag(t) || AffixGroup(t);
        }
        b = c + 1;
      }
      // The groups before a sense number belong to the sense it starts.
      sense_demoted = sense_demoted || demoting;
      sense_marked = sense_marked || marking;
      if (sense <= 1) {
        parts.first_demoted = parts.first_demoted || sense_demoted;
        parts.first_marked = parts.first_marked || sense_marked;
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
        g.marked = sense_marked;
        if (sense != last_sense) ++parts.senses;
        last_sense = sense;
        g.number = parts.glosses++;
        gloss(static_cast<const GlossPart&>(g));
      }
    }
    at = end + 1;
  }
}

}  // namespace zelk
