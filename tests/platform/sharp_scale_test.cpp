// Fitting the screen into a window and the sharp filter that scales it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/sharp_scale.h"

namespace zelk {
namespace {

TEST(FitPictureTest, LargestOfTheScreensShapeCentred) {
  struct Case {
    int out_w, out_h, x, y, w, h;
  };
  const Case cases[] = {
      {640, 480, 0, 0, 640, 480},      {1280, 960, 0, 0, 1280, 960},
      {1280, 1000, 0, 20, 1280, 960},  {900, 700, 0, 12, 900, 675},
      {700, 1000, 0, 237, 700, 525},   {1366, 768, 171, 0, 1024, 768},
      {1920, 1053, 258, 0, 1404, 1053}, {1, 1, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    const PictureRect r = FitPicture(640, 480, c.out_w, c.out_h);
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{c.x, c.y, c.w, c.h}))
        << c.out_w << "x" << c.out_h;
  }
}

TEST(OpeningSizeTest, WholeScaleUnlessTheWindowWouldBeSmall) {
  struct Case {
    int desk_w, desk_h, w, h;
  };
  const Case cases[] = {
      {1400, 1050, 1280, 960},  // scale 2 fills most of the height
      {1920, 1080, 1280, 960},
      {2560, 1440, 1920, 1440},
      {800, 600, 640, 480},     // scale 1 is 80% of the height
      {1366, 768, 1024, 768},   // scale 1 would be under two thirds
      {1024, 768, 1024, 768},
      {3000, 1100, 1280, 960},  // scale 2 is 87% of the height
      {1300, 1500, 1300, 975},  // scale 2 would be 64%
      {500, 300, 640, 480},     // never below the screen
  };
  for (const Case& c : cases) {
    const PictureRect r = OpeningSize(640, 480, c.desk_w, c.desk_h);
    EXPECT_EQ((std::vector<int>{r.w, r.h}), (std::vector<int>{c.w, c.h})) << c.desk_w << "x" << c.desk_h;
  }
}

std::vector<uint32_t> RandomPicture(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  const uint32_t colours[] = {0xFF000000, 0xFFFFFFFF, 0xFFAAAAAA, 0xFF0000AA, 0xFFFFFF55};
  std::vector<uint32_t> p(static_cast<std::size_t>(w) * h);
  for (uint32_t& c : p) c = colours[rng() % 5];
  return p;
}

TEST(ScaleSharpTest, WholeMultiplesRepeatEachPixel) {
  const int w = 16, h = 12;
  const std::vector<uint32_t> src = RandomPicture(w, h, 3);
  for (int k : {1, 2, 3, 5}) {
    std::vector<uint32_t> out(static_cast<std::size_t>(w * k) * h * k);
    ScaleSharp(src.data(), w, h, out.data(), w * k, h * k);
    for (int y = 0; y < h * k; ++y)
      for (int x = 0; x < w * k; ++x)
        ASSERT_EQ(out[static_cast<std::size_t>(y) * w * k + x], src[(y / k) * w + x / k])
            << "scale " << k << " at " << x << "," << y;
  }
}

TEST(ScaleSharpTest, OneStepDownFromTheNextWholeMultiple) {
  // Black and white pixels to three: repeated to four, then sampled at
  // 1/6, 3/2 and 17/6 of those: black, half way, white.
  const uint32_t src[] = {0xFF000000, 0xFFFFFFFF};
  uint32_t out[3] = {};
  ScaleSharp(src, 2, 1, out, 3, 1);
  EXPECT_EQ(out[0], 0xFF000000u);
  EXPECT_EQ(out[1], 0xFF808080u);
  EXPECT_EQ(out[2], 0xFFFFFFFFu);
}

TEST(ScaleSharpTest, OtherSizesBlendAtMostOnePixelPerEdge) {
  // One row at a time (a picture one pixel high keeps its rows whole):
  // only an output pixel that straddles a colour edge may be a blend.
  const int w = 64;
  for (unsigned seed = 0; seed < 20; ++seed) {
    const std::vector<uint32_t> src = RandomPicture(w, 1, seed);
    int edges = 0;
    for (int x = 1; x < w; ++x) edges += src[x] != src[x - 1];
    for (int out_w : {65, 70, 90, 102, 127, 150, 200}) {
      std::vector<uint32_t> out(static_cast<std::size_t>(out_w));
      ScaleSharp(src.data(), w, 1, out.data(), out_w, 1);
      int blends = 0;
      for (uint32_t c : out) blends += std::find(src.begin(), src.end(), c) == src.end();
      EXPECT_LE(blends, edges) << out_w << ", seed " << seed;
      EXPECT_EQ(out.front(), src.front());
      EXPECT_EQ(out.back(), src.back());
    }
  }
}

}  // namespace
}  // namespace zelk
