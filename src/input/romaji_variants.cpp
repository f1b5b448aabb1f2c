// The spellings a learner's romaji may stand for.
#include "input/romaji_variants.h"

#include <algorithm>

namespace zelk {

namespace {

bool IsVowel(char c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; }

// The JIS X 0212 codes (second and third byte after 0x8F) of the marked vowels.
struct Marked {
  unsigned char b1, b2;
  const char* as;
};
constexpr Marked kMarked[] = {
    {0xAB, 0xA7, "aa"}, {0xAB, 0xC5, "ii"}, {0xAB, 0xE9, "uu"}, {0xAB, 0xB7, "ee"}, {0xAB, 0xD7, "ou"},
    {0xAB, 0xA4, "aa"}, {0xAB, 0xC2, "ii"}, {0xAB, 0xE5, "uu"}, {0xAB, 0xB4, "ee"}, {0xAB, 0xD4, "ou"},
    // Capitals: Ā Ī Ū Ē Ō, Â Î Û Ê Ô.
    {0xAA, 0xA7, "aa"}, {0xAA, 0xC5, "ii"}, {0xAA, 0xE9, "uu"}, {0xAA, 0xB7, "ee"}, {0xAA, 0xD7, "ou"},
    {0xAA, 0xA4, "aa"}, {0xAA, 0xC2, "ii"}, {0xAA, 0xE5, "uu"}, {0xAA, 0xB4, "ee"}, {0xAA, 0xD4, "ou"}};

// The spellings with each long-vowel place as it is or lengthened: every o
// or u not already followed by u (or an oo as ou), after a consonant.
void Lengthen(const std::string& w, std::vector<std::pair<int, std::string>>& out) {
  // Positions of the vowels that may gain a u. A word's first letter is never one, nor is the
  // second vowel of a pair, so tookyoo yields positions 1 and 5.
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] != 'o' && w[i] != 'u') continue;
    if (i == 0 || IsVowel(w[i - 1])) continue;
    const char next = i + 1 < w.size() ? w[i + 1] : 0;
    if (next == 'u' || (w[i] == 'u' && next == 'o')) continue;
    places.push_back(i);
  }
  // The loop below builds one spelling per subset of the places, so five places bound it at 32;
  // later vowels stay as typed.
  if (places.size() > 5) places.resize(5);
  // Bit k of mask lengthens places[k], and mask 0 gives the word back unchanged. For tokyo the
  // masks 0 to 3 give tokyo, toukyo, tokyou and toukyou.
  for (unsigned mask = 0; mask < (1u << places.size()); ++mask) {
    std::string v;
    int changed = 0;
    // The first letter of w not yet copied to v. It may end up equal to w.size(), where the final
    // append adds nothing.
    std::size_t from = 0;
    for (std::size_t k = 0; k < places.size(); ++k) {
      const std::size_t i = places[k];
      v.append(w, from, i + 1 - from);
      from = i + 1;
      if (!(mask >> k & 1)) continue;
      ++changed;
      if (w[i] == 'o' && i + 1 < w.size() && w[i + 1] == 'o') {
        v += 'u';  // oo as ou
        from = i + 2;
      } else {
        v += 'u';
      }
    }
    v.append(w, from, std::string::npos);
    out.push_back({changed, v});
  }
}

}  // namespace

std::string RomajiWithoutMarks(std::string_view text, bool* ascii) {
  std::string out;
  bool only = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Without both following bytes there is no whole character to look up, so a cut-off 0x8F is
    // copied like any other byte.
    if (c == 0x8F && i + 2 < text.size()) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
      const auto m = std::find_if(std::begin(kMarked), std::end(kMarked),
                                  [&](const Marked& k) { return k.b1 == b1 && k.b2 == b2; });
      if (m != std::end(kMarked)) {
        out += m->as;
        i += 2;
        continue;
      }
    }
    // Reached only by bytes that are kept, so a vowel replaced from the table leaves the result
    // ASCII.
    if (c >= 0x80) only = false;
    out += static_cast<char>(c);
  }
  if (ascii) *ascii = only;
  return out;
}

std::vector<std::string> RomajiVariants(std::string_view typed, std::size_t limit) {
  // The m rewrite below happens in place, so its result replaces the typed spelling as the base.
  // In mm only the first becomes n, since the second then follows no vowel.
  std::string w(typed);
  // The spellings that change no vowel.
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i] == 'm' && i > 0 && IsVowel(w[i - 1]) && (w[i + 1] == 'b' || w[i + 1] == 'p' || w[i + 1] == 'm'))
      w[i] = 'n';
  std::string apostrophe;
  for (std::size_t i = 0; i < w.size(); ++i) {
    apostrophe += w[i];
    if (w[i] == 'n' && i + 2 < w.size() && w[i + 1] == 'n' && (IsVowel(w[i + 2]) || w[i + 2] == 'y')) {
      apostrophe += '\'';
      ++i;
    }
  }
  std::vector<std::string> bases{w};
  if (apostrophe != w) bases.push_back(apostrophe);
  // These forms are added as they are, at a cost of one change, and are not lengthened as well.
  std::vector<std::string> particle;
  for (const std::string& b : bases) {
    if (b.size() > 3 && b.compare(b.size() - 2, 2, "wa") == 0) particle.push_back(b.substr(0, b.size() - 2) + "ha");
    if (b.size() > 3 && b.back() == 'e') particle.push_back(b.substr(0, b.size() - 1) + "he");
    if (b.size() > 3 && b.back() == 'o' && !IsVowel(b[b.size() - 2]))
      particle.push_back(b.substr(0, b.size() - 1) + "wo");
  }
  std::vector<std::pair<int, std::string>> all;
  for (const std::string& b : bases) Lengthen(b, all);
  for (const std::string& p : particle) all.push_back({1, p});
  // Stability keeps the order of insertion among equal counts, so for tokyo the order is tokyo,
  // toukyo, tokyou, tokywo, toukyou.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [changed, v] : all) {
    // Compared with the word as typed, not w, so shinbun is still offered for shimbun. Different
    // bases can also produce the same spelling.
    if (v == typed || std::find(out.begin(), out.end(), v) != out.end()) continue;
    if (out.size() >= limit) break;
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace zelk
