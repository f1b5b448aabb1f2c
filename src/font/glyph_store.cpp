// Loading the two 16-dot font files into the glyph store.
//
// Font files "k16jis1.fnt" (level 1) and "k16jis2.fnt" (level 2): a plain
// run of 32-byte glyph records, no header; record k at byte 32 * k.
//
//   record: 16 words, word r = dot row r (row 0 at the top), each word
//           stored little-endian (low byte first) whatever the host:
//           byte 2r     = columns 0-7,  least significant bit = column 0
//           byte 2r + 1 = columns 8-15, least significant bit = column 8
//           so bit c of word r is the dot in column c; a set bit is drawn.
//
// Glyph numbers (record k of k16jis1.fnt is glyph k; record k of
// k16jis2.fnt is glyph 3490 + k), JIS codes in JIS order within each run:
//
//   0-107      0x2121-0x222E  row 1 whole, first 14 of row 2 (symbols)
//   108-146    none           present, never selected
//   147-156    0x2330-0x2339  digits
//   157-182    0x2341-0x235A  Latin capitals
//   183-208    0x2361-0x237A  Latin small letters
//   209-291    0x2421-0x2473  hiragana
//   292-377    0x2521-0x2576  katakana
//   378-401    0x2621-0x2638  Greek capitals
//   402-425    0x2641-0x2658  Greek small letters
//   426-458    0x2721-0x2741  Cyrillic capitals
//   459-491    0x2751-0x2771  Cyrillic small letters
//   492-523    none           present, never selected
//   524-3488   0x3021-0x4F53  level-1 kanji
//   3489       none           the substitute glyph, for every code without one
//   3490-6877  0x5021-0x7424  level-2 kanji (the level-2 file)
//
// What is checked on load: that the level-1 file holds at least 3490 whole
// records (read as 2000 into fontptr1, then 1490 into fontptr2) and, in
// mode 2, the level-2 file at least 3388 (2000 into fontptr3, 1388 into
// fontptr4); bytes after those records are ignored. Nothing else is checked:
// there is no header or checksum. In mode 1 the level-2 file's length is not
// looked at; a record missing from it shows only when that glyph is drawn
// (ReadLevel2Record fails and the substitute glyph is drawn).
//
// Only an ordinary file (or a link to one) is a font file: a path that
// names a directory, a FIFO or a device counts as a file that cannot be
// opened. Opening never waits, so a FIFO cannot hold the start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <new>

#include "platform/exit_request.h"
#include "font/font_state.h"
#include "platform/ordinary_file.h"

namespace zelk {

Fontpack DecodeFontpack(const unsigned char* bytes) {
  Fontpack glyph;
  for (int r = 0; r < kGlyphSize; ++r)
    glyph.pix16[r] = static_cast<uint16_t>(bytes[2 * r] | bytes[2 * r + 1] << 8);
  return glyph;
}

void EncodeFontpack(const Fontpack& glyph, unsigned char* bytes) {
  for (int r = 0; r < kGlyphSize; ++r) {
    bytes[2 * r] = static_cast<unsigned char>(glyph.pix16[r] & 0xFF);
    bytes[2 * r + 1] = static_cast<unsigned char>(glyph.pix16[r] >> 8);
  }
}

FontState::~FontState() {
  if (fx) std::fclose(fx);
}

namespace {

std::string Format(const char* format, ...) {
  char buf[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

void Log(FontState& font, const std::string& what, const char* name) {
  if (font.block_log) font.block_log->push_back(what + " " + name);
}

// Opens an ordinary file for reading as "rb" would; nullptr for anything else.
std::FILE* OpenFont(const std::string& path) { return OpenOrdinaryStream(path, "rb"); }

// The seam every block request passes through.
template <typename T>
std::unique_ptr<T[]> Obtain(FontState& font, const char* name, int count) {
  ++font.block_requests;
  if (font.block_requests == font.fail_block_request) return nullptr;
  std::unique_ptr<T[]> block(new (std::nothrow) T[count]());
  if (block) Log(font, "obtain", name);
  return block;
}

// Reads up to count whole records from f into block; returns how many.
// Record by record, so that no memory beyond the block is needed.
int ReadRecords(std::FILE* f, Fontpack* block, int count) {
  unsigned char bytes[kRecordBytes];
  int got = 0;
  for (; got < count && std::fread(bytes, kRecordBytes, 1, f) == 1; ++got)
    block[got] = DecodeFontpack(bytes);
  return got;
}

// Ends start-up: releases the blocks obtained, newest first, closes the open
// font file, then ends the process with the message on standard error.
[[noreturn]] void Fail(FontState& font, const char* open_file, int status,
                       const std::string& message) {
  struct Block {
    std::unique_ptr<Fontpack[]>& ptr;
    const char* name;
  } blocks[] = {{font.fontptr4, "fontptr4"},
                {font.fontptr3, "fontptr3"},
                {font.fontptr2, "fontptr2"},
                {font.fontptr1, "fontptr1"}};
  for (Block& b : blocks) {
    if (!b.ptr) continue;
    b.ptr.reset();
    Log(font, "release", b.name);
  }
  if (font.fx) {
    std::fclose(font.fx);
    font.fx = nullptr;
    Log(font, "close", open_file);
  }
  EndProcess(status, message, Stream::kErr);
}

}  // namespace

int Read_kjfont(FontState& font, const std::string& kanjidir, Console& con) {
  std::string fontfilename = kanjidir + kJis1File;
  font.fx = OpenFont(fontfilename);
  if (!font.fx) Fail(font, kJis1File, 1, "Can't open JIS-1 font file: " + fontfilename + "\n");

  font.fontptr1 = Obtain<Fontpack>(font, "fontptr1", kFontptr1Records);
  if (!font.fontptr1) Fail(font, kJis1File, 2, "malloc() for fontptr1 failed.\n");
  font.fontptr2 = Obtain<Fontpack>(font, "fontptr2", kFontptr2Records);
  if (!font.fontptr2) Fail(font, kJis1File, 3, "malloc() for fontptr2 failed.\n");

  const int got1 = ReadRecords(font.fx, font.fontptr1.get(), kFontptr1Records);
  const int got2 = ReadRecords(font.fx, font.fontptr2.get(), kFontptr2Records);
  if (got1 != kFontptr1Records || got2 != kFontptr2Records)
    Fail(font, kJis1File, 4, Format("\nJIS-1 read failure -- %d %d\n", got1, got2));
  std::fclose(font.fx);
  font.fx = nullptr;

  if (font.Level2Font > 0) {
    fontfilename = kanjidir + kJis2File;
    font.fx = OpenFont(fontfilename);
    if (!font.fx) {
      std::fprintf(con.err, "Can't open JIS-2 font file: %s\n", fontfilename.c_str());
      std::fprintf(con.err, "Only JIS level-1 is available.\n");
      font.Level2Font = 0;
    }
  }

  if (font.Level2Font == 2) {
    font.fontptr3 = Obtain<Fontpack>(font, "fontptr3", kFontptr3Records);
    if (!font.fontptr3) Fail(font, kJis2File, 6, "malloc() for fontptr3 failed.\n");
    font.fontptr4 = Obtain<Fontpack>(font, "fontptr4", kFontptr4Records);
    if (!font.fontptr4) Fail(font, kJis2File, 7, "malloc() for fontptr4 failed.\n");
    const int got3 = ReadRecords(font.fx, font.fontptr3.get(), kFontptr3Records);
    const int got4 = ReadRecords(font.fx, font.fontptr4.get(), kFontptr4Records);
    if (got3 != kFontptr3Records || got4 != kFontptr4Records)
      Fail(font, kJis2File, 8, Format("\nJIS-2 read failure -- %d %d\n", got3, got4));
    std::fclose(font.fx);
    font.fx = nullptr;
  } else if (font.Level2Font == 1) {
    // A cache that cannot be had leaves mode 0; what was obtained is kept
    // and the level-2 file stays open, unread, until the process ends.
    font.fontptr3 = Obtain<Fontpack>(font, "fontptr3", kCacheSlots);
    font.cache_list = Obtain<int>(font, "cache_list", kCacheSlots);
    if (!font.fontptr3 || !font.cache_list) {
      std::fprintf(con.err, "malloc() for font cache failed.\n");
      font.Level2Font = 0;
    }
  }
  return 0;
}

bool ReadLevel2Record(FontState& font, int index, Fontpack& glyph) {
  if (!font.fx || index < kFirstLevel2Glyph || index > kLastGlyph) return false;
  const long offset = static_cast<long>(index - kFirstLevel2Glyph) * static_cast<long>(kRecordBytes);
  std::clearerr(font.fx);
  if (std::fseek(font.fx, offset, SEEK_SET) != 0) return false;
  unsigned char bytes[kRecordBytes];
  if (std::fread(bytes, kRecordBytes, 1, font.fx) != 1) return false;
  glyph = DecodeFontpack(bytes);
  return true;
}

}  // namespace zelk
