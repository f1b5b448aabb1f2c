// The text search over the word index: the first match, the walk in index
// order, each dictionary line found once. No drawing: every index position
// of the walk is handed to the caller, which draws or prints it.
//
// The search runs over a source that gives the index and the image bytes:
// the viewer's image in memory (DictSource), or files read on demand. A
// source provides
//   uint32_t LastEntry() const          the last index position that may be read
//   int Compare(const char* sch, uint32_t it)   Kstrcmp2 of the entry at it
//   uint32_t Entry(uint32_t it)         the offset in slot it
//   bool Usable(uint32_t m)             whether m may be followed into the image
//   uint32_t LineStart(uint32_t m, uint64_t& steps)  just past the last newline
//                                       at or before m (0 when none); adds the
//                                       bytes stepped over to steps
//   uint32_t LineEnd(uint32_t x)        the first newline at or after x, or
//                                       the image's end
// and may throw to end the search (a file that changed under it).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>

#include "dict/dict_state.h"

namespace zelk {

// One index position of the walk.
struct TextHit {
  uint32_t it = 0;     // the index position
  bool usable = false; // false: the entry leads nowhere; m, s, e and fresh are unset
  uint32_t m = 0;      // matched offset, jindex[it]
  uint32_t s = 0;      // the start of the line that holds m
  uint32_t e = 0;      // the newline that ends that line (or the image's end)
  bool fresh = false;  // the line was not met before in this walk
};

struct TextSearchState {
  uint32_t it = 0;
  uint32_t lo = 0, hi = 0;  // the binary search's bounds as it stopped
  int res = 0;              // 0 exactly when an entry matched
  // The lines met in this walk, start to end: a position inside one of
  // them is placed without stepping back through the line again.
  std::map<uint32_t, uint32_t> lines;
  uint64_t back_steps = 0;  // bytes stepped over to find line starts
  uint64_t compares = 0;    // key comparisons made
};

// The viewer's image and index in memory.
class DictSource {
 public:
  explicit DictSource(const DictState& dict) : dict_(dict) {}
  const DictState& dict() const { return dict_; }

  // indptr, but never past the slots jindex holds.
  uint32_t LastEntry() const {
    if (dict_.jindex.empty()) return 0;
    const std::size_t held = dict_.jindex.size() - 1;
    return dict_.indptr < held ? dict_.indptr : static_cast<uint32_t>(held);
  }
  int Compare(const char* sch, uint32_t it) const { return Kstrcmp2(dict_, sch, it); }
  uint32_t Entry(uint32_t it) const { return dict_.jindex[it]; }
  bool Usable(uint32_t m) const { return m < dict_.db.size(); }
  uint32_t LineStart(uint32_t m, uint64_t& steps) const {
    const uint8_t* db = dict_.db.data();
    const void* nl = ::memrchr(db, '\n', std::size_t{m} + 1);
    const uint32_t s = nl ? static_cast<uint32_t>(static_cast<const uint8_t*>(nl) - db) + 1 : 0;
    steps += m + 1 - s;
    return s;
  }
  // Image bytes first to last - 1, clipped to the image.
  std::string_view Text(uint32_t first, uint32_t last) const {
    const uint32_t e = std::min<uint32_t>(last, static_cast<uint32_t>(dict_.db.size()));
    if (first >= e) return {};
    return {reinterpret_cast<const char*>(dict_.db.data()) + first, e - first};
  }
  uint32_t LineEnd(uint32_t x) const {
    const std::size_t size = dict_.db.size();
    if (x >= size) return static_cast<uint32_t>(size);
    const uint8_t* db = dict_.db.data();
    const void* nl = std::memchr(db + x, '\n', size - x);
    return nl ? static_cast<uint32_t>(static_cast<const uint8_t*>(nl) - db)
              : static_cast<uint32_t>(size);
  }

 private:
  const DictState& dict_;
};

namespace text_search_detail {

// The line that holds m: from the lines met so far when m lies in one,
// else found by stepping back and recorded.
template <class Source>
void PlaceLine(Source& src, TextSearchState& st, TextHit& hit) {
  const uint32_t m = hit.m;
  auto after = st.lines.upper_bound(m);
  if (after != st.lines.begin()) {
    auto known = std::prev(after);
    if (m < known->second) {  // known->first <= m < its newline
      hit.s = known->first;
      hit.e = known->second;
      hit.fresh = false;
      return;
    }
  }
  hit.s = src.LineStart(m, st.back_steps);
  // m on a newline starts the next line there; that line may be known.
  auto found = st.lines.find(hit.s);
  if (found != st.lines.end()) {
    hit.e = found->second;
    hit.fresh = false;
    return;
  }
  hit.e = src.LineEnd(hit.s > m ? hit.s : m);
  hit.fresh = true;
  st.lines.emplace_hint(found, hit.s, hit.e);
}

}  // namespace text_search_detail

// Searches for sch and walks the index from the first match, handing every
// position to visit(const TextHit&), which returns false to end the walk.
// With wild the walk runs on past the matches to the index's end, and from
// entry 1 when nothing matched. Returns res: 0 when an entry matched. An
// index without entries compares nothing and matches nothing.
template <class Source, class Visit>
int SearchText(Source& src, const char* sch, bool wild, TextSearchState& st, Visit&& visit) {
  st.lines.clear();
  st.back_steps = 0;
  st.compares = 0;
  const uint32_t last = src.LastEntry();
  st.lo = 1;
  st.hi = last;
  if (last == 0) {
    st.it = 1;
    st.res = 1;
    return st.res;
  }
  auto compare = [&](uint32_t it) {
    ++st.compares;
    return src.Compare(sch, it);
  };

  // Any matching position; every position below low sorts before the key.
  uint32_t low = st.lo;
  do {
    st.it = (st.lo + st.hi) / 2;
    st.res = compare(st.it);
    if (st.res < 0) {
      st.hi = st.it - 1;
    } else {
      low = st.lo;
      st.lo = st.it + 1;
    }
  } while (st.res != 0 && st.lo <= st.hi);

  if (st.res == 0) {
    // The first of the run of matches: the lowest matching position in
    // low to it, the matches being the tail of that range.
    uint32_t a = low, b = st.it;
    while (a < b) {
      const uint32_t mid = a + (b - a) / 2;
      if (compare(mid) == 0) {
        b = mid;
      } else {
        a = mid + 1;
      }
    }
    st.it = a;
  } else {
    st.it = 1;
  }

  while (wild || compare(st.it) == 0) {
    TextHit hit;
    hit.it = st.it;
    hit.m = src.Entry(st.it);
    hit.usable = src.Usable(hit.m);
    if (hit.usable) text_search_detail::PlaceLine(src, st, hit);
    if (!visit(static_cast<const TextHit&>(hit))) break;
    if (++st.it > last) break;
  }
  return st.res;
}

}  // namespace zelk
