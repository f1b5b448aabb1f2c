// zelk-mkfont: places BDF glyphs in the viewer's glyph order and writes the two font files.
//
// The records are laid out as the viewer's reader expects them (see
// src/font/glyph_store.cpp): 32 bytes, word r = row r, low byte first,
// least significant bit leftmost. Glyph numbers come from jis2index itself.
#include "mkfont/mkfont.h"

#include <errno.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/ordinary_file.h"

namespace zelk::mkfont {

namespace {

// Two paths share this code. Build reads a BDF file whole, lets BuildFont turn it into an array of
// cells indexed by glyph number, and hands that array to WriteFontFiles, which cuts it into two
// files. Show reads one record back from such a file and prints it. GlyphCodes ties the two
// numberings together: BuildFont walks its table to learn which JIS code each record needs. Faults
// in the building path travel as InputError up to Build, which turns them into exit status 1, and
// Run flushes the output last.
constexpr unsigned kFirstCode = 0x21, kLastCode = 0x7E;

std::string Hex(unsigned code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", code);
  return buf;
}

// Only s is raised to upper case, so prefix must be given in upper case: "jisx0208.1983-0" matches
// "JISX0208".
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  // The cast is needed because toupper is undefined for negative char values other than EOF.
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The Unicode scalar of each JIS code through its EUC-JP form; 0 for a code
// that iconv cannot convert.
class EucToUnicode {
 public:
  // The big-endian form is named outright so that the bytes can be joined the same way on any
  // host.
  EucToUnicode() : cd_(iconv_open("UCS-4BE", "EUC-JP")) {
    // Throwing here means the destructor does not run, so iconv_close never sees the invalid
    // descriptor.
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw InputError("zelk-mkfont: iconv cannot convert EUC-JP to UCS-4");
  }
  ~EucToUnicode() { iconv_close(cd_); }
  // A copy would close the same descriptor twice.
  EucToUnicode(const EucToUnicode&) = delete;
  EucToUnicode& operator=(const EucToUnicode&) = delete;

  unsigned operator()(unsigned code) {
    // EUC-JP is the JIS code with the high bit of both bytes set: 0x3021 becomes B0 A1.
    char in[2] = {static_cast<char>((code >> 8) | 0x80), static_cast<char>((code & 0xFF) | 0x80)};
    unsigned char out[4];
    char* src = in;
    char* dst = reinterpret_cast<char*>(out);
    std::size_t src_left = sizeof in, dst_left = sizeof out;
    // Puts the converter back in its initial state, so that a code that failed cannot affect the
    // next one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // The output has room for exactly one scalar; anything but two bytes taken and four given
    // counts as not convertible.
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) ||
        src_left != 0 || dst_left != 0)
      return 0;
    return static_cast<unsigned>(out[0]) << 24 | out[1] << 16 | out[2] << 8 | out[3];
  }

 private:
  iconv_t cd_;
};

// Places one BDF glyph in the cell whose baseline is descent rows above
// the bottom and whose left edge is the font box's x offset.
Fontpack Place(const BdfFont& font, const BdfGlyph& g, int descent, unsigned code) {
  // The column in the cell of the glyph's left edge: with a box offset of -1 and a glyph offset of
  // 1, it is 2.
  const int left = g.xoff - font.box_x;
  // BDF measures upwards from the baseline, the cell downwards from its top. With descent 2, a
  // glyph 10 high at yoff 0 gets 16 - 2 - 10 = 4, so it fills rows 4 to 13 and leaves two rows
  // below the baseline.
  const int top = kGlyphSize - descent - (g.yoff + g.height);
  // This must come before the drawing loop, which uses top + y as an index and left + x as a bit
  // number without checking them again.
  if (left < 0 || top < 0 || left + g.width > kGlyphSize || top + g.height > kGlyphSize)
    throw InputError(font.file + ":" + std::to_string(g.line) + ": the glyph of JIS " + Hex(code) +
                     " (BBX " + std::to_string(g.width) + " " + std::to_string(g.height) + " " +
                     std::to_string(g.xoff) + " " + std::to_string(g.yoff) +
                     ") does not fit the 16x16 cell");
  Fontpack cell{};
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.Dot(x, y)) cell.pix16[top + y] |= static_cast<uint16_t>(1u << (left + x));
  return cell;
}

// Reads errno at the moment of the call, so it must come before any cleanup that could change
// errno.
std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

// Inverts jis2index by trying all 94 x 94 codes and noting each one under the glyph number it
// gives.
std::vector<unsigned> GlyphCodes() {
  FontState font;
  font.Level2Font = 1;
  std::vector<unsigned> codes(kGlyphCount, 0);
  for (unsigned row = kFirstCode; row <= kLastCode; ++row)
    for (unsigned col = kFirstCode; col <= kLastCode; ++col) {
      const int g = jis2index(font, row, col);
      // Codes that get only the substitute are left out, so that glyph's own entry stays 0 and
      // BuildFont does not treat it as a code to fill.
      if (g != kSubstituteGlyph) codes[static_cast<std::size_t>(g)] = row << 8 | col;
    }
  return codes;
}

Fontpack SubstituteGlyph() {
  // A box from (1, 1) to (14, 14) with both diagonals drawn inside it.
  Fontpack g{};
  // Rows 0 and 15 stay blank, as do columns 0 and 15.
  for (int r = 1; r <= 14; ++r) {
    unsigned word = 1u << 1 | 1u << 14;
    if (r == 1 || r == 14) word = 0x7FFE;
    // The diagonals meet the sides' bits in one word: row 3 adds bits 3 and 12 to 0x4002, which
    // gives 0x500A.
    word |= 1u << r | 1u << (15 - r);
    g.pix16[r] = static_cast<uint16_t>(word);
  }
  return g;
}

BuiltFont BuildFont(const BdfFont& font) {
  // The height must be exactly 16, but a narrower box is accepted and leaves the columns to its
  // right clear.
  if (font.box_height != kGlyphSize || font.box_width > kGlyphSize || font.box_width <= 0)
    throw InputError(font.file + ":" + std::to_string(font.box_line) + ": the font is " +
                     std::to_string(font.box_width) + "x" + std::to_string(font.box_height) +
                     " dots; a 16-dot font (FONTBOUNDINGBOX 16 16) is needed");
  // The registry decides what the encoding numbers in the file mean, so a font with neither prefix
  // cannot be matched to JIS codes.
  const bool jis = StartsWithNoCase(font.registry, "JISX0208");
  const bool unicode = StartsWithNoCase(font.registry, "ISO10646");
  if (!jis && !unicode)
    throw InputError(font.file + ":" + std::to_string(font.registry_line) + ": CHARSET_REGISTRY \"" +
                     font.registry + "\" is neither JIS X 0208 (JISX0208.*) nor ISO10646");
  // Without FONT_DESCENT the bottom of the font box stands in for it: a box offset of -2 gives a
  // descent of 2.
  const int descent = font.has_descent ? font.descent : -font.box_y;

  // For each glyph number, the first BDF glyph (in file order) of its encoding.
  std::vector<unsigned> codes = GlyphCodes();
  // The pointers refer to elements of font.glyphs, which stays unchanged during this call.
  std::vector<const BdfGlyph*> by_glyph(kGlyphCount, nullptr);
  {
    std::vector<std::pair<long, std::size_t>> wanted;  // encoding, glyph number
    EucToUnicode to_unicode;
    for (std::size_t g = 0; g < codes.size(); ++g) {
      if (!codes[g]) continue;
      const long enc = jis ? static_cast<long>(codes[g]) : static_cast<long>(to_unicode(codes[g]));
      // A code that iconv could not convert has encoding 0 and is not looked up; its by_glyph
      // entry stays null and it ends up in missing.
      if (enc > 0) wanted.emplace_back(enc, g);
    }
    std::sort(wanted.begin(), wanted.end());
    std::vector<const BdfGlyph*> glyphs;
    for (const BdfGlyph& bg : font.glyphs)
      if (bg.encoding >= 0) glyphs.push_back(&bg);
    // The sort must be stable: among glyphs of equal encoding the first in the file has to stay
    // first, since the merge below takes the first it meets.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const BdfGlyph* a, const BdfGlyph* b) { return a->encoding < b->encoding; });
    // Both lists ascend by encoding, so one pass pairs them. The index is not moved on after a
    // match, so two glyph numbers wanting the same encoding would both get the glyph.
    std::size_t i = 0;
    for (const auto& [enc, g] : wanted) {
      while (i < glyphs.size() && glyphs[i]->encoding < enc) ++i;
      if (i < glyphs.size() && glyphs[i]->encoding == enc) by_glyph[g] = glyphs[i];
    }
  }

  BuiltFont built;
  // Glyph numbers that no code selects keep this blank record.
  built.glyphs.assign(kGlyphCount, Fontpack{});
  const Fontpack substitute = SubstituteGlyph();
  built.glyphs[kSubstituteGlyph] = substitute;
  for (std::size_t g = 0; g < codes.size(); ++g) {
    if (!codes[g]) continue;
    if (by_glyph[g]) {
      built.glyphs[g] = Place(font, *by_glyph[g], descent, codes[g]);
      // Each nonzero code is counted either here or in missing, so Build can print their sum as
      // the total.
      ++built.found;
    } else {
      built.glyphs[g] = substitute;
      built.missing.push_back(codes[g]);
    }
  }
  return built;
}

std::string CodeRanges(const std::vector<unsigned>& codes) {
  // Numbers the codes without the gaps between rows: 0x217E gives 93 and 0x2221 gives 94, so a
  // range may run on from one row into the next.
  auto linear = [](unsigned code) { return ((code >> 8) - kFirstCode) * 94 + ((code & 0xFF) - kFirstCode); };
  std::string out;
  // Each turn takes the longest run starting at i; a run of one is printed without a dash, and an
  // empty list gives an empty string.
  for (std::size_t i = 0; i < codes.size();) {
    std::size_t j = i;
    while (j + 1 < codes.size() && linear(codes[j + 1]) == linear(codes[j]) + 1) ++j;
    if (!out.empty()) out += ", ";
    out += Hex(codes[i]);
    if (j > i) {
      out += '-';
      out += Hex(codes[j]);
    }
    i = j + 1;
  }
  return out;
}

void WriteFontFiles(const std::vector<Fontpack>& glyphs, const std::string& outdir) {
  // A non-empty temp marks a temporary file that exists and still has to be removed on failure.
  struct Part {
    const char* name;
    int first, count;
    std::string temp;
  } parts[] = {{kJis1File, 0, kJis1Records, {}}, {kJis2File, kFirstLevel2Glyph, kJis2Records, {}}};
  const std::string dir = outdir.empty() ? "." : outdir;
  const std::string sep = dir.back() == '/' ? "" : "/";
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) throw InputError(dir + ": " + ErrnoText());
  if (!S_ISDIR(st.st_mode)) throw InputError(dir + ": not a directory");

  auto remove_temps = [&] {
    for (Part& p : parts)
      if (!p.temp.empty()) unlink(p.temp.c_str());
  };
  // Both files are written in full before the first rename. The temporaries lie in the target
  // directory because rename does not work across file systems.
  for (Part& p : parts) {
    std::string path = dir + sep + "." + p.name + ".XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
      // The reason is kept before remove_temps, whose unlink calls may change errno.
      const std::string why = ErrnoText();
      remove_temps();
      throw InputError(dir + sep + p.name + ": cannot write: " + why);
    }
    // Recorded before anything is written, so that each later failure finds the file to remove.
    p.temp = path;
    // Record k of a part holds glyph first + k, so the second file starts again at record 0 with
    // kFirstLevel2Glyph.
    std::string bytes(static_cast<std::size_t>(p.count) * kRecordBytes, '\0');
    for (int k = 0; k < p.count; ++k)
      EncodeFontpack(glyphs[static_cast<std::size_t>(p.first + k)],
                     reinterpret_cast<unsigned char*>(&bytes[static_cast<std::size_t>(k) * kRecordBytes]));
    // The umask can be read only by setting it, so it is put back at once. mkstemp makes the file
    // private to its owner; with a umask of 022 the mode becomes 0644.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    // write may take fewer bytes than it was given, so the loop goes on from what is done, and
    // repeats a call that a signal interrupted.
    for (std::size_t done = 0; ok && done < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<std::size_t>(n);
    }
    const std::string why = ok ? "" : ErrnoText();
    // The descriptor is closed even after a failed write, and an error that only close reports
    // counts as a failure too.
    if (close(fd) != 0 && ok) ok = false;
    if (!ok) {
      remove_temps();
      throw InputError(dir + sep + p.name + ": cannot write: " + (why.empty() ? ErrnoText() : why));
    }
  }
  for (Part& p : parts) {
    if (rename(p.temp.c_str(), (dir + sep + p.name).c_str()) != 0) {
      const std::string why = ErrnoText();
      remove_temps();
      throw InputError(dir + sep + p.name + ": cannot rename the new file into place: " + why);
    }
    // The temporary name no longer exists, so a failure in the next turn must not try to remove
    // it.
    p.temp.clear();
  }
}

std::string ShowRecord(const Fontpack& glyph) {
  std::string out;
  for (int r = 0; r < kGlyphSize; ++r) {
    // Bit c is column c, so the lowest bit prints first: 0x7FFE shows as a dot, fourteen '#' and a
    // dot.
    for (int c = 0; c < kGlyphSize; ++c) out += (glyph.pix16[r] >> c & 1) ? '#' : '.';
    out += '\n';
  }
  return out;
}

namespace {

constexpr char kUsage[] =
    "usage: zelk-mkfont FONT.bdf OUTDIR\n"
    "         writes OUTDIR/k16jis1.fnt and OUTDIR/k16jis2.fnt from a 16-dot BDF font\n"
    "         whose CHARSET_REGISTRY is JISX0208.* or ISO10646\n"
    "       zelk-mkfont --show FILE.fnt RECORD\n"
    "         prints record RECORD of a font file ('#' a set dot); in k16jis1.fnt\n"
    "         record k is glyph k, in k16jis2.fnt glyph 3490 + k\n";

int Usage(std::FILE* err, const std::string& why) {
  std::fprintf(err, "zelk-mkfont: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// The whole of an ordinary file; false, with errno, for anything else (a
// FIFO would hold the program, a device such as /dev/zero never ends).
bool ReadFile(const std::string& path, std::string& text) {
  struct stat st;
  const int fd = OpenOrdinaryFile(path, st);
  if (fd < 0) return false;
  text.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, which the callers turn into their message.
      const int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

int Show(const std::string& file, const std::string& number, std::FILE* out, std::FILE* err) {
  long record = -1;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), record);
  // The whole argument must be the number: "12x" stops early and is refused, and "-1" parses but
  // is negative.
  if (ec != std::errc() || end != number.data() + number.size() || record < 0)
    return Usage(err, "RECORD must be a record number, not \"" + number + "\"");
  std::string bytes;
  if (!ReadFile(file, bytes)) {
    std::fprintf(err, "zelk-mkfont: cannot read %s: %s\n", file.c_str(), OpenFailureText(errno).c_str());
    return 1;
  }
  // A partial record at the end is not counted: with 32-byte records, 100 bytes hold records 0 to
  // 2.
  const std::size_t records = bytes.size() / kRecordBytes;
  if (static_cast<std::size_t>(record) >= records) {
    std::fprintf(err, "zelk-mkfont: %s holds %zu records; there is no record %ld\n", file.c_str(),
                 records, record);
    return 1;
  }
  const Fontpack glyph = DecodeFontpack(
      reinterpret_cast<const unsigned char*>(bytes.data()) + static_cast<std::size_t>(record) * kRecordBytes);
  std::fputs(ShowRecord(glyph).c_str(), out);
  return 0;
}

int Build(const std::string& bdf, const std::string& outdir, std::FILE* out, std::FILE* err) {
  std::string text;
  if (!ReadFile(bdf, text)) {
    std::fprintf(err, "zelk-mkfont: cannot read %s: %s\n", bdf.c_str(), OpenFailureText(errno).c_str());
    return 1;
  }
  try {
    // Parsing and placing finish before WriteFontFiles is called, so a fault in the font leaves
    // existing files as they were.
    const BuiltFont built = BuildFont(ParseBdf(text, bdf));
    // Files of substitute glyphs only would replace good ones for nothing.
    if (built.found == 0)
      throw InputError(bdf + ": no glyph for any JIS code the viewer draws; nothing written");
    WriteFontFiles(built.glyphs, outdir);
    std::fprintf(out, "zelk-mkfont: %d of %d JIS codes have a glyph in %s\n", built.found,
                 built.found + static_cast<int>(built.missing.size()), bdf.c_str());
    if (built.missing.empty())
      std::fprintf(out, "zelk-mkfont: no code is missing\n");
    else
      std::fprintf(out, "zelk-mkfont: %zu missing, drawn as the substitute glyph: %s\n",
                   built.missing.size(), CodeRanges(built.missing).c_str());
    std::fprintf(out, "zelk-mkfont: wrote %s and %s in %s\n", kJis1File, kJis2File, outdir.c_str());
  } catch (const InputError& e) {
    std::fprintf(err, "zelk-mkfont: %s\n", e.what());
    return 1;
  }
  return 0;
}

int Dispatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  // Help is recognised only as the sole argument.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, out);
    return 0;
  }
  if (!args.empty() && args[0] == "--show") {
    if (args.size() != 3) return Usage(err, "--show takes a font file and a record number");
    return Show(args[1], args[2], out, err);
  }
  if (args.size() != 2) return Usage(err, "expected a BDF font and an output directory");
  // A font whose name starts with '-' has to be given with a path, such as "./-a.bdf". The output
  // directory is not checked this way.
  if (!args[0].empty() && args[0][0] == '-') return Usage(err, "unknown option " + args[0]);
  return Build(args[0], args[1], out, err);
}

}  // namespace

int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const int status = Dispatch(args, out, err);
  // What could not be written (a full disk, /dev/full) is a failure.
  if (std::fflush(out) == 0 && !std::ferror(out)) return status;
  // The stream may carry an error while errno is 0, in which case a general I/O error is named.
  std::fprintf(err, "zelk-mkfont: cannot write to standard output: %s\n", std::strerror(errno ? errno : EIO));
  // A failure already reported keeps its own status; only a success is turned into 1.
  return status == 0 ? 1 : status;
}

int Main(int argc, char** argv) {
  // Leaves out the program name, and relies on argc being at least 1.
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args, stdout, stderr);
}

}  // namespace zelk::mkfont
