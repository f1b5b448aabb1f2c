// Fuzzes a whole search over any dictionary text: the index made as the
// build makes it, the entry check, the lookup and the drawing of every
// match on the recording screen, page after page, and the deinflection of
// the key.
//
// Input: byte 0 holds flags (bits 0-1: the search mode, bit 2: unlimited
// display); then the search key, up to 29 bytes, ended by a zero byte; the
// rest is the dictionary text.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "dict/dict_state.h"
#include "lookup/deinflect.h"
#include "lookup/lookup.h"
#include "platform/recording_screen.h"

namespace {

constexpr std::size_t kMaxText = 1 << 14;  // larger texts only slow the search down
constexpr int kPages = 6;                  // "m" at this many paging prompts, then "q"

// A font whose every glyph has a dot in each corner, so glyphs draw pixels.
void MakeFont(zelk::FontState& font) {
  font.Level2Font = 0;
  font.fontptr1 = std::make_unique<zelk::Fontpack[]>(3490);
  for (int g = 0; g < 3490; ++g) {
    zelk::Fontpack& f = font.fontptr1[g];
    f = zelk::Fontpack{};
    f.pix16[0] = 0x8001;
    f.pix16[15] = 0x8001;
  }
}

// The image of text and every word start in it, sorted as the build sorts.
void MakeDict(zelk::DictState& dict, std::string_view text) {
  const auto length = static_cast<uint32_t>(text.size());
  dict.db.assign(length + zelk::kImageTail, 0);
  dict.db[0] = '\n';
  std::copy(text.begin(), text.end(), dict.db.begin() + 1);
  dict.db[length + 1] = '\n';
  dict.dbyte = length + 1;
  dict.jindex.assign(1, length + 1 + zelk::kIver);
  for (uint32_t i = 1; i <= length; ++i) {
    if (zelk::IsWordByte(dict.db[i]) && !zelk::IsWordByte(dict.db[i - 1])) dict.jindex.push_back(i);
  }
  dict.indptr = static_cast<uint32_t>(dict.jindex.size() - 1);
  if (dict.indptr > 1) zelk::jqsort(dict, 1, static_cast<int32_t>(dict.indptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const auto* rest = reinterpret_cast<const char*>(data + 1);
  const std::size_t left = size - 1;
  const std::size_t key_end = std::find(rest, rest + left, '\0') - rest;
  const std::string key(rest, std::min<std::size_t>(key_end, zelk::kMaxTyped));
  std::string_view text;
  if (key_end < left) text = std::string_view(rest + key_end + 1, left - key_end - 1);
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);

  zelk::DictState dict;
  MakeDict(dict, text);
  // A sorted index of a text without zero bytes must pass the load's check,
  // or the viewer would call its own index stale at every start.
  if (text.find('\0') == std::string_view::npos && !zelk::IndexEntriesValid(dict, 1)) __builtin_trap();

  zelk::RecordingScreen gr;
  int driver = zelk::kVgaDriver, mode = zelk::kVgaHiMode;
  gr.initgraph(&driver, &mode, "");
  zelk::ScreenState drv;
  drv.maxx = gr.getmaxx();
  drv.maxy = gr.getmaxy();
  drv.bline.resize(gr.imagesize(0, 0, drv.maxx - 20, 16));
  gr.getimage(0, 0, drv.maxx - 20, 16, drv.bline.data());
  drv.Heading = std::string(zelk::kHeadingText) + zelk::kSver;
  drv.wild = (flags & 4) ? 1 : 0;

  zelk::FontState font;
  MakeFont(font);
  zelk::InputState input;
  input.Smode = (flags & 3) % 3;
  std::memcpy(input.sch, key.data(), key.size());
  zelk::LookupState look;
  zelk::TextCursor cur;
  gr.SetKeys(std::string(kPages, 'm') + "q");
  zelk::LookupContext ctx{look, dict, input, drv, font, gr, gr, cur};
  try {
    zelk::RunLookup(ctx);
  } catch (const zelk::WindowClosed&) {
    // the keys ran out at a prompt
  }

  for (const zelk::Deinflection& d : zelk::Deinflect(key)) {
    if (d.form.empty() || d.chain.empty()) __builtin_trap();
    (void)zelk::ChainText(d);
  }
  (void)zelk::LineClasses(text);
  return 0;
}
