// The screen state shared by the driver, the line editor and the lookup, and the screen layout of a pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace zelk {

constexpr char kSver[] = "1.4";
constexpr char kHeadingText[] = " Z E L K - Japanese/English Dictionary Display  Version ";

// Screen layout of a pass. "FromBottom" values are subtracted from maxy.
constexpr int kHeadingY = 5;
constexpr int kHeadingCharWidth = 9;       // x = (maxx - 9 * length) / 2, 16-bit unsigned
constexpr int kFrameStyle = 0;             // solid
constexpr unsigned kFramePattern = 0xFFFF;
constexpr int kFrameThickness = 3;
constexpr int kFrameFromEdge = 2;          // frame (0, 0)-(maxx - 2, maxy - 2)
constexpr int kPromptRowFromBottom = 14;   // prowa = maxy - 14, the prompt row
constexpr int kProwFromBottom = 16;        // prow = maxy - 16 while a line is typed
constexpr int kModeLabelX = 10;
constexpr int kPromptX = 40;
constexpr int kPromptStripX = 4;           // bline is put back at (4, maxy - 20)
constexpr int kPromptStripFromBottom = 20;
constexpr int kEndPromptX = 20;
constexpr char kSearchPrompt[] = "Enter Search String: ";
constexpr char kEndPrompt[] = "(Q)uit or (A)nother search: ";

// The saved blank images, captured right after the first screen clear.
constexpr int kBlankRight = 7, kBlankBottom = 7;     // blank: (0, 0)-(7, 7)
constexpr int kLblankRight = 28, kLblankBottom = 7;  // lblank: (0, 0)-(28, 7)
constexpr int kBlineFromRight = 20;                  // bline: (0, 0)-(maxx - 20, 16)
constexpr int kBlineBottom = 16;

constexpr std::size_t kBGIDirSize = 20;  // BGIDir holds at most 19 characters

struct ScreenState {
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

// Clears the screen and draws the frame and drv.Heading, as every page
// begins. The heading's x is computed in unsigned 16-bit arithmetic, so a
// screen narrower than the heading puts it far to the right, where it is
// clipped.
inline void DrawFrameAndHeading(Graphics& gr, const ScreenState& drv) {
  gr.cleardevice();
  gr.setlinestyle(kFrameStyle, kFramePattern, kFrameThickness);
  gr.rectangle(0, 0, drv.maxx - kFrameFromEdge, drv.maxy - kFrameFromEdge);
  const auto span =
      static_cast<uint16_t>(drv.maxx - kHeadingCharWidth * static_cast<int>(drv.Heading.size()));
  gr.outtextxy(span / 2, kHeadingY, drv.Heading.c_str());
}

}  // namespace zelk
