// The lookup of a search key in the index and the display of the matches.
#pragma once

#include <cstdint>
#include <vector>

#include "dict/dict_state.h"
#include "driver/driver_state.h"
#include "font/font_state.h"
#include "input/input_state.h"
#include "platform/graphics.h"

namespace zelk {

struct LookupState {
  uint32_t it = 0;
  uint32_t lo = 0, hi = 0;
  int res = 0;
  std::vector<uint32_t> hittab;  // line starts shown in this walk; [0] the sentinel
  int hitind = 0;
  unsigned khi = 0, klo = 0;     // a pending EUC-JP byte, carried between entries
};

struct LookupContext {
  LookupState& look;
  const DictState& dict;
  const InputState& input;
  DriverState& drv;
  FontState& font;
  Graphics& gr;
  Keyboard& keys;
  TextCursor& cur;
};

// Searches for input.sch, draws the matches page by page; returns res.
int RunLookup(LookupContext& ctx);

// Draws one entry matched at offset m in the line starting at s.
void DrawEntry(LookupContext& ctx, uint32_t m, uint32_t s);

// After each index position: 1 to go on, 0 when the walk ends (drv.resp set).
int PageCheck(LookupContext& ctx);

}  // namespace zelk
