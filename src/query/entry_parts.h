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
  bool kana = false;      // its sense is (uk): usually written in kana
  uint32_t number = 0;    // its place among the line's glosses, from 0
};

struct EntryParts {
  static constexpr int kMostHeadwords = 8;
  Span headwords[kMostHeadwords];  // the headword, or each part of a list split at ';'
  int headword_count = 0;
  Span readings[kMostHeadwords];
  int reading_count = 0;
  // A spelling tag (iK) (ik) (oK) (ok) on the part itself: "思う;想う(iK)".
  bool headword_spelling[kMostHeadwords] = {};
  bool reading_spelling[kMostHeadwords] = {};
  bool common = false;         // a gloss "(P)", or a part marked (P)
  bool demoted = false;        // (iK) (ik) (oK) (ok) anywhere in the line
  bool spelling = false;       // one of them in a gloss's leading groups
  bool kana_spelling = false;  // (ik) or (ok) there: of the reading
  bool first_demoted = false;  // the first sense is (arch) (obs) or (rare)
  bool first_marked = false;   // the first sense is of a register
  uint32_t glosses = 0;        // glosses, "(P)" not counted
  uint32_t senses = 0;
  uint32_t live_senses = 0;    // senses not (arch) (obs) (rare)
};

inline bool IsGlossWordByte(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

namespace entry_detail {

// What a tag says of its entry or sense.
enum : uint8_t {
  kTagKnown = 1,      // one of EDICT's tags
  kTagSpelling = 2,   // (iK) (ik) (oK) (ok): an irregular or out-dated spelling
  kTagDemoting = 4,   // (arch) (obs) (rare)
  kTagRegister = 8,   // a register other than the plain one: (hon) (col) (sl) (abbr) ...
  kTagAffix = 16,     // a part of speech of affixes: (suf) (n-pref) (ctr)
  kTagKanaSpelling = 32,  // (ik) (ok): of the reading, not the kanji
  kTagKana = 64,      // (uk): usually written in kana
};

struct TagInfo {
  std::string_view name;
  uint8_t flags;
  bool operator<(std::string_view t) const { return name < t; }
};

// The tags of EDICT's leading groups: parts of speech, fields, registers,
// notes on the spelling, sorted by name.
inline uint8_t TagFlags(std::string_view t) {
  static constexpr TagInfo kTags[] = {
      {"Buddh", 0},
      {"Christn", 0},
      {"MA", 0},
      {"P", 0},
      {"Shinto", 0},
      {"X", kTagRegister},
      {"abbr", kTagRegister},
      {"adj", 0},
      {"adj-f", 0},
      {"adj-i", 0},
      {"adj-ix", 0},
      {"adj-kari", 0},
      {"adj-ku", 0},
      {"adj-na", 0},
      {"adj-nari", 0},
      {"adj-no", 0},
      {"adj-pn", 0},
      {"adj-shiku", 0},
      {"adj-t", 0},
      {"adv", 0},
      {"adv-to", 0},
      {"anat", 0},
      {"arch", kTagDemoting},
      {"archit", 0},
      {"astron", 0},
      {"ateji", 0},
      {"aux", 0},
      {"aux-adj", 0},
      {"aux-v", 0},
      {"aviat", 0},
      {"baseb", 0},
      {"biochem", 0},
      {"biol", 0},
      {"bot", 0},
      {"bus", 0},
      {"char", 0},
      {"chem", 0},
      {"chn", kTagRegister},
      {"col", kTagRegister},
      {"comp", 0},
      {"conj", 0},
      {"cop", 0},
      {"cop-da", 0},
      {"ctr", kTagAffix},
      {"dated", 0},
      {"derog", kTagRegister},
      {"eK", 0},
      {"econ", 0},
      {"ek", 0},
      {"engr", 0},
      {"exp", 0},
      {"fam", kTagRegister},
      {"fem", kTagRegister},
      {"finc", 0},
      {"food", 0},
      {"genet", 0},
      {"geol", 0},
      {"geom", 0},
      {"gikun", 0},
      {"hanaf", 0},
      {"hist", 0},
      {"hon", kTagRegister},
      {"hum", kTagRegister},
      {"iK", kTagSpelling},
      {"id", 0},
      {"ik", kTagSpelling | kTagKanaSpelling},
      {"int", 0},
      {"io", 0},
      {"joc", kTagRegister},
      {"law", 0},
      {"ling", 0},
      {"litf", 0},
      {"m-sl", kTagRegister},
      {"mahj", 0},
      {"male", kTagRegister},
      {"male-sl", kTagRegister},
      {"math", 0},
      {"med", 0},
      {"mil", 0},
      {"music", 0},
      {"n", 0},
      {"n-adv", 0},
      {"n-pref", kTagAffix},
      {"n-suf", kTagAffix},
      {"n-t", 0},
      {"net-sl", kTagRegister},
      {"num", 0},
      {"oK", kTagSpelling},
      {"obs", kTagDemoting},
      {"obsc", 0},
      {"ok", kTagSpelling | kTagKanaSpelling},
      {"on-mim", 0},
      {"pej", kTagRegister},
      {"physics", 0},
      {"pn", 0},
      {"poet", kTagRegister},
      {"pol", kTagRegister},
      {"pref", kTagAffix},
      {"proverb", 0},
      {"prt", 0},
      {"rare", kTagDemoting},
      {"sens", 0},
      {"shogi", 0},
      {"sl", kTagRegister},
      {"sports", 0},
      {"suf", kTagAffix},
      {"sumo", 0},
      {"tradem", 0},
      {"uK", 0},
      {"uk", kTagKana},
      {"unc", 0},
      {"v1", 0},
      {"v1-s", 0},
      {"v2a", 0},
      {"v2a-s", 0},
      {"v2b-k", 0},
      {"v2b-s", 0},
      {"v2d-k", 0},
      {"v2d-s", 0},
      {"v2g-k", 0},
      {"v2g-s", 0},
      {"v2h-k", 0},
      {"v2h-s", 0},
      {"v2k-k", 0},
      {"v2k-s", 0},
      {"v2m-k", 0},
      {"v2m-s", 0},
      {"v2n-k", 0},
      {"v2n-s", 0},
      {"v2r", 0},
      {"v2r-k", 0},
      {"v2r-s", 0},
      {"v2s-s", 0},
      {"v2t-k", 0},
      {"v2t-s", 0},
      {"v2w-s", 0},
      {"v2y-k", 0},
      {"v2y-s", 0},
      {"v2z-s", 0},
      {"v4b", 0},
      {"v4g", 0},
      {"v4h", 0},
      {"v4k", 0},
      {"v4m", 0},
      {"v4n", 0},
      {"v4r", 0},
      {"v4s", 0},
      {"v4t", 0},
      {"v5", 0},
      {"v5aru", 0},
      {"v5b", 0},
      {"v5g", 0},
      {"v5k", 0},
      {"v5k-s", 0},
      {"v5m", 0},
      {"v5n", 0},
      {"v5r", 0},
      {"v5r-i", 0},
      {"v5s", 0},
      {"v5t", 0},
      {"v5u", 0},
      {"v5u-s", 0},
      {"v5z", 0},
      {"vi", 0},
      {"vidg", 0},
      {"vk", 0},
      {"vn", 0},
      {"vr", 0},
      {"vs", 0},
      {"vs-c", 0},
      {"vs-i", 0},
      {"vs-s", 0},
      {"vt", 0},
      {"vulg", kTagRegister},
      {"vz", 0},
      {"yoji", 0},
      {"zool", 0}};
  if (!t.empty() && t.back() == ':') return kTagKnown;  // a dialect: "(ksb:)"
  const TagInfo* end = std::end(kTags);
  const TagInfo* at = std::lower_bound(std::begin(kTags), end, t);
  return at != end && at->name == t ? static_cast<uint8_t>(at->flags | kTagKnown) : 0;
}

// What a group "(a,b,c)" says: its tags' flags together; kTagKnown only when
// every tag is known, kTagAffix only when every tag is an affix's.
inline uint8_t GroupFlags(std::string_view t) {
  uint8_t any = 0, all = kTagKnown | kTagAffix;
  std::size_t at = 0;
  while (at <= t.size()) {
    std::size_t end = t.find(',', at);
    if (end == std::string_view::npos) end = t.size();
    const uint8_t f = TagFlags(t.substr(at, end - at));
    any |= f;
    all &= f;
    at = end + 1;
  }
  return static_cast<uint8_t>((any & ~(kTagKnown | kTagAffix)) | all);
}

inline bool AllDigits(std::string_view t) {
  if (t.empty() || t.size() > 3) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// Splits [at, end) of a headword or reading field at ';', each part
// without a trailing "(...)" mark, which may say (P) or (iK).
inline void SplitField(std::string_view line, uint32_t at, uint32_t end, Span* out,
                       bool* spelling, int& count, EntryParts& parts) {
  while (at < end && count < EntryParts::kMostHeadwords) {
    uint32_t stop = at;
    while (stop < end && line[stop] != ';') ++stop;
    uint32_t e = stop;
    bool tagged = false;
    while (e > at && line[e - 1] == ')') {
      uint32_t open = e - 1;
      while (open > at && line[open] != '(') --open;
      if (line[open] != '(' || open == at) break;
      const std::string_view mark = line.substr(open + 1, e - 1 - (open + 1));
      if (mark == "P") parts.common = true;
      if (GroupFlags(mark) & kTagSpelling) parts.demoted = tagged = true;
      e = open;
    }
    if (e > at) {
      spelling[count] = tagged;
      out[count++] = {at, e};
    }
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
  SplitField(line, 0, hw_end, parts.headwords, parts.headword_spelling, parts.headword_count,
             parts);
  uint32_t slash = hw_end;
  while (slash < n && line[slash] != '/') ++slash;
  for (uint32_t i = hw_end; i < slash; ++i) {
    if (line[i] != '[') continue;
    uint32_t close = i + 1;
    while (close < slash && line[close] != ']') ++close;
    if (close < slash)
      SplitField(line, i + 1, close, parts.readings, parts.reading_spelling, parts.reading_count,
                 parts);
    break;
  }
  uint32_t sense = 1;
  bool sense_demoted = false;
  bool sense_marked = false;
  bool sense_kana = false;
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
      bool demoting = false, marking = false, kana = false;  // tags of this gloss's groups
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
              sense_kana = false;
            }
          } else {
            const uint8_t flags = GroupFlags(t);
            if (!(flags & kTagKnown)) break;
            if (flags & kTagSpelling) parts.demoted = parts.spelling = true;
            if (flags & kTagKanaSpelling) parts.kana_spelling = true;
            kana = kana || (flags & kTagKana);
            demoting = demoting || (flags & kTagDemoting);
            marking = marking || (flags & (kTagRegister | kTagAffix));
          }
        }
        b = c + 1;
      }
      // The groups before a sense number belong to the sense it starts.
      sense_demoted = sense_demoted || demoting;
      sense_marked = sense_marked || marking;
      sense_kana = sense_kana || kana;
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
        g.kana = sense_kana;
        if (sense != last_sense) {
          ++parts.senses;
          if (!sense_demoted) ++parts.live_senses;
        }
        last_sense = sense;
        g.number = parts.glosses++;
        gloss(static_cast<const GlossPart&>(g));
      }
    }
    at = end + 1;
  }
}

}  // namespace zelk
