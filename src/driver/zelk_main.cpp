// Start-up in its fixed order, graphics initialisation and the search loop.
#include "driver/zelk.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "platform/exit_request.h"
#include "platform/key_codes.h"

namespace zelk {
namespace {

constexpr char kBanner[] =
    "\n       ZELK Version %s (Simple Japanese/English Dictionary)\n"
    "       Type a word, then Enter.  F3: mode (A)/(H)/(K)  F1: unlimited display\n";
constexpr char kNoDriver[] = "No Graphics Driver Detected!\n";
constexpr char kNoDriverHint[] =
    "No desktop display was found; ZELK_SCREEN=headless runs ZELK without one "
    "(keys from standard input).\n";
constexpr char kBGITooLong[] = "BGI value longer than %d characters ignored\n";
constexpr char kNoImageMemory[] = "Not enough memory for the screen images\n";
constexpr int kNoImageMemoryStatus = 1;
constexpr char kAtt400Name[] = "ATT400";

// Letter case folded for A-Z only, so bytes of 0x80 and above compare as they are.
bool EqualsIgnoringCase(const char* text, const char* want) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (; *text && *want; ++text, ++want) {
    if (fold(*text) != fold(*want)) return false;
  }
  return *text == *want;
}

void PrintRequest(Console& con, const ExitRequest& request) {
  std::FILE* stream = request.stream == Stream::kErr ? con.err : con.out;
  std::fwrite(request.message.data(), 1, request.message.size(), stream);
  std::fflush(stream);
  std::fwrite(request.hint.data(), 1, request.hint.size(), con.err);
  std::fflush(con.err);
}

// Detection, the ZGRAPHIC and BGI settings, initgraph. Ends the process
// when there is no display or initialisation fails.
void InitGraphics(const Environment& env, Graphics& gr, Console& con, ScreenState& drv) {
  gr.detectgraph(&drv.GraphDriver, &drv.GraphMode);
  if (drv.GraphDriver < 0) EndProcess(0, kNoDriver, Stream::kOut, kNoDriverHint);

  const char* forced = env.get("ZGRAPHIC");
  if (forced && EqualsIgnoringCase(forced, kAtt400Name)) {
    drv.GraphDriver = kAtt400Driver;
    drv.GraphMode = kAtt400HiMode;
  }

  // BGIDir is a 20-byte field: a longer value is refused whole rather than
  // cut, since a cut directory would name some other place.
  if (const char* dir = env.get("BGI")) {
    std::string value(dir);
    if (value.size() < kBGIDirSize) {
      drv.BGIDir = value;
    } else {
      std::fprintf(con.out, kBGITooLong, static_cast<int>(kBGIDirSize - 1));
      std::fflush(con.out);
    }
  }

  gr.initgraph(&drv.GraphDriver, &drv.GraphMode, drv.BGIDir.c_str());
  drv.GError = gr.graphresult();
  if (drv.GError < 0) EndProcess(0, "Graphics Error: " + gr.grapherrormsg(drv.GError) + "\n");
  drv.maxx = gr.getmaxx();
  drv.maxy = gr.getmaxy();
}

// Takes one blank image; throws std::bad_alloc when no buffer can be had.
void SaveImage(Graphics& gr, int left, int top, int right, int bottom,
               std::vector<uint8_t>& image, unsigned& size) {
  size = gr.imagesize(left, top, right, bottom);
  image.assign(size, 0);
  gr.getimage(left, top, right, bottom, image.data());
}

void CaptureBlanks(Graphics& gr, ScreenState& drv) {
  SaveImage(gr, 0, 0, kBlankRight, kBlankBottom, drv.blank, drv.bsize);
  SaveImage(gr, 0, 0, kLblankRight, kLblankBottom, drv.lblank, drv.Msize);
  SaveImage(gr, 0, 0, drv.maxx - kBlineFromRight, kBlineBottom, drv.bline, drv.blsize);
}

void StartUp(int argc, const char* const* argv, const Environment& env, Graphics& gr,
             Keyboard& keys, Console& con, Zelk& z) {
  z.drv.klast = 0;
  std::fprintf(con.out, kBanner, kSver);
  std::fflush(con.out);
  Murvrc(z.names, env);
  if (argc > 1) CommandLine(z.names, argc, argv, con);
  z.input.learner = z.names.order_best;
  ExSet(z.dict);
  DicLoad(z.dict, z.names, keys, con);
  Read_kjfont(z.font, z.names.kanjidir, con);
  // The screen's own memory counts with the images saved from it.
  try {
    InitGraphics(env, gr, con, z.drv);
    gr.cleardevice();
    CaptureBlanks(gr, z.drv);
  } catch (const std::bad_alloc&) {
    gr.closegraph();
    EndProcess(kNoImageMemoryStatus, kNoImageMemory);
  }
}

// The frame, heading, mode label and prompt of a pass.
void DrawPass(Graphics& gr, Zelk& z) {
  ScreenState& drv = z.drv;
  drv.resp = ' ';
  drv.wild = 0;
  drv.Heading = std::string(kHeadingText) + kSver;
  DrawFrameAndHeading(gr, drv);
  drv.prowa = drv.maxy - kPromptRowFromBottom;
  z.cur.prow = drv.maxy - kProwFromBottom;
  gr.outtextxy(kModeLabelX, drv.prowa, kStype[z.input.Smode]);
  gr.outtextxy(kPromptX, drv.prowa, SearchPrompt(z.input));
}

bool IsQuit(int c) { return c == 'q' || c == 'Q'; }
bool IsAnother(int c) { return c == 'a' || c == 'A'; }

void DrawEndPrompt(Graphics& gr, ScreenState& drv, LookupContext& lookup) {
  gr.putimage(kPromptStripX, drv.maxy - kPromptStripFromBottom, drv.bline.data(), kCopyPut);
  gr.outtextxy(kEndPromptX, drv.maxy - kPromptRowFromBottom, kEndPrompt);
  DrawListCount(lookup, static_cast<int>(sizeof kEndPrompt - 1));
}

// The end of a search: true for another pass, false to quit. Escape counts
// as "a"; a function or cursor key (a zero, then its scan code) is passed
// over whole, so no scan code can count as a letter, but PgUp and Up go
// back to the pages of the search, when it had more than one. After a
// learner search the strip also shows where the last page stands.
bool AnotherSearch(Graphics& gr, Keyboard& keys, ScreenState& drv, LookupContext& lookup) {
  if (IsQuit(drv.resp)) return false;
  if (IsAnother(drv.resp)) return true;
  DrawEndPrompt(gr, drv, lookup);
  for (;;) {
    int c = keys.getch();
    if (c < 0) throw WindowClosed{};  // input ended: the same as closing the window
    if (c == kExtendedKey) {
      const int scan = keys.getch();
      if (scan < 0) throw WindowClosed{};
      if (scan != kScanPgUp && scan != kScanUp) continue;
      const int answer = PageBackAtEnd(lookup);
      if (answer == 0) DrawEndPrompt(gr, drv, lookup);
      if (answer <= 0) continue;
      c = answer;
    }
    if (c == kEscapeKey) c = 'a';
    if (IsQuit(c) || IsAnother(c)) {
      drv.resp = static_cast<unsigned char>(c);
      return IsAnother(c);
    }
  }
}

void SearchLoop(Graphics& gr, Keyboard& keys, Zelk& z) {
  InputContext input{z.input, z.drv, z.font, gr, keys, z.cur};
  LookupContext lookup{z.look, z.dict, z.input, z.drv, z.font, gr, keys, z.cur};
  do {
    DrawPass(gr, z);
    RunLineEditor(input);
    if (z.input.learner) {
      RunLearnerSearch(lookup, z);
    } else {
      RunLookup(lookup);
    }
  } while (AnotherSearch(gr, keys, z.drv, lookup));
}

}  // namespace

int ZelkMain(int argc, const char* const* argv, const Environment& env, Graphics& gr,
             Keyboard& keys, Console& con, Zelk& z) {
  if (argc > 1 && argv[1])
    if (const std::optional<int> status = AnswerInfoRequest(argv[1], con)) return *status;
  try {
    StartUp(argc, argv, env, gr, keys, con, z);
  } catch (const ExitRequest& request) {
    PrintRequest(con, request);
    return request.status;
  } catch (const WindowClosed&) {
    return 0;  // key reads before graphics mode do not throw; kept safe all the same
  } catch (const std::bad_alloc&) {
    PrintRequest(con, {kNoMemoryStatus, kNoMemory, Stream::kErr, {}});
    return kNoMemoryStatus;
  }
  try {
    SearchLoop(gr, keys, z);
  } catch (const WindowClosed&) {
    // Closing the window, or the end of the key input, quits.
  } catch (const ExitRequest& request) {
    gr.closegraph();
    PrintRequest(con, request);
    return request.status;
  } catch (const std::bad_alloc&) {
    gr.closegraph();
    PrintRequest(con, {kNoMemoryStatus, kNoMemory, Stream::kErr, {}});
    return kNoMemoryStatus;
  }
  gr.closegraph();
  return 0;
}

}  // namespace zelk
