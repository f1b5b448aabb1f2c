// The EUC-JP tables of the conversions (euc_utf8.h), generated at build time
// from iconv by gen/euc_tables_gen.cpp, so that a run loads no iconv module.
//
// Forward (EUC-JP to Unicode), indexed by high bytes less 0x80; 0 means
// the bytes do not make a character that way:
//   kSingle[a]          the byte a alone (the C1 controls)
//   kPair[a * 128 + b]  the bytes a b (JIS X 0208, 0x8E half-width kana)
//   kTriple[b * 128 + c]  the bytes 0x8F b c (JIS X 0212)
// Every character of these tables is in the Basic Multilingual Plane.
// Backward: every scalar value from 0x80 up with an EUC-JP form (0 to 3
// bytes; the language tags convert to none), sorted by code point. ASCII
// is the same in both.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk::euc_tables {

extern const uint16_t kSingle[128];
extern const uint16_t kPair[128 * 128];
extern const uint16_t kTriple[128 * 128];

struct Reverse {
  uint32_t code_point;
  uint8_t length;
  uint8_t bytes[3];
};
extern const Reverse kReverse[];
extern const std::size_t kReverseCount;

}  // namespace zelk::euc_tables
