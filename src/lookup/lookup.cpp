// The index lookup: binary search for the first match, the walk over the matches.
#include "lookup/lookup.h"

#include <string>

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
  look.list = nullptr;
  look.list_pages = 0;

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
      if (hit.usable && (wild || (hit.fresh && addhit(look, hit.s)))) ShowEntry(ctx, DrawnEntry{hit.m, hit.s});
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

namespace {

// A screen that draws nothing and a key source that always asks for more:
// the list walk run on them counts the pages the real walk will draw.
class NoScreen : public Graphics, public Keyboard {
 public:
  void detectgraph(int* driver, int* mode) override { *driver = *mode = 0; }
  void initgraph(int*, int*, const char*) override {}
  int graphresult() override { return kGrOk; }
  std::string grapherrormsg(int) override { return {}; }
  int getmaxx() override { return 0; }
  int getmaxy() override { return 0; }
  void cleardevice() override {}
  void setlinestyle(int, unsigned, int) override {}
  void rectangle(int, int, int, int) override {}
  void outtextxy(int, int, const char*) override {}
  void putpixel(int, int, int) override {}
  unsigned imagesize(int, int, int, int) override { return 0; }
  void getimage(int, int, int, int, void*) override {}
  void putimage(int, int, const void*, int) override {}
  void closegraph() override {}
  int getch() override { return 'm'; }
};

// Shows the list from where the cursor stands, page by page.
int WalkList(LookupContext& ctx, const std::vector<ListEntry>& list) {
  LookupState& look = ctx.look;
  ctx.cur.pcol = kLeftMargin;
  ctx.cur.prow = kFirstRow;
  look.khi = look.klo = 0;
  look.redraw = false;
  StartPages(look, ctx.drv);
  look.list = &list;
  for (std::size_t i = 0; i < list.size(); ++i) {
    look.it = static_cast<uint32_t>(i);
    ShowEntry(ctx, DrawnEntry{list[i].m, list[i].s, static_cast<int>(i)});
    if (PageCheck(ctx) == 0) break;
  }
  return list.empty() ? 1 : 0;
}

}  // namespace

int RunListLookup(LookupContext& ctx, const std::vector<ListEntry>& list) {
  LookupState& look = ctx.look;
  StartWalk(look);
  // The pages in all: the same walk, drawn nowhere, every page asked on.
  {
    NoScreen none;
    LookupState counting;
    ScreenState drv = ctx.drv;
    TextCursor cur = ctx.cur;
    LookupContext dry{counting, ctx.dict, ctx.input, drv, ctx.font, none, none, cur};
    WalkList(dry, list);
    look.list_pages = counting.pages.size();
  }
  look.res = WalkList(ctx, list);
  if (look.res != 0) {
    ctx.gr.outtextxy(ctx.drv.maxx / 2 - kNoMatchLeft, ctx.drv.maxy / 2, kNoMatchText);
  }
  return look.res;
}

}  // namespace zelk
