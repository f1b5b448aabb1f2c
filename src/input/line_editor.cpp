// The search line editor (placeholder).
#include "input/input_state.h"

namespace zelk {

void RunLineEditor(InputContext& ctx) {
  while (ctx.keys.getch() != 13) {
  }
}
int kanaconv(InputContext& ctx, int rpos, int rlen) { (void)ctx, (void)rpos, (void)rlen; return 0; }
void ConversionStep(InputContext& ctx) { (void)ctx; }
void EndOfLine(InputContext& ctx) { (void)ctx; }

}  // namespace zelk
