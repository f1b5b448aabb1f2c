// The parts of a dictionary line in EDICT's layout, as the query index, the
// engine and (through entry_line.h) every front end read them:
//   HEADWORD [READING] /(pos) (1) (misc) gloss/gloss/(pos) (2) gloss/(P)/EntL1234/
// Each gloss may open with groups in parentheses: tags of the table in
// entry_tags.h ("(v1,vt)", "(uk)", "(ksb:)") and a sense number "(2)".
// A group with a word that is no tag is the gloss's own text, and so is
// everything after it. The reading works on the line's EUC-JP bytes, whose
// multibyte characters never hold ASCII bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "query/entry_tags.h"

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
  uint32_t lead = 0;      // where the gloss begins: its leading groups are [lead, body.at)
  // The tags of those groups as the walk found them, in order; when there
  // are more, tags_cut is set and they are read again from [lead, body.at).
  static constexpr int kMostTags = 8;
  const EntryTag* tags[kMostTags] = {};
  uint8_t tag_count = 0;
  bool tags_cut = false;
};

struct EntryParts {
  static constexpr int kMostHeadwords = 8;
  Span headword_field;             // the headword field as written, marks and all
  Span reading_field;              // between [ and ]; empty when there is none
  bool has_reading = false;
  Span entl;                       // EDICT2's entry number "EntL1234X", empty when none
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

// What a group "(a,b,c)" says: its tags' flags together; kTagKnown only when
// every tag is known, tag_flag::kAffix only when every tag is an affix's.
inline constexpr uint8_t kTagKnown = 1;

inline uint8_t GroupFlags(std::string_view t, GlossPart* gloss = nullptr) {
  uint8_t any = 0, all = kTagKnown | tag_flag::kAffix;
  std::size_t at = 0;
  while (at <= t.size()) {
    std::size_t end = t.find(',', at);
    if (end == std::string_view::npos) end = t.size();
    const EntryTag* tag = FindEntryTag(t.substr(at, end - at));
    const uint8_t f = tag ? static_cast<uint8_t>(tag->flags | kTagKnown) : 0;
    if (tag && gloss) {
      if (gloss->tag_count < GlossPart::kMostTags)
        gloss->tags[gloss->tag_count++] = tag;
      else
        gloss->tags_cut = true;
    }
    any |= f;
    all &= f;
    at = end + 1;
  }
  return static_cast<uint8_t>((any & ~(kTagKnown | tag_flag::kAffix)) | all);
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
      if (GroupFlags(mark) & tag_flag::kSpelling) parts.demoted = tagged = true;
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

// Walks the leading groups of the gloss text [b, end): "(n)", "(1)",
// "(uk)", EDICT2's fields "{food}", with spaces between. number(uint32_t)
// is called for a sense number, group(std::string_view) for any other
// group, and the walk stops before a group for which it returns false: a
// brace holds a tag of the table or is text, as a parenthesis does. Returns
// where the gloss's own text begins.
template <class OnNumber, class OnGroup>
uint32_t WalkLeadingGroups(std::string_view line, uint32_t b, uint32_t end, OnNumber&& number,
                           OnGroup&& group) {
  for (;;) {
    while (b < end && line[b] == ' ') ++b;
    if (b >= end || (line[b] != '(' && line[b] != '{')) return b;
    const char close = line[b] == '(' ? ')' : '}';
    uint32_t c = b + 1;
    while (c < end && line[c] != close) ++c;
    if (c >= end) return b;
    const std::string_view t = line.substr(b + 1, c - b - 1);
    if (close == ')' && entry_detail::AllDigits(t)) {
      uint32_t v = 0;
      for (char d : t) v = v * 10 + static_cast<uint32_t>(d - '0');
      number(v);
    } else if (!group(t)) {
      return b;
    }
    b = c + 1;
  }
}

// Calls tag(const EntryTag&) for each tag of a group "(v5k-s,vi)" that
// WalkLeadingGroups took as tags.
template <class OnTag>
void ForEachTagOfGroup(std::string_view group, OnTag&& tag) {
  std::size_t at = 0;
  while (at <= group.size()) {
    std::size_t end = group.find(',', at);
    if (end == std::string_view::npos) end = group.size();
    if (const EntryTag* t = FindEntryTag(group.substr(at, end - at))) tag(*t);
    at = end + 1;
  }
}

// Reads line (without its newline) into parts, calling gloss(const
// GlossPart&) for every gloss with a body, in order.
template <class OnGloss>
void ReadEntry(std::string_view line, EntryParts& parts, OnGloss&& gloss) {
  using namespace entry_detail;
  const uint32_t n = static_cast<uint32_t>(line.size());
  uint32_t hw_end = 0;
  while (hw_end < n && line[hw_end] != ' ' && line[hw_end] != '/') ++hw_end;
  parts.headword_field = {0, hw_end};
  SplitField(line, 0, hw_end, parts.headwords, parts.headword_spelling, parts.headword_count,
             parts);
  uint32_t slash = hw_end;
  while (slash < n && line[slash] != '/') ++slash;
  for (uint32_t i = hw_end; i < slash; ++i) {
    if (line[i] != '[') continue;
    uint32_t close = i + 1;
    while (close < slash && line[close] != ']') ++close;
    if (close < slash) {
      parts.has_reading = true;
      parts.reading_field = {i + 1, close};
      SplitField(line, i + 1, close, parts.readings, parts.reading_spelling, parts.reading_count,
                 parts);
    }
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
    } else if (whole.rfind("EntL", 0) == 0) {
      parts.entl = {at, end};
    } else if (!whole.empty()) {
      GlossPart g;
      g.lead = at;
      bool demoting = false, marking = false, kana = false;  // tags of this gloss's groups
      const uint32_t b = WalkLeadingGroups(
          line, at, end,
          [&](uint32_t v) {
            if (v != sense) {
              sense = v;
              sense_demoted = false;
              sense_marked = false;
              sense_kana = false;
            }
          },
          [&](std::string_view t) {
            const uint8_t kept = g.tag_count;
            const bool cut = g.tags_cut;
            const uint8_t flags = GroupFlags(t, &g);
            if (!(flags & kTagKnown)) {
              g.tag_count = kept;  // text, not tags
              g.tags_cut = cut;
              return false;
            }
            if (flags & tag_flag::kSpelling) parts.demoted = parts.spelling = true;
            if (flags & tag_flag::kKanaSpelling) parts.kana_spelling = true;
            kana = kana || (flags & tag_flag::kKana);
            demoting = demoting || (flags & tag_flag::kDemoting);
            marking = marking || (flags & (tag_flag::kRegister | tag_flag::kAffix));
            return true;
          });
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

// Calls tag(const EntryTag&) for each tag of the gloss's leading groups,
// in order, as ReadEntry found them.
template <class OnTag>
void ForEachTagOf(std::string_view line, const GlossPart& g, OnTag&& tag) {
  if (!g.tags_cut) {
    for (int t = 0; t < g.tag_count; ++t) tag(*g.tags[t]);
    return;
  }
  WalkLeadingGroups(
      line, g.lead, g.body.at, [](uint32_t) {},
      [&](std::string_view group) {
        ForEachTagOfGroup(group, tag);
        return true;
      });
}

}  // namespace zelk
