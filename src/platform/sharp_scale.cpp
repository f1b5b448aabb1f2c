// Scaling the screen's picture: fitting rectangles and the sharp filter.
#include "platform/sharp_scale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zelk {
namespace {

constexpr int kWeightBits = 8;
constexpr int kOne = 1 << kWeightBits;

// For each output position along one axis of n source pixels scaled to
// out: the two source pixels it blends and the weight of the second.
struct Tap {
  int first, second, weight;
};

std::vector<Tap> AxisTaps(int n, int out) {
  const int whole = std::max(1, (out + n - 1) / n);  // the next whole multiple
  const int64_t big = int64_t{n} * whole;            // pixels after repetition
  std::vector<Tap> taps(static_cast<std::size_t>(out));
  for (int x = 0; x < out; ++x) {
    // The centre of output pixel x in repeated pixels, less one half, in
    // units of 1 / (2 out kOne): (2x + 1) big / (2 out) - 1/2.
    const int64_t num = (2 * int64_t{x} + 1) * big - out;
    const int64_t den = 2 * int64_t{out};
    int64_t at = 0, weight = 0;
    if (num > 0) {
      at = num / den;
      weight = (num % den) * kOne / den;
    }
    const int64_t next = std::min(at + 1, big - 1);
    at = std::min(at, big - 1);
    taps[static_cast<std::size_t>(x)] = {static_cast<int>(at / whole), static_cast<int>(next / whole),
                                         static_cast<int>(weight)};
  }
  return taps;
}

uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  if (a == b || weight == 0) return a;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    const int c = (ca * (kOne - weight) + cb * weight + kOne / 2) >> kWeightBits;
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

}  // namespace

PictureRect FitPicture(int width, int height, int out_w, int out_h) {
  PictureRect r;
  if (width < 1 || height < 1 || out_w < 1 || out_h < 1) return {0, 0, 1, 1};
  if (int64_t{out_w} * height <= int64_t{out_h} * width) {  // the width decides
    r.w = out_w;
    r.h = static_cast<int>((int64_t{out_w} * height * 2 + width) / (2 * int64_t{width}));
  } else {
    r.h = out_h;
    r.w = static_cast<int>((int64_t{out_h} * width * 2 + height) / (2 * int64_t{height}));
  }
  r.w = std::clamp(r.w, 1, out_w);
  r.h = std::clamp(r.h, 1, out_h);
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

PictureRect OpeningSize(int width, int height, int desk_w, int desk_h) {
  const int whole = std::max(1, std::min(desk_w / width, desk_h / height));
  PictureRect r{0, 0, width * whole, height * whole};
  if (3 * int64_t{r.h} >= 2 * int64_t{desk_h}) return r;
  const PictureRect fit = FitPicture(width, height, desk_w, desk_h);
  if (fit.w > r.w && fit.h > r.h) {
    r.w = fit.w;
    r.h = fit.h;
  }
  return r;
}

void ScaleSharp(const uint32_t* src, int width, int height, uint32_t* dst, int out_w, int out_h) {
  if (width < 1 || height < 1 || out_w < 1 || out_h < 1) return;
  const std::vector<Tap> across = AxisTaps(width, out_w);
  const std::vector<Tap> down = AxisTaps(height, out_h);
  for (int y = 0; y < out_h; ++y) {
    const Tap& row = down[static_cast<std::size_t>(y)];
    const uint32_t* top = src + static_cast<std::size_t>(row.first) * width;
    const uint32_t* bottom = src + static_cast<std::size_t>(row.second) * width;
    uint32_t* out = dst + static_cast<std::size_t>(y) * out_w;
    for (int x = 0; x < out_w; ++x) {
      const Tap& col = across[static_cast<std::size_t>(x)];
      const uint32_t upper = Blend(top[col.first], top[col.second], col.weight);
      const uint32_t lower = Blend(bottom[col.first], bottom[col.second], col.weight);
      out[x] = Blend(upper, lower, row.weight);
    }
  }
}

}  // namespace zelk
