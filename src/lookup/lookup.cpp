// The index lookup: binary search for the first match, the walk over the matches.
#include "lookup/lookup.h"

#include "lookup/text_search.h"

namespace zelk {

namespace {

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
  StartWalk(look);
  StartPages(look, ctx.drv);

  DictSource source(ctx.dict);
  const bool wild = ctx.drv.wild != 0;
  if (ctx.input.key_lost && !wild) {
    // Typed letters that gave no kana match nothing.
    look.search = TextSearchState{};
    look.search.it = 1;
    look.search.res = 1;
    look.res = 1;
  } else {
    // The page check follows every position, shown or not. A lost key in
    // unlimited mode walks the index from entry 1, as a key without a match does.
    look.res = SearchText(source, ctx.input.sch, wild, look.search, [&](const TextHit& hit) {
      look.it = hit.it;
      if (hit.usable && (wild || (hit.fresh && addhit(look, hit.s)))) ShowEntry(ctx, hit.m, hit.s);
      return PageCheck(ctx) != 0;
    });
    if (ctx.input.key_lost) look.res = 1;
  }
  look.it = look.search.it;
  look.lo = look.search.lo;
  look.hi = look.search.hi;

  if (look.res != 0) {
    ctx.gr.outtextxy(ctx.drv.maxx / 2 - kNoMatchLeft, ctx.drv.maxy / 2, kNoMatchText);
  }
  return look.res;
}

}  // namespace zelk
