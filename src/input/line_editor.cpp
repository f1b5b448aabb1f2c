// The search line editor: echo, Backspace, F1 and F3, and a conversion step per key.
//
// A character of EUC-JP typed on the line (from the input method, or as
// bytes) is echoed as its 16x16 glyph where the echo of its first byte
// would stand, once its last byte has arrived; each byte still takes its
// 9-pixel cell, so what follows is placed as for one-byte text. Bytes of a
// character cut short by an ASCII byte or by Enter are echoed one by one,
// as one-byte text is.
#include "font/euc_char.h"
#include "input/input_state.h"

namespace zelk {

namespace {

// The bytes a character takes that begins with the byte b of 0x80 or above.
int CharLength(unsigned char b) { return b == kSingleShift3 ? 3 : 2; }

bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The start of the last character of the typed bytes sch[0..is): a byte
// below 0x80 is one character, a byte of 0x80 or above starts one of
// CharLength bytes, all of 0x80 or above.
int LastCharStart(const char* sch, int is) {
  int start = 0;
  for (int i = 0; i < is;) {
    start = i;
    if (!IsHigh(sch[i])) {
      ++i;
      continue;
    }
    const int end = i + CharLength(static_cast<unsigned char>(sch[i]));
    ++i;
    while (i < end && i < is && IsHigh(sch[i])) ++i;
  }
  return start;
}

// Whether sch[start..is) is a whole character of two or three bytes.
bool WholeWideChar(const char* sch, int start, int is) {
  if (start >= is || !IsHigh(sch[start])) return false;
  const int length = CharLength(static_cast<unsigned char>(sch[start]));
  if (is - start != length) return false;
  for (int i = start + 1; i < is; ++i)
    if (!IsHigh(sch[i])) return false;
  return true;
}

int EchoX(int at) { return kEchoX + kEchoStep * at; }

bool KeepsSpace(const InputState& in, int c) {
  return c == ' ' && in.learner && in.Smode == 0 && in.is > 0 && in.sch[in.is - 1] != ' ';
}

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

// F2: the prompt is erased with lblank, 29 pixels at a time, up to the
// typed text's echo, and drawn again for the search now chosen.
void SwitchLearner(InputContext& ctx, int row) {
  InputState& in = ctx.input;
  in.learner = !in.learner;
  for (int x = kPromptX; x < kEchoX; x += kLblankRight + 1) {
    if (x + kLblankRight >= kEchoX) x = kEchoX - 1 - kLblankRight;
    PutSaved(ctx, x, row, ctx.drv.lblank);
  }
  ctx.gr.outtextxy(kPromptX, row, SearchPrompt(in));
}

// F1, F2 and F3 act; every other extended key is read whole and ignored,
// so that a cursor key never adds its scan code to the line.
void ExtendedKey(InputContext& ctx, int scan, int row) {
  InputState& in = ctx.input;
  if (scan == kScanF2) {
    SwitchLearner(ctx, row);
  } else if (scan == kScanF3) {
    in.Smode = (in.Smode + 1) % 3;
    PutSaved(ctx, kModeLabelX, row, ctx.drv.lblank);
    ctx.gr.outtextxy(kModeLabelX, row, kStype[in.Smode]);
  } else if (scan == kScanF1) {
    ctx.drv.wild = 1;
    ctx.gr.outtextxy(ctx.drv.maxx - kUnlimitedFromRight, row, kUnlimitedText);
  }
}

// Drawn before the line is lower-cased, so a letter shows as typed; the
// bytes that wait are all of 0x80 or above, which lower-casing keeps.
void EchoByte(InputContext& ctx, int at, int row) {
  const char ops[2] = {ctx.input.sch[at], 0};
  ctx.gr.outtextxy(EchoX(at), row, ops);
}

// The bytes from echo_from up to at, still waiting for the rest of their
// character, are echoed one by one.
void EchoWaitingBytes(InputContext& ctx, int at, int row) {
  InputState& in = ctx.input;
  for (int i = in.echo_from; i < at; ++i) EchoByte(ctx, i, row);
  in.echo_from = at;
}

// The character ending at the byte just typed, at sch[at]: a byte below
// 0x80 is echoed at once; one of 0x80 or above waits for the rest of its
// character, which is then drawn as one glyph at the first byte's cell.
void Echo(InputContext& ctx, int at, int row) {
  InputState& in = ctx.input;
  if (!IsHigh(in.sch[at])) {
    EchoWaitingBytes(ctx, at, row);
    EchoByte(ctx, at, row);
    in.echo_from = at + 1;
    return;
  }
  const int start = LastCharStart(in.sch, at + 1);
  if (start > in.echo_from) EchoWaitingBytes(ctx, start, row);
  if (!WholeWideChar(in.sch, start, at + 1)) return;
  const EucChar ch = NextEucChar(ctx.font, reinterpret_cast<const uint8_t*>(in.sch + start),
                                 static_cast<std::size_t>(at + 1 - start));
  TextCursor glyph_at{EchoX(start), ctx.cur.prow};
  OutKanji(ctx.font, ctx.gr, glyph_at, ch.glyph);
  in.echo_from = at + 1;
}

// Backspace: the last character goes whole when it is a two- or
// three-byte character, else its last byte, as for one-byte text.
void Backspace(InputContext& ctx, int row) {
  InputState& in = ctx.input;
  TextCursor& cur = ctx.cur;
  const int start = LastCharStart(in.sch, in.is);
  if (WholeWideChar(in.sch, start, in.is)) {
    in.is = start;
    in.sch[start] = 0;
    in.ksch[start] = 0;
    cur.pcol = EchoX(start);
    // The glyph's 16x16 dots, from prow - 4 down, erased in four blanks.
    const int top = cur.prow - kGlyphRaise;
    for (int dy = 0; dy < kGlyphSize; dy += kBlankSide)
      for (int dx = 0; dx < kGlyphSize; dx += kBlankSide)
        PutSaved(ctx, cur.pcol + dx, top + dy, ctx.drv.blank);
  } else {
    --in.is;
    in.sch[in.is] = 0;
    in.ksch[in.is] = 0;
    cur.pcol -= kEchoStep;
    PutSaved(ctx, cur.pcol, row, ctx.drv.blank);
  }
  if (in.echo_from > in.is) in.echo_from = in.is;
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
  in.echo_from = 0;
  in.key_lost = false;

  for (;;) {
    const int c = ReadKey(ctx);
    if (c == kEnterKey) break;
    if (c == kExtendedKey) {
      ExtendedKey(ctx, ReadKey(ctx), row);
      continue;
    }
    if (c == kBackspaceKey && in.is > 0) {
      Backspace(ctx, row);
      continue;
    }
    // A printable byte beyond the 29th is dropped and then treated like a
    // space: the line still goes on converting. In learner search a space
    // between words of the alphabetic mode is kept, so that a phrase ("to
    // eat") can be searched; elsewhere a space adds nothing.
    if ((c >= kFirstPrintable || KeepsSpace(in, c)) && in.is < kMaxTyped) {
      in.sch[in.is] = static_cast<char>(c);
      in.sch[in.is + 1] = 0;
      in.ksch[in.is] = static_cast<char>(c);
      in.ksch[in.is + 1] = 0;
      Echo(ctx, in.is, row);
      cur.pcol += kEchoStep;
      ++in.is;
    }
    ToLower(in.sch);
    ToLower(in.ksch);
    ConversionStep(ctx);
  }
  EchoWaitingBytes(ctx, in.is, row);
  EndOfLine(ctx);
  // Letters typed in a kana mode that converted to nothing are no key: the
  // empty key would show the whole index, which only Enter on an empty
  // line asks for.
  in.key_lost = in.Smode != 0 && in.is > 0 && in.sch[0] == 0;
}

}  // namespace zelk
