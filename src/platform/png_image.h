// PNG files of the screen: writing snapshots, and reading them back in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer.h"

namespace zelk {

// An 8-bit RGB picture: width * height pixels of 3 bytes, row by row from
// the top.
struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// The framebuffer in palette colours, one picture pixel per screen pixel.
PngImage RenderScreen(const Framebuffer& fb);

// Writes image as an 8-bit RGB PNG file. Only an ordinary file or a new one
// is written, opened without waiting (platform/ordinary_file.h): a FIFO or
// a device is refused. On failure returns false and, when error is given,
// says why.
bool WritePng(const std::string& path, const PngImage& image, std::string* error = nullptr);

// Reads any PNG file (an ordinary file only) as 8-bit RGB (a transparent picture is composited on
// black). On failure returns false and, when error is given, says why.
bool ReadPng(const std::string& path, PngImage* image, std::string* error = nullptr);

}  // namespace zelk
