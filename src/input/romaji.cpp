// Romaji to kana as one whole string: the editor's conversion steps, without drawing.
#include "input/romaji.h"

#include <cstring>

#include "input/input_state.h"
#include "input/kana_table.h"

namespace zelk {

namespace {

constexpr char kFinalN = 'q';   // the table's key of ん
constexpr char kDoubled = '*';  // the table's key of the small っ

bool StartsSyllableAfterN(char c) { return c != 0 && std::strchr("yaeiou'", c) != nullptr; }

struct Conversion {
  int mode = 0;
  bool limits = true;
  std::string typed;  // ksch: the typed romaji, rewritten where n and doubled letters convert
  std::size_t ksp = 0;
  std::string kana;   // ktarg

  char At(std::size_t p) const { return p < typed.size() ? typed[p] : 0; }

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
    const std::size_t p = ksp;
    char* k = typed.data();
    if (k[p] == 'n' && At(p + 1) == 'n') k[p] = kFinalN;
    if (k[p] == 'n' && p + 1 < typed.size() && !StartsSyllableAfterN(k[p + 1])) k[p] = kFinalN;
    if (Convert(p, 1)) {
      ksp = p + 1;
    } else if (k[p] == At(p + 1)) {
      k[p] = kDoubled;
      Convert(p, 1);
      ksp = p + 1;
    } else if (Convert(p, 2)) {
      ksp = p + 2;
    } else if (Convert(p, 3)) {
      ksp = p + 3;
    }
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
