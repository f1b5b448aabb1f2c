// The screen and key interfaces that the rest of the program draws and reads through.
//
// Coordinates run from (0, 0) at the top left, x to the right, y downward.
// Rectangles are given by inclusive corners; drawing outside the screen is
// clipped. Colours are palette numbers 0 to 15 of the standard VGA palette,
// 0 being the background.
#pragma once

#include <cstdint>
#include <string>

namespace zelk {

// Driver and mode numbers that detectgraph reports and initgraph accepts.
constexpr int kDetect = 0;          // GraphDriver value that asks for detection
constexpr int kVgaDriver = 9;       // the 640 x 480 screen
constexpr int kVgaHiMode = 2;
constexpr int kAtt400Driver = 8;    // the AT&T 400-line screen, 640 x 400
constexpr int kAtt400HiMode = 5;
constexpr int kGrNotDetected = -2;  // detectgraph: no display found
constexpr int kGrInitFailed = -3;   // initgraph: the screen could not be opened
constexpr int kGrInvalidMode = -10; // initgraph: no such driver and mode
constexpr int kGrOk = 0;

constexpr int kBackgroundColor = 0;
constexpr int kDrawColor = 15;      // the highest colour number
constexpr int kCopyPut = 0;         // putimage mode: copy the saved pixels
constexpr int kTextCell = 8;        // the built-in font's cell, in pixels

// A saved image, as imagesize sizes it and getimage fills it: two
// little-endian 16-bit words, the width and the height in pixels, then one
// palette byte per pixel, row by row.
constexpr unsigned kImageHeaderBytes = 4;

// The text cursor in pixels: Latin text is drawn with the top-left corner of
// its 8x8 cells at (pcol, prow); a 16x16 glyph at (pcol, prow - 4).
struct TextCursor {
  int pcol = 0;
  int prow = 0;
};

// The graphics operations the program uses.
class Graphics {
 public:
  virtual ~Graphics() = default;

  // Fills driver and mode with the display found, or driver < 0 for none.
  virtual void detectgraph(int* driver, int* mode) = 0;
  // Enters graphics mode: drawing colour kDrawColor, background 0, screen
  // cleared. dir names the directory of driver files (unused, no files).
  virtual void initgraph(int* driver, int* mode, const char* dir) = 0;
  // The result of the last initgraph: kGrOk, or negative on failure.
  virtual int graphresult() = 0;
  // A one-line text for a graphresult code.
  virtual std::string grapherrormsg(int code) = 0;
  virtual int getmaxx() = 0;
  virtual int getmaxy() = 0;
  virtual void cleardevice() = 0;
  virtual void setlinestyle(int style, unsigned pattern, int thickness) = 0;
  virtual void rectangle(int left, int top, int right, int bottom) = 0;
  // Draws a NUL-terminated text in 8x8 cells from (x, y), drawing colour.
  virtual void outtextxy(int x, int y, const char* text) = 0;
  virtual void putpixel(int x, int y, int color) = 0;
  virtual unsigned imagesize(int left, int top, int right, int bottom) = 0;
  // buf holds at least imagesize(left, top, right, bottom) bytes.
  virtual void getimage(int left, int top, int right, int bottom, void* buf) = 0;
  virtual void putimage(int x, int y, const void* buf, int op) = 0;
  // Leaves graphics mode; the console is back.
  virtual void closegraph() = 0;
};

// The key source. getch blocks for one byte: a character code, 13 for
// Enter, 8 for Backspace; an extended key gives 0 and then its scan code.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Returns 0 to 255, or kNoKey when input has ended before graphics mode
  // (a console question then gets no answer). Once graphics mode is on, the
  // end of input or a closed window throws WindowClosed instead.
  virtual int getch() = 0;
};

constexpr int kNoKey = -1;

// Thrown by a key read in graphics mode when the user closes the window or
// the key input ends; the program then ends as if the user had quit.
struct WindowClosed {};

}  // namespace zelk
