// ねこ in the hiragana mode on Debian's whole EDICT: every glyph drawn belongs to the line shown.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "font/euc_char.h"
#include "lookup_scene.h"
#include "support/captured_console.h"

namespace zelk::test {
namespace {

constexpr std::size_t kLargeCapacity = 2000000;

std::string EdictPath() {
  const char* path = std::getenv("ZELK_EDICT");
  return path ? path : "/usr/share/edict/edict";
}

// EUC-JP split into characters by iconv, as the system's converter reads it.
class Decoder {
 public:
  Decoder() : cd_(iconv_open("UTF-32LE", "EUC-JP")) {}
  ~Decoder() { iconv_close(cd_); }

  // The bytes of the character at text[i] (0x80 or above): the shortest run
  // that iconv turns into one character, or 1 for a byte it cannot read.
  std::size_t Length(const std::string& text, std::size_t i) {
    for (std::size_t n = 2; n <= 3 && i + n <= text.size(); ++n) {
      std::string in = text.substr(i, n);
      char out[8];
      char* inp = in.data();
      char* outp = out;
      std::size_t inleft = n, outleft = sizeof out;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd_, &inp, &inleft, &outp, &outleft) != static_cast<std::size_t>(-1) && inleft == 0 &&
          outleft == sizeof out - 4) {
        return n;
      }
    }
    return 1;
  }

 private:
  iconv_t cd_;
};

// The glyph a character of n bytes should show.
int GlyphOf(const FontState& font, const std::string& text, std::size_t i, std::size_t n) {
  const unsigned b0 = static_cast<unsigned char>(text[i]);
  if (n == 1 || n == 3) return kSubstituteGlyph;
  const unsigned b1 = static_cast<unsigned char>(text[i + 1]);
  if (b0 == kSingleShift2) {
    const unsigned code = HalfWidthKana(b1);
    return code ? jis2index(font, code >> 8, code & 0xFF) : kSubstituteGlyph;
  }
  return jis2index(font, b0 - 0x80, b1 - 0x80);
}

std::string Glyph(int g) { return "<" + std::to_string(g) + ">"; }

// The glyphs an entry of the kana mode shows, from the bytes of its line:
// the matched word, the headword in 【】 when the match is elsewhere, and
// every character after the headword that no bracket hides.
std::string ExpectedGlyphs(const FontState& font, Decoder& dec, const std::string& image,
                           std::size_t m, std::size_t s) {
  std::string out;
  for (std::size_t i = m; i < image.size();) {
    const unsigned char b = image[i];
    if (b < 0x80) {
      if (!((b | 0x20) >= 'a' && (b | 0x20) <= 'z')) break;
      ++i;
      continue;
    }
    const std::size_t n = dec.Length(image, i);
    out += Glyph(GlyphOf(font, image, i, n));
    i += n;
  }
  const std::size_t end = image.find('\n', s);
  const std::size_t space = image.find(' ', s);
  if (m != s) {
    out += "<57>";
    for (std::size_t i = s; i < space;) {
      if (static_cast<unsigned char>(image[i]) < 0x80) {
        ++i;
        continue;
      }
      const std::size_t n = dec.Length(image, i);
      out += Glyph(GlyphOf(font, image, i, n));
      i += n;
    }
    out += "<58>";
  }
  bool hidden = false;
  for (std::size_t i = space; i < end;) {
    const unsigned char c = image[i];
    if (c == ' ') hidden = false;
    if (hidden && c == ']') {
      hidden = false;
      ++i;
      continue;
    }
    if (c == '[') hidden = true;
    if (hidden || c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = dec.Length(image, i);
    out += Glyph(GlyphOf(font, image, i, n));
    i += n;
  }
  return out;
}

TEST(EdictNeko, EveryGlyphShownIsOneOfItsLine) {
  Scene sc;
  sc.dict.capacity = kLargeCapacity;
  ExSet(sc.dict);
  CapturedConsole console;
  LoadImage(sc.dict, EdictPath(), console.con);
  ASSERT_GT(sc.dict.dbyte, 10000000u) << EdictPath() << " is missing or short";
  BuildIndex(sc.dict, console.con);
  const std::string image(sc.dict.db.begin(), sc.dict.db.end());

  // The lines to be shown, each through its first matching entry in index order.
  const std::string key = Euc("ねこ");
  std::vector<std::pair<std::size_t, std::size_t>> shown;
  std::vector<uint32_t> starts;
  for (uint32_t k = 1; k <= sc.dict.indptr; ++k) {
    const uint32_t m = sc.dict.jindex[k];
    bool match = true;
    for (std::size_t j = 0; j < key.size() && match; ++j) {
      unsigned char b = image[m + j];
      if (b == 0xA5) b = 0xA4;  // katakana rows collate as hiragana
      match = b == static_cast<unsigned char>(key[j]);
    }
    if (!match) continue;
    const uint32_t s = sc.LineOf(m);
    if (std::find(starts.begin(), starts.end(), s) != starts.end()) continue;
    starts.push_back(s);
    shown.push_back({m, s});
  }
  ASSERT_GT(shown.size(), 30u);

  sc.input.Smode = 1;
  sc.gr.SetKeys(std::string(shown.size(), 'm'));
  EXPECT_EQ(sc.Lookup(key), 0);
  ASSERT_EQ(sc.look.hittab.size(), starts.size() + 1);
  EXPECT_TRUE(std::equal(starts.begin(), starts.end(), sc.look.hittab.begin() + 1));

  // The glyphs of each entry drawn; an entry begins at the left margin
  // with the glyph of its matched word (a wrapped row there with Latin text).
  struct Entry {
    int page;
    std::string glyphs;
  };
  std::vector<Entry> drawn;
  for (const Drawn& d : sc.gr.drawn) {
    if (d.y < kFirstRow || (d.kind == 'T' && d.text == kPagePrompt)) continue;
    if (d.x == kLeftMargin && d.kind == 'G') drawn.push_back({d.page, ""});
    ASSERT_FALSE(drawn.empty());
    if (d.kind == 'G') drawn.back().glyphs += Glyph(d.glyph);
  }
  Decoder dec;
  std::size_t next = 0;
  int substitutes = 0, cuts = 0;
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    ASSERT_LT(next, shown.size()) << "more entries drawn than lines shown";
    const auto [m, s] = shown[next];
    const std::string want = ExpectedGlyphs(sc.font, dec, image, m, s);
    const std::string line = image.substr(s, image.find('\n', s) - s);
    // An entry cut at a page end comes again, whole, on the next page.
    const bool cut = k + 1 < drawn.size() && drawn[k + 1].page > drawn[k].page &&
                     drawn[k + 1].glyphs == want && want.rfind(drawn[k].glyphs, 0) == 0;
    if (cut) {
      ++cuts;
      continue;
    }
    EXPECT_EQ(drawn[k].glyphs, want) << Utf8(line);
    for (std::size_t at = want.find(Glyph(kSubstituteGlyph)); at != std::string::npos;
         at = want.find(Glyph(kSubstituteGlyph), at + 1)) {
      ++substitutes;
    }
    ++next;
  }
  EXPECT_EQ(next, shown.size());
  EXPECT_EQ(drawn.size(), shown.size() + cuts);
  EXPECT_GT(substitutes, 0) << "no line with a character outside the fonts was shown";
}

}  // namespace
}  // namespace zelk::test
