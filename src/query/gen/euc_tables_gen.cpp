// Writes the EUC-JP conversion tables of the query library as C++ source, asking
// iconv (the conversion zelk-find made at run time before) about every
// code: each high byte alone, each pair of high bytes, each 0x8F triple,
// and each Unicode scalar value the other way. Fails, writing nothing
// usable, when iconv answers in a way the tables cannot hold.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "query/utf8_of.h"

using zelk::Utf8Of;

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "euc_tables_gen: %s\n", why.c_str());
  std::exit(1);
}

enum class Result { kOk, kIncomplete, kInvalid };

// Converts all of in; out holds the converted bytes when kOk.
Result Convert(iconv_t cd, const std::string& in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[64];
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = buffer;
  std::size_t dst_left = sizeof buffer;
  const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  out.assign(buffer, sizeof buffer - dst_left);
  if (r != static_cast<std::size_t>(-1)) return Result::kOk;
  if (errno == EINVAL) return Result::kIncomplete;
  if (errno == EILSEQ) return Result::kInvalid;
  Fail("iconv failed unexpectedly");
}

// The one code point that the UTF-8 text holds, or a failure.
uint32_t OneCodePoint(const std::string& utf8, const std::string& what) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  uint32_t cp = 0;
  std::size_t len = 0;
  if (n >= 1 && p[0] < 0x80) cp = p[0], len = 1;
  else if (n >= 2 && (p[0] & 0xE0) == 0xC0) cp = p[0] & 0x1F, len = 2;
  else if (n >= 3 && (p[0] & 0xF0) == 0xE0) cp = p[0] & 0x0F, len = 3;
  else if (n >= 4 && (p[0] & 0xF8) == 0xF0) cp = p[0] & 0x07, len = 4;
  if (len == 0 || len != n) Fail(what + " does not give exactly one character");
  for (std::size_t i = 1; i < len; ++i) cp = cp << 6 | (p[i] & 0x3F);
  if (cp == 0 || cp > 0xFFFF) Fail(what + " gives a character outside the 16-bit table");
  return cp;
}


void PrintTable(const char* name, const std::vector<uint16_t>& t) {
  std::printf("const uint16_t %s[%zu] = {", name, t.size());
  for (std::size_t i = 0; i < t.size(); ++i) std::printf("%s%u,", i % 16 ? "" : "\n", t[i]);
  std::printf("\n};\n\n");
}

}  // namespace

int main() {
  iconv_t to_utf8 = iconv_open("UTF-8", "EUC-JP");
  iconv_t to_euc = iconv_open("EUC-JP", "UTF-8");
  if (to_utf8 == reinterpret_cast<iconv_t>(-1) || to_euc == reinterpret_cast<iconv_t>(-1))
    Fail("iconv cannot convert between EUC-JP and UTF-8");

  std::vector<uint16_t> single(128), pair(128 * 128), triple(128 * 128);
  std::string out;
  for (int a = 0x80; a <= 0xFF; ++a) {
    const std::string one(1, static_cast<char>(a));
    const Result alone = Convert(to_utf8, one, out);
    if (alone == Result::kOk) {
      single[a - 0x80] = static_cast<uint16_t>(OneCodePoint(out, "byte " + std::to_string(a)));
      continue;
    }
    if (alone == Result::kInvalid) continue;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const std::string two = one + static_cast<char>(b);
      const Result r2 = Convert(to_utf8, two, out);
      const std::string what = "bytes " + std::to_string(a) + " " + std::to_string(b);
      if (r2 == Result::kOk) {
        pair[(a - 0x80) * 128 + (b - 0x80)] = static_cast<uint16_t>(OneCodePoint(out, what));
        continue;
      }
      if (r2 == Result::kInvalid) continue;
      if (a != 0x8F) Fail(what + " want a third byte; only 0x8F may");
      for (int c = 0x80; c <= 0xFF; ++c) {
        const Result r3 = Convert(to_utf8, two + static_cast<char>(c), out);
        if (r3 == Result::kIncomplete) Fail(what + " want a fourth byte");
        if (r3 == Result::kOk)
          triple[(b - 0x80) * 128 + (c - 0x80)] =
              static_cast<uint16_t>(OneCodePoint(out, what + " " + std::to_string(c)));
      }
    }
  }

  std::printf("// Generated at build time by euc_tables_gen from iconv: do not edit.\n");
  std::printf("#include \"query/euc_tables.h\"\n\nnamespace zelk::euc_tables {\n\n");
  PrintTable("kSingle", single);
  PrintTable("kPair", pair);
  PrintTable("kTriple", triple);

  // Every scalar value past ASCII that has an EUC-JP form, in order.
  std::printf("const Reverse kReverse[] = {");
  std::size_t count = 0;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const Result r = Convert(to_euc, Utf8Of(cp), out);
    if (cp < 0x80) {
      if (cp != 0 && (r != Result::kOk || out != Utf8Of(cp))) Fail("ASCII is not kept as it is");
      continue;
    }
    if (r == Result::kIncomplete) Fail("UTF-8 of " + std::to_string(cp) + " is incomplete");
    if (r != Result::kOk) continue;
    // Some characters (the language tags) convert to nothing: they are dropped.
    if (out.size() > 3) Fail("EUC-JP of " + std::to_string(cp) + " is longer than 3 bytes");
    unsigned b[3] = {0, 0, 0};
    for (std::size_t i = 0; i < out.size(); ++i) b[i] = static_cast<unsigned char>(out[i]);
    std::printf("%s{%u,%zu,{%u,%u,%u}},", count % 4 ? "" : "\n", cp, out.size(), b[0], b[1], b[2]);
    ++count;
  }
  std::printf("\n};\nconst std::size_t kReverseCount = %zu;\n\n}  // namespace zelk::euc_tables\n",
              count);
  iconv_close(to_utf8);
  iconv_close(to_euc);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
