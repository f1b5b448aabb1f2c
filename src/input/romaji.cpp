// Romaji to kana as one whole string: the editor's conversion steps, without drawing.
#include "input/romaji.h"

#include <cstring>

#include "input/input_state.h"
#include "input/kana_table.h"
#include "input/romaji_step.h"

namespace zelk {

namespace {

struct Conversion {
  int mode = 0;
  bool limits = true;
  std::string typed;  // ksch: the typed romaji, rewritten where n and doubled letters convert
  std::size_t ksp = 0;
  std::string kana;   // ktarg

  // The chunk of up to len letters at p, as kanaconv takes it.
  bool Convert(std::size_t p, std::size_t len) {
    if (p >= typed.size()) return false;
    std::size_t n = std::min(len, typed.size() - p);
    if (limits) n = std::min<std::size_t>(n, kTargSize - 1);
    const char* k = KanaLookup(mode, typed.data() + p, n);
    if (k == nullptr) return false;
    const std::size_t add = std::strlen(k);
    if (limits && kana.size() + add >= static_cast<std::size_t>(kKtargSize)) return false;
    kana += k;
    return true;
  }

  // One step after a key, as ConversionStep.
  void Step() {
    if (ksp >= typed.size()) return;
    ksp = RomajiStep(typed.data(), ksp, typed.size(),
                     [this](std::size_t p, std::size_t len) { return Convert(p, len); });
  }

  // Enter, as EndOfLine: a waiting n becomes ん.
  void End() {
    if (ksp < typed.size() && typed[ksp] == 'n') {
      typed[ksp] = kFinalN;
      if (Convert(ksp, 1)) ++ksp;
    }
  }
};

std::string Run(std::string_view romaji, int mode, bool limits, bool* complete = nullptr) {
  if (mode != 1 && mode != 2) return {};
  Conversion c;
  c.mode = mode;
  c.limits = limits;
  for (unsigned char b : romaji) {
    if (b >= kFirstPrintable && (!limits || c.typed.size() < static_cast<std::size_t>(kMaxTyped))) {
      c.typed += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    }
    c.Step();
  }
  c.End();
  if (complete) *complete = c.ksp == c.typed.size();
  std::string key = c.kana;
  if (limits && key.size() > static_cast<std::size_t>(kSchKanaBytes)) key.resize(kSchKanaBytes);
  key.resize(key.size() - key.size() % kKanaBytes);
  return key;
}

}  // namespace

std::string RomajiKey(std::string_view romaji, int mode) { return Run(romaji, mode, true); }

std::string RomajiToKana(std::string_view romaji, int mode, bool* complete) {
  return Run(romaji, mode, false, complete);
}

}  // namespace zelk
