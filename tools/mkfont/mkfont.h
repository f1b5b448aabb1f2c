// Builds the two 16-dot font files from a BDF bitmap font.
#pragma once

namespace zelk::mkfont {

int Main(int argc, char** argv);

}  // namespace zelk::mkfont
