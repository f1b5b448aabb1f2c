// The search line editor: echo, Backspace, F1 and F3, and a conversion step per key.
#include "input/input_state.h"

namespace zelk {

namespace {

void ToLower(char* s) {
  for (; *s; ++s)
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
}

int ReadKey(InputContext& ctx) {
  int c = ctx.keys.getch();
  // Key input cannot end in graphics mode without the window closing.
  if (c == kNoKey) throw WindowClosed{};
  return c;
}

void PutSaved(InputContext& ctx, int x, int y, const std::vector<uint8_t>& image) {
  if (!image.empty()) ctx.gr.putimage(x, y, image.data(), kCopyPut);
}

// F1 and F3 act; every other extended key is read whole and ignored, so that
// a cursor key never adds its scan code to the line.
void ExtendedKey(InputContext& ctx, int scan, int row) {
  InputState& in = ctx.input;
  if (scan == kScanF3) {
    in.Smode = (in.Smode + 1) % 3;
    PutSaved(ctx, kModeLabelX, row, ctx.drv.lblank);
    ctx.gr.outtextxy(kModeLabelX, row, kStype[in.Smode]);
  } else if (scan == kScanF1) {
    ctx.drv.wild = 1;
    ctx.gr.outtextxy(ctx.drv.maxx - kUnlimitedFromRight, row, kUnlimitedText);
  }
}

}  // namespace

// sch and ksch are not cleared: typed characters are stored from position 0
// over the previous key, so Enter at once searches for that key again.
void RunLineEditor(InputContext& ctx) {
  InputState& in = ctx.input;
  TextCursor& cur = ctx.cur;
  const int row = ctx.drv.maxy - kPromptRowFromBottom;
  cur.pcol = kEchoX;
  in.pcolk = ctx.drv.maxx - kKanaEchoFromRight;
  in.ktarg[0] = 0;
  in.is = 0;
  in.ksp = 0;

  for (;;) {
    const int c = ReadKey(ctx);
    if (c == kEnterKey) break;
    if (c == kExtendedKey) {
      ExtendedKey(ctx, ReadKey(ctx), row);
      continue;
    }
    if (c == kBackspaceKey && in.is > 0) {
      --in.is;
      in.sch[in.is] = 0;
      in.ksch[in.is] = 0;
      cur.pcol -= kEchoStep;
      PutSaved(ctx, cur.pcol, row, ctx.drv.blank);
      continue;
    }
    // A printable byte beyond the 29th is dropped and then treated like a
    // space: the line still goes on converting.
    if (c >= kFirstPrintable && in.is < kMaxTyped) {
      in.sch[in.is] = static_cast<char>(c);
      in.sch[in.is + 1] = 0;
      in.ksch[in.is] = static_cast<char>(c);
      in.ksch[in.is + 1] = 0;
      const char ops[2] = {static_cast<char>(c), 0};
      ctx.gr.outtextxy(cur.pcol, row, ops);
      cur.pcol += kEchoStep;
      ++in.is;
    }
    ToLower(in.sch);
    ToLower(in.ksch);
    ConversionStep(ctx);
  }
  EndOfLine(ctx);
}

}  // namespace zelk
