// A small program on the platform for the window's process tests: draws, and prints every key byte it gets.
//
// Chooses its screen from ZELK_SCREEN, ZELK_SNAPSHOT_DIR and ZELK_TRACE as
// the viewer does. It reads one console key, detects and opens the screen
// (640 x 400 with the argument "att400"), draws a frame, a heading and the
// palette, then reads keys until "q" or the end of the keys, drawing each
// byte on the screen. Everything it learns goes to standard output, one
// line each: "console N", "detect D M", "screen MAXX MAXY", "key N",
// "closed", "end".
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zelk;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Platform platform =
      MakePlatform({Setting("ZELK_SCREEN"), Setting("ZELK_TRACE"), Setting("ZELK_SNAPSHOT_DIR")});
  Graphics& gr = *platform.graphics;
  Keyboard& keys = *platform.keys;

  std::printf("console %d\n", keys.getch());
  int driver = kDetect, mode = 0;
  gr.detectgraph(&driver, &mode);
  std::printf("detect %d %d\n", driver, mode);
  if (driver < 0) {
    std::printf("No Graphics Driver Detected!\n");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "att400") == 0) {
    driver = kAtt400Driver;
    mode = kAtt400HiMode;
  }
  gr.initgraph(&driver, &mode, "");
  int result = gr.graphresult();
  if (result < 0) {
    std::printf("Graphics Error: %s\n", gr.grapherrormsg(result).c_str());
    return 0;
  }
  int maxx = gr.getmaxx(), maxy = gr.getmaxy();
  std::printf("screen %d %d\n", maxx, maxy);

  gr.cleardevice();
  std::vector<uint8_t> blank(gr.imagesize(0, 0, 7, 7));
  gr.getimage(0, 0, 7, 7, blank.data());
  gr.setlinestyle(0, 0xFFFF, 3);
  gr.rectangle(0, 0, maxx - 2, maxy - 2);
  gr.outtextxy(54, 5, "window probe: the keys typed appear below");
  for (int color = 0; color < 16; ++color)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) gr.putpixel(20 + 10 * color + x, 20 + y, color);

  int typed = 0;
  try {
    for (;;) {
      int key = keys.getch();
      std::printf("key %d\n", key);
      if (key == 'q') break;
      int x = 10 + 9 * (typed % 68), y = 40 + 10 * (typed / 68 % 40);
      if (key == 8 && typed > 0) {
        --typed;
        gr.putimage(10 + 9 * (typed % 68), 40 + 10 * (typed / 68 % 40), blank.data(), kCopyPut);
        continue;
      }
      char text[2] = {static_cast<char>(key), 0};
      if (key == 0) text[0] = '0';  // the lead byte of an extended key
      gr.outtextxy(x, y, text);
      ++typed;
    }
  } catch (const WindowClosed&) {
    std::printf("closed\n");
  }
  gr.closegraph();
  std::printf("end\n");
  return 0;
}
