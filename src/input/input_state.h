// The search line: the typed romaji, its conversion to kana, the key.
#pragma once

#include "platform/screen_state.h"
#include "font/font_state.h"
#include "platform/graphics.h"

namespace zelk {

constexpr int kSchSize = 30;    // sch and ksch: 29 bytes and the zero
constexpr int kMaxTyped = kSchSize - 1;  // characters a line can hold
constexpr int kTargSize = 30;
constexpr int kKtargSize = 60;
constexpr int kKanaBytes = 2;   // one kana in EUC-JP
// The longest converted key that sch holds in whole kana: 14 kana.
constexpr int kSchKanaBytes = kMaxTyped / kKanaBytes * kKanaBytes;

// The prompt row (its y and the mode label's x are the driver's layout).
constexpr int kEchoX = 220;     // x of the first typed character's echo
constexpr int kEchoStep = 9;
constexpr int kBlankSide = 8;   // the saved image blank is 8x8
constexpr int kKanaEchoFromRight = 300;  // the kana echo starts at maxx - 300
constexpr int kUnlimitedFromRight = 210; // F1's text starts at maxx - 210
constexpr char kUnlimitedText[] = "Unlimited Display Mode";

// Key bytes the editor acts on.
constexpr int kEnterKey = 13;
constexpr int kBackspaceKey = 8;
constexpr int kExtendedKey = 0;  // followed by a scan code
constexpr int kScanF1 = 0x3B;
constexpr int kScanF2 = 0x3C;
constexpr int kScanF3 = 0x3D;
constexpr int kFirstPrintable = 0x21;  // bytes from here on are typed text

struct InputState {
  char sch[kSchSize] = {};
  char ksch[kSchSize] = {};
  int is = 0;
  int ksp = 0;
  char targ[kTargSize] = {};
  char ktarg[kKtargSize] = {};
  int pcolk = 0;
  int pcolsav = 0;
  int Smode = 0;
  // The first typed byte whose echo waits for the rest of its character.
  int echo_from = 0;
  // Set at Enter: a kana mode line held typed text, none of it converted,
  // so the key is empty without the user asking for the whole index.
  bool key_lost = false;
  // Learner search: the searches that follow are ranked by the query
  // engine, not walked in index order. F2 switches it; it lasts the run.
  bool learner = false;
};

// The search prompt of the index walk and of learner search, at (40, prowa).
constexpr char kLearnerPrompt[] = "Learner Search: ";
inline const char* SearchPrompt(const InputState& in) {
  return in.learner ? kLearnerPrompt : kSearchPrompt;
}

constexpr const char* kStype[3] = {"(A)", "(H)", "(K)"};

// What the editor and the conversion draw with.
struct InputContext {
  InputState& input;
  ScreenState& drv;
  FontState& font;
  Graphics& gr;
  Keyboard& keys;
  TextCursor& cur;
};

// Reads keys until Enter; leaves the key in sch and sets drv.wild on F1.
void RunLineEditor(InputContext& ctx);

// Converts the chunk of rlen romaji at rpos; 1 when a chunk was converted.
int kanaconv(InputContext& ctx, int rpos, int rlen);

// One conversion step after a key (nothing in the alphabetic mode).
void ConversionStep(InputContext& ctx);

// At Enter in a kana mode: a waiting n becomes ん, then sch = ktarg.
void EndOfLine(InputContext& ctx);

}  // namespace zelk
