// Scaling the screen's picture to a window of any size: where it goes, and a
// sharp filter for sizes that are not whole multiples.
#pragma once

#include <cstdint>

namespace zelk {

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest rectangle of the screen's shape (width x height) that fits an
// output of out_w x out_h, centred; at least 1 x 1.
PictureRect FitPicture(int width, int height, int out_w, int out_h);

// The size a window opens at on a desktop (usable area desk_w x desk_h):
// the screen times the largest whole factor that fits, while that leaves
// the window at least two thirds of the desktop's height; otherwise the
// largest size of the screen's shape that fits. Never below the screen.
PictureRect OpeningSize(int width, int height, int desk_w, int desk_h);

// Scales src (width x height pixels, 0xAARRGGBB, rows packed) to dst
// (out_w x out_h): each pixel repeated up to the next whole multiple of the
// output's size, then a linear step down to it. A whole multiple is thus an
// exact repetition of pixels, and other sizes blur only the pixel edges.
void ScaleSharp(const uint32_t* src, int width, int height, uint32_t* dst, int out_w, int out_h);

}  // namespace zelk
