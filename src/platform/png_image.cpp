// PNG reading and writing through libpng's simplified interface.
#include "platform/png_image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ordinary_file.h"
#include "platform/palette.h"

namespace zelk {

namespace {

constexpr int kChannels = 3;
// Bounds what ReadPng will allocate for a picture it is handed.
constexpr png_uint_32 kLargestSide = 16384;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

// Each pixel goes through PaletteColor, so just the low four bits of its value choose the colour.
// A 640 by 480 screen gives 307,200 pixels and 921,600 bytes, reserved up front so that the vector
// doesn't regrow while it is filled.
PngImage RenderScreen(const Framebuffer& fb) {
  PngImage image;
  image.width = fb.width();
  image.height = fb.height();
  image.rgb.reserve(fb.pixels().size() * kChannels);
  for (uint8_t index : fb.pixels()) {
    Rgb c = PaletteColor(index);
    image.rgb.push_back(c.r);
    image.rgb.push_back(c.g);
    image.rgb.push_back(c.b);
  }
  return image;
}

bool WritePng(const std::string& path, const PngImage& image, std::string* error) {
  // Checked before the file is opened, because opening empties it: a mismatched picture leaves an
  // existing file as it was. A 2 by 2 picture must hold exactly 12 bytes. The cast makes the
  // product a size_t, not an int.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<size_t>(image.width) * image.height * kChannels) {
    SetError(error, "the picture's size does not match its pixels");
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // Opened without waiting, and only an ordinary file or a new one: a FIFO
  // or a device is no place for a picture.
  std::FILE* out = OpenOutputStream(path, "wb");
  if (!out) {
    SetError(error, path + ": " + OpenFailureText(errno));
    return false;
  }
  // The first 0 says the samples are already 8-bit, the second that rows are packed without
  // padding, and RGB needs no colormap.
  if (!png_image_write_to_stdio(&png, out, 0, image.rgb.data(), 0, nullptr)) {
    SetError(error, path + ": " + png.message);
    png_image_free(&png);
    std::fclose(out);
    return false;
  }
  // Closing can still fail after a good write, so success is reported only once it has passed.
  if (std::fclose(out) != 0) {
    SetError(error, path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, PngImage* image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  std::FILE* in = OpenOrdinaryStream(path, "rb");
  if (!in) {
    SetError(error, path + ": " + OpenFailureText(errno));
    return false;
  }
  // Closes the stream on every return below, after any png_image_free on that path.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{in};
  if (!png_image_begin_read_from_stdio(&png, in)) {
    SetError(error, path + ": " + png.message);
    png_image_free(&png);
    return false;
  }
  // Only the header has been read here, so the limit holds before the pixels are allocated: at
  // most 16384 * 16384 * 3 = 805,306,368 bytes.
  if (png.width == 0 || png.height == 0 || png.width > kLargestSide ||
      png.height > kLargestSide) {
    SetError(error, path + ": picture too large");
    png_image_free(&png);
    return false;
  }
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png), 0);  // transparency lands on black
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    SetError(error, path + ": " + png.message);
    png_image_free(&png);
    return false;
  }
  // The caller's picture is touched only after the whole read succeeded.
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb = std::move(rgb);
  return true;
}

}  // namespace zelk
