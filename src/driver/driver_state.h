// The driver state shared with the line editor and the lookup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelk {

constexpr char kSver[] = "1.4";
constexpr char kHeadingText[] = " Z E L K - Japanese/English Dictionary Display  Version ";

struct DriverState {
  int GraphDriver = 0;
  int GraphMode = 0;
  std::string BGIDir;
  int maxx = 0;
  int maxy = 0;
  int GError = 0;
  std::vector<uint8_t> blank, lblank, bline;  // the saved blank images
  unsigned bsize = 0, Msize = 0, blsize = 0;
  std::string Heading;
  unsigned prowa = 0;
  unsigned char resp = ' ';
  int wild = 0;
  int klast = 0;
};

}  // namespace zelk
