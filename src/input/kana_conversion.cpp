// Romaji to kana while the line is typed: one chunk per key, drawn as it converts.
#include <cstring>

#include "input/input_state.h"
#include "input/kana_table.h"
#include "input/romaji_step.h"

namespace zelk {

namespace {

constexpr unsigned char kJisMask = 0x7F;  // EUC-JP byte to JIS row or column

// Appends the kana to ktarg and draws them from pcolk, leaving pcol as it was.
// False, with nothing changed, if ktarg had no room for them.
bool AppendKana(InputContext& ctx, const char* kana) {
  InputState& in = ctx.input;
  const std::size_t have = strnlen(in.ktarg, kKtargSize);
  const std::size_t add = std::strlen(kana);
  if (have + add >= static_cast<std::size_t>(kKtargSize)) return false;
  std::memcpy(in.ktarg + have, kana, add + 1);

  in.pcolsav = ctx.cur.pcol;
  ctx.cur.pcol = in.pcolk;
  for (std::size_t i = 0; i + 1 < add; i += kKanaBytes) {
    unsigned hix = static_cast<unsigned char>(kana[i]) & kJisMask;
    unsigned lox = static_cast<unsigned char>(kana[i + 1]) & kJisMask;
    OutKanji(ctx.font, ctx.gr, ctx.cur, jis2index(ctx.font, hix, lox));
  }
  in.pcolk = ctx.cur.pcol;
  ctx.cur.pcol = in.pcolsav;
  return true;
}

}  // namespace

int kanaconv(InputContext& ctx, int rpos, int rlen) {
  InputState& in = ctx.input;
  if (rpos < 0 || rpos >= kSchSize || rlen < 0) return 0;
  // The chunk stops early where the typed romaji ends.
  int len = 0;
  while (len < rlen && len < kTargSize - 1 && rpos + len < kSchSize &&
         in.ksch[rpos + len] != 0) {
    in.targ[len] = in.ksch[rpos + len];
    ++len;
  }
  in.targ[len] = 0;
  const char* kana = KanaLookup(in.Smode, in.targ, static_cast<std::size_t>(len));
  if (kana == nullptr) return 0;
  return AppendKana(ctx, kana) ? 1 : 0;
}

void ConversionStep(InputContext& ctx) {
  InputState& in = ctx.input;
  if (in.Smode == 0 || in.ksp >= in.is) return;
  // ksch[is] is in the field and 0: is <= 29.
  in.ksp = static_cast<int>(RomajiStep(in.ksch, static_cast<std::size_t>(in.ksp),
                                       static_cast<std::size_t>(in.is),
                                       [&ctx](std::size_t p, std::size_t len) {
                                         return kanaconv(ctx, static_cast<int>(p),
                                                         static_cast<int>(len)) != 0;
                                       }));
}

void EndOfLine(InputContext& ctx) {
  InputState& in = ctx.input;
  if (in.Smode == 0) return;
  if (in.ksp < in.is && in.ksch[in.ksp] == 'n') {
    in.ksch[in.ksp] = kFinalN;
    kanaconv(ctx, in.ksp, 1);
  }
  // A key longer than sch holds keeps its first whole kana.
  std::size_t n = strnlen(in.ktarg, kKtargSize);
  if (n > static_cast<std::size_t>(kSchKanaBytes)) n = kSchKanaBytes;
  n -= n % kKanaBytes;
  std::memcpy(in.sch, in.ktarg, n);
  in.sch[n] = 0;
}

}  // namespace zelk
