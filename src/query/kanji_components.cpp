// The component file read against KANJIDIC, and the search by components and strokes.
#include "query/kanji_components.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <tuple>

#include "query/euc_utf8.h"
#include "query/query.h"

namespace zelk {

namespace {

// The components the file writes as a kanji (or a kana) that contains or
// looks like them: the file's character, the radical shown for it, and the
// other forms a user may type for it (the CJK radical supplement's).
struct StandIn {
  // This is the spelling looked up in KANJIDIC; the other two serve display and typed queries.
  std::string_view in_file;
  std::string_view shown;
  std::array<std::string_view, 2> also;
};

// No spelling may belong to two components: Read enters each one in by_spelling_ and refuses the
// whole file on a clash. Where the first two columns agree, as for ハ, the row is there just for
// its extra typed form 八.
constexpr StandIn kStandIns[] = {
    {"化", "亻", {"⺅", ""}},  {"个", "𠆢", {"", ""}},   {"并", "丷", {"", ""}},
    {"刈", "刂", {"⺉", ""}},  {"込", "⻌", {"辶", "⻍"}}, {"尚", "⺌", {"", ""}},
    {"忙", "忄", {"⺖", ""}},  {"扎", "扌", {"⺘", ""}},   {"汁", "氵", {"⺡", ""}},
    {"犯", "犭", {"⺨", ""}},  {"艾", "艹", {"⺾", "⺿"}}, {"邦", "⻏", {"", ""}},
    {"阡", "⻖", {"", ""}},    {"老", "⺹", {"", ""}},     {"杰", "灬", {"⺣", ""}},
    {"礼", "礻", {"⺭", ""}},  {"疔", "疒", {"", ""}},     {"禹", "禸", {"", ""}},
    {"初", "衤", {"⻂", ""}},  {"買", "罒", {"⺲", ""}},   {"滴", "啇", {"", ""}},
    // Kana and a full-width bar where the file's set lacks the stroke itself.
    {"｜", "丨", {"", ""}},    {"ノ", "丿", {"", ""}},     {"ハ", "ハ", {"八", ""}},
    {"ヨ", "ヨ", {"彐", ""}},
};

// A null result means the file's character is shown as it is.
const StandIn* StandInFor(std::string_view in_file) {
  for (const StandIn& s : kStandIns)
    if (s.in_file == in_file) return &s;
  return nullptr;
}

// The length of the UTF-8 sequence that starts with byte b; 0 when b
// cannot start one.
std::size_t SequenceLength(unsigned char b) {
  // 80 to BF are continuation bytes, C0 and C1 could start only overlong forms, and F5 and up
  // would lie past U+10FFFF; all of these fall through to 0.
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The characters of well-formed UTF-8 text, in order.
std::vector<std::string_view> CharactersOf(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    // The length is clipped to what is left of the text, and a length of 0 counts as 1 below, so
    // the loop moves on at every step.
    const std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    out.push_back(text.substr(i, std::max<std::size_t>(n, 1)));
    i += std::max<std::size_t>(n, 1);
  }
  return out;
}

// Beside the ASCII ones these are the ideographic space, the ideographic comma and the full-width
// comma, each compared as one whole UTF-8 character.
bool IsSeparator(std::string_view c) {
  return c == " " || c == "," || c == "\t" || c == "\u3000" || c == "\u3001" || c == "\uFF0C";
}

// Kanji without a frequency rank or a grade after those with one.
int RankOrLast(int n) { return n == 0 ? INT_MAX : n; }

// The whole text must be the number: "11x" stops before the end and fails, as do an empty text and
// a leading space. n may be written even when the result is false, as with 120, so callers read
// into a value they can throw away.
bool ReadCount(std::string_view text, int& n) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, n);
  return ec == std::errc() && p == end && n >= 1 && n <= kMaxStrokeQuery;
}

// Both sets must have the same number of words, as a's size bounds the loop over both.
bool AnyBit(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  for (std::size_t w = 0; w < a.size(); ++w)
    if (a[w] & b[w]) return true;
  return false;
}

}  // namespace

// The result is built in r and copied at the end, so a failure leaves the caller's range as it
// was.
bool ParseStrokeRange(std::string_view text, StrokeRange& range, std::string& error) {
  const std::size_t dash = text.find('-');
  StrokeRange r;
  // A lone "11" becomes 11 to 11. The text is split at the first dash, so "10-" fails on its empty
  // second half and "1-2-3" on "2-3", which is not one number.
  const bool ok = dash == std::string_view::npos
                      ? ReadCount(text, r.low) && (r.high = r.low, true)
                      : ReadCount(text.substr(0, dash), r.low) && ReadCount(text.substr(dash + 1), r.high);
  // A reversed range such as 12-10 is refused, not swapped.
  if (!ok || r.low > r.high) {
    error = "strokes take a count or a range such as 11 or 10-12 (1 to " +
            std::to_string(kMaxStrokeQuery) + "), not '" + std::string(text.substr(0, 40)) + "'";
    return false;
  }
  range = r;
  return true;
}

// Characters are appended to what out already holds, and repeats are kept: Search is what drops
// them.
bool SplitComponents(std::string_view utf8, std::vector<std::string>& out, std::string& error) {
  if (!IsUtf8(utf8)) {
    error = "the components are not valid UTF-8";
    return false;
  }
  for (std::string_view c : CharactersOf(utf8))
    if (!IsSeparator(c)) out.emplace_back(c);
  return true;
}

bool KanjiComponents::Read(std::string_view text, const Kanjidic& kanjidic, std::string& error) {
  // Everything of an earlier read goes first; left-over spellings would make the same file fail as
  // having components given twice.
  components_.clear();
  by_spelling_.clear();
  kanji_.clear();
  id_of_.clear();
  holders_.clear();
  parts_.clear();
  if (!IsUtf8(text)) {
    error = "the component file is not valid UTF-8";
    return false;
  }
  // First pass: the components, and for each the KANJIDIC entries of its kanji.
  std::vector<std::vector<const KanjiEntry*>> members;
  std::size_t at = 0;
  int line_number = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    // Moving on here, before any continue, keeps the loop from reading the same line again. After
    // a last line without newline this passes the end and the loop stops.
    at = end + 1;
    ++line_number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    // It returns false so that a caller can set the message and leave Read in one statement.
    auto fail = [&](const std::string& why) {
      error = "component file line " + std::to_string(line_number) + ": " + why;
      return false;
    };
    if (line.starts_with('$')) {
      // "$ C N" and an optional fourth field.
      std::vector<std::string_view> fields;
      std::size_t i = 1;
      while (i < line.size()) {
        if (line[i] == ' ') { ++i; continue; }
        const std::size_t stop = std::min(line.find(' ', i), line.size());
        fields.push_back(line.substr(i, stop - i));
        i = stop;
      }
      KanjiComponent c;
      // The "$" is not among the fields, so two or three are allowed. The third is accepted and
      // then left unread.
      if (fields.size() < 2 || fields.size() > 3 || CharactersOf(fields[0]).size() != 1 ||
          !ReadCount(fields[1], c.strokes))
        return fail("a component line is \"$ COMPONENT STROKES [CODE]\"");
      c.in_file = fields[0];
      const StandIn* s = StandInFor(c.in_file);
      c.shown = s ? std::string(s->shown) : c.in_file;
      c.spellings.push_back(c.shown);
      // The spelling is added only when it differs; a repeat within one component would fail the
      // uniqueness check below.
      if (c.in_file != c.shown) c.spellings.push_back(c.in_file);
      if (s)
        for (std::string_view a : s->also)
          if (!a.empty()) c.spellings.emplace_back(a);
      // The size before the push is the index the component is about to get, and by_spelling_,
      // members, holders_ and parts_ all refer to it by that index.
      const int index = static_cast<int>(components_.size());
      for (const std::string& sp : c.spellings)
        if (!by_spelling_.emplace(sp, index).second) return fail("component " + sp + " given twice");
      components_.push_back(std::move(c));
      // One list is added for each component, so members stays parallel to components_ and back()
      // is the list of the latest component line.
      members.emplace_back();
      continue;
    }
    // Without this check members.back() would be called on an empty vector.
    if (components_.empty()) return fail("kanji before the first component line");
    for (std::string_view k : CharactersOf(line)) {
      if (k == " ") continue;
      std::string euc;
      try {
        euc = Utf8ToEuc(k);
      } catch (const QueryError&) {
        continue;  // no EUC-JP form: not in KANJIDIC either
      }
      if (const KanjiEntry* e = kanjidic.Find(euc)) members.back().push_back(e);
    }
  }
  if (components_.empty()) {
    error = "the component file has no component line";
    return false;
  }
  // parts_ keeps component indices in 16 bits, so a larger count would not fit there.
  if (components_.size() > UINT16_MAX) {
    error = "the component file has too many components";
    return false;
  }
  // A component that is a kanji itself contains itself, which the file
  // does not always say (口 is listed under 囗 only).
  for (std::size_t c = 0; c < components_.size(); ++c) {
    try {
      // The file's character is looked up, not the radical shown: 汁 is thus added under the
      // component shown as 氵, which it does contain. A character without an EUC-JP form is passed
      // over.
      if (const KanjiEntry* e = kanjidic.Find(Utf8ToEuc(components_[c].in_file))) members[c].push_back(e);
    } catch (const QueryError&) {
    }
  }
  // The kanji, each once, in the search's order.
  for (const auto& list : members) kanji_.insert(kanji_.end(), list.begin(), list.end());
  // A zero frequency or grade sorts as INT_MAX, after the real ranks. The line's offset comes last
  // and makes the order total, so equal keys mean the same entry.
  auto order = [](const KanjiEntry* e) {
    return std::tuple(e->strokes, RankOrLast(e->frequency), RankOrLast(e->grade), e->unicode, e->at);
  };
  std::sort(kanji_.begin(), kanji_.end(),
            [&](const KanjiEntry* a, const KanjiEntry* b) { return order(a) < order(b); });
  // A kanji was collected once for each component that holds it. Sorting put its equal pointers
  // side by side, which is what unique needs.
  kanji_.erase(std::unique(kanji_.begin(), kanji_.end()), kanji_.end());
  for (std::size_t id = 0; id < kanji_.size(); ++id)
    id_of_.emplace(kanji_[id]->kanji, static_cast<uint32_t>(id));
  // Rounded up to whole 64-bit words: 64 kanji take one word, 65 take two.
  const std::size_t words = (kanji_.size() + 63) / 64;
  holders_.assign(components_.size(), Bits(words, 0));
  parts_.assign(kanji_.size(), {});
  for (std::size_t c = 0; c < members.size(); ++c) {
    for (const KanjiEntry* e : members[c]) {
      const uint32_t id = id_of_.at(e->kanji);
      // Id 70 is bit 6 of word 1.
      uint64_t& word = holders_[c][id / 64];
      const uint64_t bit = uint64_t{1} << (id % 64);
      // A kanji that the loop above added to its own component may have been listed there already;
      // without the test parts_ would name that component twice.
      if (word & bit) continue;  // listed twice under one component
      word |= bit;
      // Components are visited by rising index, which leaves each kanji's list in the file's
      // order.
      parts_[id].push_back(static_cast<uint16_t>(c));
    }
  }
  return true;
}

int KanjiComponents::Find(std::string_view spelling) const {
  const auto it = by_spelling_.find(std::string(spelling));
  return it == by_spelling_.end() ? -1 : it->second;
}

std::vector<int> KanjiComponents::ComponentsOf(std::string_view kanji_euc) const {
  const auto it = id_of_.find(kanji_euc);
  if (it == id_of_.end()) return {};
  return {parts_[it->second].begin(), parts_[it->second].end()};
}

KanjiComponents::Bits KanjiComponents::RangeBits(const StrokeRange& range) const {
  // Bits past the last kanji stay 0; Search turns each set bit into an index of kanji_ and relies
  // on that.
  Bits bits((kanji_.size() + 63) / 64, 0);
  for (std::size_t id = 0; id < kanji_.size(); ++id) {
    const int s = kanji_[id]->strokes;
    // A range read by ParseStrokeRange starts at 1 or more, so a kanji with stroke count 0 appears
    // only when no range is given.
    if (range.any() || (s >= range.low && s <= range.high)) bits[id / 64] |= uint64_t{1} << (id % 64);
  }
  return bits;
}

bool KanjiComponents::Search(const ComponentQuery& query, ComponentAnswer& answer,
                             std::string& error) const {
  answer = {};
  // Repeats count towards the limit, since they are dropped only further down.
  if (query.components.size() > kMaxComponents) {
    error = "at most " + std::to_string(kMaxComponents) + " components, not " +
            std::to_string(query.components.size());
    return false;
  }
  if (query.components.empty() && query.strokes.any()) {
    error = "give a component or a stroke count";
    return false;
  }
  for (const std::string& spelling : query.components) {
    const int c = Find(spelling);
    if (c < 0) {
      error = "'" + spelling.substr(0, 64) + "' is not a component";
      return false;
    }
    // The test is on the index, so 氵 and 汁 in one query choose the same component once.
    if (std::find(answer.chosen.begin(), answer.chosen.end(), c) == answer.chosen.end())
      answer.chosen.push_back(c);
  }
  // Starting from the stroke range and intersecting with each component's kanji means that a query
  // without components keeps the whole range.
  Bits found = RangeBits(query.strokes);
  for (int c : answer.chosen)
    for (std::size_t w = 0; w < found.size(); ++w) found[w] &= holders_[static_cast<std::size_t>(c)][w];
  for (std::size_t w = 0; w < found.size(); ++w) {
    // Each turn takes the lowest set bit and clears it: bits 1 and 3 of word 1 give ids 65 and 67.
    // Ids rise in the search's order, so the answer needs no sort.
    for (uint64_t bits = found[w]; bits != 0; bits &= bits - 1)
      answer.kanji.push_back(kanji_[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
  }
  answer.narrowing.assign(components_.size(), false);
  for (std::size_t c = 0; c < components_.size(); ++c) {
    const bool chosen =
        std::find(answer.chosen.begin(), answer.chosen.end(), static_cast<int>(c)) != answer.chosen.end();
    // found already meets the range and the chosen components, so one shared bit is enough to show
    // that adding this component leaves a kanji.
    answer.narrowing[c] = !chosen && AnyBit(found, holders_[c]);
  }
  return true;
}

}  // namespace zelk
