// The viewer as a process: neko typed in the hiragana mode, its kana echo and the lines found.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png_image.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::Euc;
using test::TempDir;

constexpr int kMaxX = 639, kMaxY = 479;
constexpr int kPromptY = kMaxY - 14;
constexpr int kKeyBytes = 20;  // bytes of a key that take part in a comparison

// A directory named by the environment, or else where this build keeps it.
std::string Dir(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? v : fallback;
}

// ---- What the dictionary holds, found by a scan of its own ----

bool WordByte(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
bool Letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

unsigned char Fold(unsigned char c) {
  if (c == 0xA5) return 0xA4;
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  return c;
}

// The collation of two texts of the image: 20 bytes, a zero on either side ends it.
int Collate(const std::string& img, std::size_t a, std::size_t b) {
  for (int i = 0; i < kKeyBytes; ++i) {
    unsigned char x = a + i < img.size() ? img[a + i] : 0;
    unsigned char y = b + i < img.size() ? img[b + i] : 0;
    if (x == 0 || y == 0) return 0;
    if (Fold(x) != Fold(y)) return Fold(x) - Fold(y);
  }
  return 0;
}

struct Shown {
  std::size_t m = 0;  // the word through which the line is shown first
  std::size_t s = 0;  // the line's start
  std::string letters;  // the Latin letters the display draws for it in a kana mode
};

// The letters drawn for an entry in a kana mode: those of the matched word,
// then the line with the headword (when matched there) and readings passed over.
std::string LettersDrawn(const std::string& img, std::size_t m, std::size_t s) {
  std::string out;
  for (std::size_t i = m; i < img.size(); ++i) {
    unsigned char b = img[i];
    if (b < 0x80 && !Letter(b)) break;
    if (b < 0x80) out += static_cast<char>(b);
  }
  bool skip = m == s;
  for (std::size_t i = s; i < img.size() && img[i] != '\n'; ++i) {
    unsigned char c = img[i];
    unsigned char next = i + 1 < img.size() ? img[i + 1] : 0;
    if (c == ' ') skip = false;
    if (skip && c == ']') {
      skip = false;
      continue;
    }
    if (c == '[') skip = true;
    if (skip || c >= 0x80) continue;
    if (Letter(c) && next >= 0x20) out += static_cast<char>(c);
  }
  return out;
}

// Every line holding a word that begins with prefix (EUC-JP, folded as the
// collation folds), in the order of its first such word under the collation.
std::vector<Shown> LinesFound(const std::string& img, const std::string& prefix) {
  std::vector<std::size_t> starts;
  bool in_word = false;
  for (std::size_t p = 0; p + 1 < img.size(); ++p) {
    bool w = WordByte(img[p]);
    if (w && !in_word && p + prefix.size() <= img.size()) {
      bool match = true;
      for (std::size_t i = 0; i < prefix.size(); ++i)
        match = match && Fold(img[p + i]) == Fold(prefix[i]);
      if (match) starts.push_back(p);
    }
    in_word = w;
  }
  std::stable_sort(starts.begin(), starts.end(),
                   [&](std::size_t a, std::size_t b) { return Collate(img, a, b) < 0; });
  std::vector<Shown> lines;
  for (std::size_t m : starts) {
    std::size_t s = img.rfind('\n', m) + 1;
    bool seen = false;
    for (const Shown& l : lines) seen = seen || l.s == s;
    if (!seen) lines.push_back({m, s, LettersDrawn(img, m, s)});
  }
  return lines;
}

// ---- What the run drew ----

// The bytes of a traced text: \xHH back to its byte.
std::string Untrace(const std::string& t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 3 < t.size() && t[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(t.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += t[i];
    }
  }
  return out;
}

// The traced calls of one run, cut into the passes of the search loop.
struct Trace {
  std::vector<std::string> lines;

  // The calls of pass n (from 0): from its search prompt up to the next.
  std::vector<std::string> Pass(int n) const {
    std::vector<std::string> out;
    int pass = -1;
    for (const std::string& l : lines) {
      if (l == "outtextxy 40 465 Enter Search String: ") ++pass;
      if (pass == n) out.push_back(l);
    }
    return out;
  }

  // The number of the snapshot taken before the graphics-mode key read that
  // returned key for the nth time (from 1), or 0.
  int SnapshotBeforeKey(int key, int nth) const {
    bool graphics = false;
    int reads = 0;
    for (const std::string& l : lines) {
      if (l.rfind("initgraph", 0) == 0) graphics = true;
      if (!graphics || l.rfind("getch ", 0) != 0) continue;
      ++reads;
      if (std::stoi(l.substr(6)) == key && --nth == 0) return reads;
    }
    return 0;
  }
};

bool Has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The letters drawn as text in the result area, in drawing order.
std::string ResultLetters(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& l : calls) {
    if (l.rfind("outtextxy ", 0) != 0) continue;
    std::istringstream in(l.substr(10));
    int x, y;
    in >> x >> y;
    if (y < 20 || y == kPromptY) continue;  // heading, prompt row
    std::string text = l.substr(l.find(' ', l.find(' ', 10) + 1) + 1);
    for (char c : Untrace(text))
      if (Letter(c)) out += c;
  }
  return out;
}

// The lines found, by the letters of their entries, in index order; lines
// whose keys tie may come in either order. Nothing found: "No Match Found".
void ExpectResults(const std::string& img, const std::string& prefix,
                   const std::vector<std::string>& pass) {
  const std::vector<Shown> want = LinesFound(img, prefix);
  const std::string drawn = ResultLetters(pass);
  if (want.empty()) {
    EXPECT_TRUE(Has(pass, "outtextxy 239 239 No Match Found"));
    EXPECT_EQ(drawn, "NoMatchFound");
    return;
  }
  EXPECT_FALSE(Has(pass, "outtextxy 239 239 No Match Found"));
  std::size_t at = 0;
  for (std::size_t i = 0; i < want.size();) {
    std::size_t j = i + 1;
    while (j < want.size() && Collate(img, want[i].m, want[j].m) == 0) ++j;
    std::vector<std::string> group;
    for (std::size_t k = i; k < j; ++k) group.push_back(want[k].letters);
    std::sort(group.begin(), group.end());
    bool found = false;
    do {
      std::string joined;
      for (const std::string& g : group) joined += g;
      if (drawn.compare(at, joined.size(), joined) == 0) {
        at += joined.size();
        found = true;
      }
    } while (!found && group.size() <= 6 && std::next_permutation(group.begin(), group.end()));
    ASSERT_TRUE(found) << "line " << i << " of " << want.size() << ": "
                       << img.substr(want[i].s, img.find('\n', want[i].s) - want[i].s)
                       << "\nexpected letters " << want[i].letters << "\ndrawn from there "
                       << drawn.substr(at, 200);
    i = j;
  }
  EXPECT_EQ(at, drawn.size()) << "drawn beyond the matches: " << drawn.substr(at, 200);
}

// Glyph record g of the level-1 font file: word r is row r, bit c column c.
std::vector<uint16_t> FontRecord(const std::string& file, int g) {
  std::string bytes = TempDir::Read(file);
  std::vector<uint16_t> rows(16, 0);
  if (bytes.size() < static_cast<std::size_t>(32 * (g + 1))) {
    ADD_FAILURE() << file << " holds no glyph " << g;
    return rows;
  }
  for (int r = 0; r < 16; ++r)
    rows[r] = static_cast<uint8_t>(bytes[32 * g + 2 * r]) |
              static_cast<uint8_t>(bytes[32 * g + 2 * r + 1]) << 8;
  int dots = 0;
  for (uint16_t w : rows) dots += std::popcount(w);
  EXPECT_GT(dots, 10) << "glyph " << g << " of " << file << " is nearly empty";
  return rows;
}

// The glyph's dots at (x, y) in grey, everything else of its 18 x 16 cell black.
void ExpectGlyph(const PngImage& shot, int x, int y, const std::vector<uint16_t>& rows,
                 const char* what) {
  int wrong = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 18; ++c) {
      const bool set = c < 16 && (rows[r] >> c & 1);
      const uint8_t* p = &shot.rgb[3 * ((y + r) * shot.width + x + c)];
      const uint8_t want = set ? 0xAA : 0x00;
      wrong += !(p[0] == want && p[1] == want && p[2] == want);
    }
  EXPECT_EQ(wrong, 0) << what << " at (" << x << ", " << y << "): pixels that differ";
}

PngImage Snapshot(const TempDir& tmp, int number) {
  char name[16];
  std::snprintf(name, sizeof name, "/%04d.png", number);
  PngImage shot;
  std::string error;
  EXPECT_TRUE(ReadPng(tmp.File("snap") + name, &shot, &error)) << error;
  EXPECT_EQ(shot.width, kMaxX + 1);
  EXPECT_EQ(shot.height, kMaxY + 1);
  if (shot.width != kMaxX + 1 || shot.height != kMaxY + 1) shot = PngImage{};
  return shot;
}

// Two searches in the hiragana mode: neko, then ne. Each echoes its kana at
// maxx - 300 + 18k on y maxy - 20 and shows the lines of its words, hiragana
// and katakana alike.
TEST(NekoProcess, HiraganaSearchesEchoKanaAndShowTheirLines) {
  const std::string bin = Dir("ZELK_BINARY_DIR", ZELK_BINARY_DIR);
  const std::string data = Dir("ZELK_DATA_DIR", bin + "/data");
  ASSERT_TRUE(std::filesystem::exists(data + "/mirdo")) << "no dictionary in " << data;
  ASSERT_TRUE(std::filesystem::exists(data + "/k16jis1.fnt")) << "no font in " << data;
  ASSERT_TRUE(std::filesystem::exists(bin + "/zelk")) << "no viewer in " << bin;

  // A copy of the dictionary of its own, so the index is always built here.
  TempDir tmp;
  std::filesystem::copy_file(data + "/mirdo", tmp.File("mirdo"));
  std::filesystem::create_directory(tmp.File("snap"));
  const std::string keys = std::string("y") + std::string("\0\x3d", 2) + "neko\r" + "a" +
                           "ne\r" + std::string(20, 'm') + "q";
  tmp.Write("keys", keys);
  const std::string cmd = "cd '" + tmp.path() + "' && MURVRC='" + data +
                          "' ZELK_SCREEN=headless ZELK_SNAPSHOT_DIR='" + tmp.File("snap") +
                          "' ZELK_TRACE='" + tmp.File("trace") + "' '" + bin +
                          "/zelk' mirdo <keys >out 2>err";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << cmd;
  EXPECT_EQ(WEXITSTATUS(status), 0) << TempDir::Read(tmp.File("out"))
                                    << TempDir::Read(tmp.File("err"));
  ASSERT_TRUE(std::filesystem::exists(tmp.File("mirdo.zkx"))) << TempDir::Read(tmp.File("out"));

  Trace trace;
  std::istringstream lines(TempDir::Read(tmp.File("trace")));
  for (std::string l; std::getline(lines, l);) trace.lines.push_back(l);
  const std::vector<std::string> neko = trace.Pass(0), ne = trace.Pass(1);
  ASSERT_FALSE(ne.empty()) << "no second pass";
  // (H) drawn by F3, then at the start of the second pass: the mode carried over.
  EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), "outtextxy 10 465 (H)"), 2);
  EXPECT_TRUE(Has(neko, "outtextxy 247 465 o"));
  EXPECT_TRUE(Has(ne, "outtextxy 229 465 e"));

  // The screen as each Enter was read.
  const std::string font = data + "/k16jis1.fnt";
  const auto glyph_ne = FontRecord(font, 209 + (0xCD - 0xA1));  // the hiragana run
  const auto glyph_ko = FontRecord(font, 209 + (0xB3 - 0xA1));
  const std::vector<uint16_t> none(16, 0);
  const int x = kMaxX - 300, y = kMaxY - 20;
  PngImage shot = Snapshot(tmp, trace.SnapshotBeforeKey(13, 1));
  ASSERT_FALSE(shot.rgb.empty());
  ExpectGlyph(shot, x, y, glyph_ne, "ね of neko");
  ExpectGlyph(shot, x + 18, y, glyph_ko, "こ of neko");
  ExpectGlyph(shot, x + 36, y, none, "the place after neko");
  shot = Snapshot(tmp, trace.SnapshotBeforeKey(13, 2));
  ASSERT_FALSE(shot.rgb.empty());
  ExpectGlyph(shot, x, y, glyph_ne, "ね of ne");
  ExpectGlyph(shot, x + 18, y, none, "the place after ne");

  const std::string img = "\n" + TempDir::Read(tmp.File("mirdo")) + "\n";
  ExpectResults(img, Euc("ねこ"), neko);
  ExpectResults(img, Euc("ね"), ne);
  EXPECT_GT(LinesFound(img, Euc("ね")).size(), 20u) << "too few lines to page through";
}

}  // namespace
}  // namespace zelk
