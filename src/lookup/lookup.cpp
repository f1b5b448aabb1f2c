// The index lookup: binary search for the first match, the walk over the matches.
#include "lookup/lookup.h"

#include <algorithm>

namespace zelk {

namespace {

// The entries the walk may touch: indptr, but never past the slots that
// jindex actually holds.
uint32_t LastEntry(const DictState& dict) {
  if (dict.jindex.empty()) return 0;
  return static_cast<uint32_t>(
      std::min<std::size_t>(dict.indptr, dict.jindex.size() - 1));
}

int Compare(LookupContext& ctx) { return Kstrcmp2(ctx.dict, ctx.input.sch, ctx.look.it); }

// The offset of the first byte of the line that holds offset m: just after
// the newline found by stepping back from m. The image starts with one.
uint32_t LineStart(const DictState& dict, uint32_t m) {
  uint32_t x = m;
  while (x > 0 && dict.db[x] != '\n') --x;
  return dict.db[x] == '\n' ? x + 1 : x;
}

void StartWalk(LookupState& look) {
  look.hitind = 0;
  look.hittab.assign(1, kHitSentinel);
  look.hitset.clear();
}

}  // namespace

int addhit(LookupState& look, uint32_t x) {
  if (x == kHitSentinel || !look.hitset.insert(x).second) return 0;
  look.hittab.push_back(x);
  look.hitind = static_cast<int>(look.hittab.size() - 1);
  return 1;
}

int RunLookup(LookupContext& ctx) {
  LookupState& look = ctx.look;
  ctx.cur.pcol = kLeftMargin;
  ctx.cur.prow = kFirstRow;
  look.khi = look.klo = 0;
  const uint32_t last = LastEntry(ctx.dict);

  look.lo = 1;
  look.hi = last;
  if (last == 0) {
    // Nothing to compare: no position of an empty index may be touched.
    look.it = 1;
    look.res = 1;
    StartWalk(look);
  } else {
    do {
      look.it = (look.lo + look.hi) / 2;
      look.res = Compare(ctx);
      if (look.res < 0) {
        look.hi = look.it - 1;
      } else {
        look.lo = look.it + 1;
      }
    } while (look.res != 0 && look.lo <= look.hi);

    if (look.res == 0) {
      for (;;) {
        if (Compare(ctx) == 0) {
          if (--look.it == 0) {
            look.it = 1;
            break;
          }
        } else {
          ++look.it;
          break;
        }
      }
    } else {
      look.it = 1;
    }

    StartWalk(look);
    while (ctx.drv.wild || Compare(ctx) == 0) {
      const uint32_t m = ctx.dict.jindex[look.it];
      if (m < ctx.dict.db.size()) {
        const uint32_t s = LineStart(ctx.dict, m);
        if (ctx.drv.wild || addhit(look, s)) DrawEntry(ctx, m, s);
      }
      if (!PageCheck(ctx)) break;
      if (++look.it > last) break;
    }
  }

  if (look.res != 0) {
    ctx.gr.outtextxy(ctx.drv.maxx / 2 - kNoMatchLeft, ctx.drv.maxy / 2, kNoMatchText);
  }
  return look.res;
}

}  // namespace zelk
