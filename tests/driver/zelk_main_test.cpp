// The whole program in-process: start-up, graphics set-up, the search loop and its end prompt.
#include "driver/zelk.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "support/console_capture.h"
#include "platform/exit_request.h"
#include "platform/recording_screen.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::ConsoleCapture;
using test::TempDir;

const char kBannerLine[] = "\n       ZELK Version 1.4 (Simple Japanese/English Dictionary)\n";
const char kHeadingCall[] =
    "outtextxy 54 5  Z E L K - Japanese/English Dictionary Display  Version 1.4";
const char kFrameStyle[] = "setlinestyle 0 65535 3";
const char kEndPromptText[] = "(Q)uit or (A)nother search: ";
// A search line that matches nothing in the fixture dictionary.
const char kMiss[] = "zzzz\r";
const char kF1[] = "\0;";  // an extended key: zero, then the scan code
const char kF3[] = "\0=";
const char kPagePromptCall[] =
    "outtextxy 20 465 (Q)uit or (M)ore of this search or (A)nother search: ";

// Font files of the right length with every glyph blank: enough for the
// loader, and the driver draws no glyph of its own.
constexpr std::size_t kJis1Bytes = 3490 * 32;
constexpr std::size_t kJis2Bytes = 3388 * 32;

int Count(const std::vector<std::string>& calls, const std::string& call) {
  int n = 0;
  for (const auto& c : calls) n += c == call;
  return n;
}

// The wanted calls appear in this order, others in between allowed.
testing::AssertionResult InOrder(const std::vector<std::string>& calls,
                                 const std::vector<std::string>& want) {
  std::size_t at = 0;
  for (const auto& w : want) {
    while (at < calls.size() && calls[at] != w) ++at;
    if (at == calls.size()) return testing::AssertionFailure() << "missing, or out of order: " << w;
    ++at;
  }
  return testing::AssertionSuccess();
}

std::string Dump(const std::vector<std::string>& calls) {
  std::string out;
  for (const auto& c : calls) out += "  " + c + "\n";
  return out;
}

// A screen whose steps can be made to fail or be watched.
class StubScreen : public RecordingScreen {
 public:
  using RecordingScreen::RecordingScreen;
  void initgraph(int* driver, int* mode, const char* dir) override {
    bgi_dir = dir;
    screen_memory.assign(screen_bytes, 1);
    RecordingScreen::initgraph(driver, mode, dir);
  }
  int getch() override {
    if (getch_bytes) std::vector<char>(getch_bytes, 1).swap(screen_memory);
    return RecordingScreen::getch();
  }
  void detectgraph(int* driver, int* mode) override {
    if (exit_at_detect) throw *exit_at_detect;
    RecordingScreen::detectgraph(driver, mode);
  }
  unsigned imagesize(int left, int top, int right, int bottom) override {
    if (++images == fail_image) throw std::bad_alloc();
    return RecordingScreen::imagesize(left, top, right, bottom);
  }
  std::string bgi_dir = "(initgraph not called)";
  std::unique_ptr<ExitRequest> exit_at_detect;
  int images = 0;
  int fail_image = 0;
  std::size_t screen_bytes = 0;  // taken by initgraph, as a screen's memory
  std::size_t getch_bytes = 0;   // taken by each key read
  std::vector<char> screen_memory;
};

// Each run works on a small dictionary in a scratch folder, named by the
// argument, with a font folder named by a resource file there.
class ZelkRun : public testing::Test {
 protected:
  void SetUp() override {
    dict_ = dir_.Write("words", test::Euc("猫 [ねこ] /cat/\n犬 [いぬ] /dog/\n本 [ほん] /book/\n"));
    std::filesystem::create_directory(dir_.File("fonts"));
    dir_.Write("fonts/k16jis1.fnt", std::string(kJis1Bytes, '\0'));
    dir_.Write("fonts/k16jis2.fnt", std::string(kJis2Bytes, '\0'));
    dir_.Write("murv.rc", "kanjipath " + dir_.File("fonts") + "\n");
    env_.vars["MURVRC"] = dir_.path();
    env_.vars["ZGRAPHIC"] = "";
    PrepareIndex();
  }

  // Builds the dictionary's index once, answering the loader's question, so
  // that the runs below start without one.
  void PrepareIndex() { PrepareIndex(dict_, dir_.File("words.zkx")); }
  void PrepareIndex(const std::string& dictionary, const std::string& index) {
    FileNames names;
    names.Dname = dictionary;
    names.ZKXname = index;
    DictState dict;
    RecordingScreen keys;
    keys.SetKeys("y");
    ConsoleCapture console(dir_);
    try {
      ExSet(dict);
      DicLoad(dict, names, keys, console.con);
    } catch (const ExitRequest& request) {
      ADD_FAILURE() << "cannot load the fixture dictionary: " << request.message;
    }
  }

  int Run(RecordingScreen& screen, const std::string& keys) {
    screen.SetKeys(keys);
    const char* argv[] = {"zelk", dict_.c_str(), nullptr};  // dict_ may be changed by a test
    z_ = std::make_unique<Zelk>();
    z_->drv.klast = 99;
    console_.reset();
    console_ = std::make_unique<ConsoleCapture>(dir_);
    int status = ZelkMain(2, argv, env_, screen, screen, console_->con, *z_);
    out_ = console_->out();
    err_ = console_->err();
    return status;
  }

  TempDir dir_;
  std::unique_ptr<ConsoleCapture> console_;
  std::string dict_;
  Environment env_;
  std::unique_ptr<Zelk> z_;
  std::string out_, err_;
};

TEST_F(ZelkRun, StartsUpAndDrawsThePassOn640x480) {
  RecordingScreen screen;
  ASSERT_EQ(Run(screen, std::string(kMiss) + "q"), 0) << out_ << err_;
  const auto& calls = screen.calls();
  const std::vector<std::string> start = {
      "initgraph 9 2",
      "cleardevice",
      "getimage 0 0 7 7",
      "getimage 0 0 28 7",
      "getimage 0 0 619 16",
      "cleardevice",
      kFrameStyle,
      "rectangle 0 0 637 477",
      kHeadingCall,
      "outtextxy 10 465 (A)",
      "outtextxy 40 465 Enter Search String: ",
  };
  ASSERT_GE(calls.size(), start.size()) << Dump(calls);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + start.size()), start)
      << Dump(calls);
  EXPECT_TRUE(InOrder(calls, {"getch 13", "putimage 4 459 620 17",
                              std::string("outtextxy 20 465 ") + kEndPromptText, "getch 113",
                              "closegraph"}))
      << Dump(calls);
  EXPECT_EQ(calls.back(), "closegraph");
  EXPECT_EQ(screen.KeysLeft(), 0u);

  EXPECT_EQ(z_->drv.maxx, 639);
  EXPECT_EQ(z_->drv.maxy, 479);
  EXPECT_EQ(z_->drv.prowa, 465u);
  EXPECT_EQ(z_->drv.bsize, 4u + 8 * 8);
  EXPECT_EQ(z_->drv.Msize, 4u + 29 * 8);
  EXPECT_EQ(z_->drv.blsize, 4u + 620 * 17);
  EXPECT_EQ(z_->drv.blank.size(), z_->drv.bsize);
  EXPECT_EQ(z_->drv.bline.size(), z_->drv.blsize);
  EXPECT_EQ(z_->drv.Heading, " Z E L K - Japanese/English Dictionary Display  Version 1.4");
  // The frame is really drawn three pixels thick along the bottom edge.
  EXPECT_NE(screen.fb().at(300, 477), 0);
  EXPECT_NE(screen.fb().at(300, 476), 0);
  EXPECT_NE(screen.fb().at(300, 478), 0);
}

TEST_F(ZelkRun, StartUpOrderAndMessages) {
  RecordingScreen screen;
  ASSERT_EQ(Run(screen, std::string(kMiss) + "q"), 0) << out_ << err_;
  // The banner first, then the command-line line of the later step.
  ASSERT_EQ(out_.rfind(kBannerLine, 0), 0u) << out_;
  std::string rest = out_.substr(sizeof kBannerLine - 1);
  std::size_t second_end = rest.find('\n');
  ASSERT_NE(second_end, std::string::npos);
  EXPECT_GT(second_end, 0u) << "the banner's second line is empty";
  std::string zkx = dir_.File("words.zkx");
  EXPECT_NE(rest.find("Commandline request to use files " + dict_ + " and " + zkx + " \n"),
            std::string::npos)
      << out_;
  EXPECT_EQ(err_, "");
  // The resource file ran first: the argument replaced its names, its
  // folder still names the fonts.
  EXPECT_EQ(z_->names.kanjidir, dir_.File("fonts") + "/");
  EXPECT_EQ(z_->names.Dname, dict_);
  EXPECT_EQ(z_->names.ZKXname, zkx);
  EXPECT_EQ(z_->drv.klast, 0);
}

TEST_F(ZelkRun, Att400SelectsThe400LineScreen) {
  env_.vars["ZGRAPHIC"] = "AtT400";
  RecordingScreen screen;
  ASSERT_EQ(Run(screen, std::string(kMiss) + "q"), 0) << out_ << err_;
  EXPECT_TRUE(InOrder(screen.calls(),
                      {"initgraph 8 5", "getimage 0 0 619 16", kFrameStyle, "rectangle 0 0 637 397",
                       kHeadingCall, "outtextxy 10 385 (A)",
                       "outtextxy 40 385 Enter Search String: ", "getch 13",
                       "putimage 4 379 620 17", std::string("outtextxy 20 385 ") + kEndPromptText,
                       "closegraph"}))
      << Dump(screen.calls());
  EXPECT_EQ(z_->drv.maxy, 399);
  EXPECT_EQ(z_->drv.prowa, 385u);
  EXPECT_EQ(screen.fb().height(), 400);
}

TEST_F(ZelkRun, OnlyAtt400InAnyCaseOverridesTheDetectedScreen) {
  const struct {
    const char* value;  // nullptr: not set
    const char* init;
  } cases[] = {
      {nullptr, "initgraph 9 2"},    {"ATT400", "initgraph 8 5"}, {"att400", "initgraph 8 5"},
      {"aTt400", "initgraph 8 5"},   {"ATT4000", "initgraph 9 2"}, {"ATT40", "initgraph 9 2"},
      {" ATT400", "initgraph 9 2"},  {"", "initgraph 9 2"},        {"EGA", "initgraph 9 2"},
  };
  for (const auto& c : cases) {
    if (c.value) {
      env_.vars["ZGRAPHIC"] = c.value;
    } else {
      env_.vars.erase("ZGRAPHIC");
    }
    RecordingScreen screen;
    EXPECT_EQ(Run(screen, std::string(kMiss) + "q"), 0);
    ASSERT_FALSE(screen.calls().empty());
    EXPECT_EQ(screen.calls().front(), c.init) << "ZGRAPHIC " << (c.value ? c.value : "unset");
  }
}

TEST_F(ZelkRun, EndPromptAnswersAndExtendedKeys) {
  const std::string miss = kMiss;
  auto key = [](char scan) { return std::string(1, '\0') + scan; };
  const struct {
    const char* label;
    std::string keys;
    int passes;
  } cases[] = {
      {"q quits", miss + "q", 1},
      {"Q quits", miss + "Q", 1},
      {"a starts another pass", miss + "a" + miss + "q", 2},
      {"A starts another pass", miss + "A" + miss + "Q", 2},
      {"Escape starts another pass", miss + "\x1b" + miss + "q", 2},
      {"other bytes are ignored, Space too", miss + "xmM1 \r\x08" + "q", 1},
      // The byte after a zero is a scan code, never a letter.
      {"PgDn (scan code Q) does not quit", miss + key(0x51) + "a" + miss + "q", 2},
      {"a zero then q does not quit", miss + key('q') + "a" + miss + "q", 2},
      {"F7 (scan code A) starts no pass", miss + key(0x41) + "q", 1},
      {"Right (scan code M) is ignored", miss + key(0x4D) + "q", 1},
      {"F1 is ignored", miss + key(0x3B) + "q", 1},
      {"three passes", miss + "a" + miss + "a" + miss + "q", 3},
  };
  for (const auto& c : cases) {
    RecordingScreen screen;
    EXPECT_EQ(Run(screen, c.keys), 0) << c.label;
    const auto& calls = screen.calls();
    EXPECT_EQ(Count(calls, kFrameStyle), c.passes) << c.label << "\n" << Dump(calls);
    EXPECT_EQ(Count(calls, std::string("outtextxy 20 465 ") + kEndPromptText), c.passes)
        << c.label;
    EXPECT_EQ(screen.KeysLeft(), 0u) << c.label;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "closegraph") << c.label;
    // Nothing is read after the answer that quits.
    EXPECT_EQ(calls[calls.size() - 2],
              "getch " + std::to_string(static_cast<unsigned char>(c.keys.back())))
        << c.label;
  }
}

TEST_F(ZelkRun, KeysEndingQuitAsClosingTheWindowDoes) {
  const struct {
    const char* label;
    std::string keys;
    int end_prompts;
  } cases[] = {
      {"while the line is typed", "zz", 0},
      {"at once", "", 0},
      {"at the end prompt", kMiss, 1},
      {"after ignored bytes at the end prompt", std::string(kMiss) + "xy", 1},
      {"in the second pass", std::string(kMiss) + "a" + "zz", 1},
  };
  for (const auto& c : cases) {
    RecordingScreen screen;
    EXPECT_EQ(Run(screen, c.keys), 0) << c.label;
    const auto& calls = screen.calls();
    ASSERT_FALSE(calls.empty()) << c.label;
    EXPECT_EQ(calls.back(), "closegraph") << c.label;
    EXPECT_EQ(Count(calls, "closegraph"), 1) << c.label;
    EXPECT_EQ(Count(calls, std::string("outtextxy 20 465 ") + kEndPromptText), c.end_prompts)
        << c.label;
  }
}

TEST_F(ZelkRun, TypedLineIsEchoedOnThePromptRow) {
  RecordingScreen screen;
  ASSERT_EQ(Run(screen, "Cat\rq"), 0) << out_ << err_;
  EXPECT_TRUE(InOrder(screen.calls(), {"outtextxy 40 465 Enter Search String: ",
                                       "outtextxy 220 465 C", "outtextxy 229 465 a",
                                       "outtextxy 238 465 t", "getch 13"}))
      << Dump(screen.calls());
  EXPECT_STREQ(z_->input.sch, "cat");
}

// The index of the pass that each mode label call falls in, with its text.
std::vector<std::string> LabelsByPass(const std::vector<std::string>& calls) {
  std::vector<std::string> labels;
  int pass = 0;
  for (const auto& c : calls) {
    if (c == kFrameStyle) ++pass;
    if (c.rfind("outtextxy 10 465 ", 0) == 0) labels.push_back(std::to_string(pass) + c.substr(16));
  }
  return labels;
}

TEST_F(ZelkRun, SearchModeCarriesOverAndUnlimitedDisplayDoesNot) {
  const std::string miss = kMiss;
  {
    RecordingScreen screen;
    ASSERT_EQ(Run(screen, std::string(kF3, 2) + "\r" + "a" + miss + "q"), 0) << out_ << err_;
    // Pass 1 draws (A), F3 redraws (H), pass 2 starts with (H).
    EXPECT_EQ(LabelsByPass(screen.calls()),
              (std::vector<std::string>{"1 (A)", "1 (H)", "2 (H)"}));
    EXPECT_EQ(z_->input.Smode, 1);
  }
  {
    RecordingScreen screen;
    ASSERT_EQ(Run(screen, std::string(kF1, 2) + miss + "q"), 0);
    EXPECT_EQ(z_->drv.wild, 1);
  }
  {
    RecordingScreen screen;
    ASSERT_EQ(Run(screen, std::string(kF1, 2) + miss + "a" + miss + "q"), 0);
    EXPECT_EQ(z_->drv.wild, 0) << "the flag of the first search lived on";
  }
}

// The text of the result area, row by row (y 20 to the prompt strip).
std::vector<std::string> ResultRows(const std::vector<std::string>& calls) {
  std::vector<std::string> rows;
  int last_y = -1;
  for (const auto& c : calls) {
    int x = 0, y = 0, used = 0;
    if (std::sscanf(c.c_str(), "outtextxy %d %d %n", &x, &y, &used) != 2 || used == 0) continue;
    if (y < 20 || y >= 459) continue;
    if (y != last_y) rows.emplace_back();
    last_y = y;
    rows.back() += c.substr(static_cast<std::size_t>(used));
  }
  return rows;
}

// The calls of each pass, from its frame on.
std::vector<std::vector<std::string>> Passes(const std::vector<std::string>& calls) {
  std::vector<std::vector<std::string>> passes;
  for (const auto& c : calls) {
    if (c == "outtextxy 40 465 Enter Search String: ") passes.emplace_back();
    if (!passes.empty()) passes.back().push_back(c);
  }
  return passes;
}

// In a kana mode, letters that convert to nothing are no key: "No Match
// Found", not the index from its start. Enter on an empty line still shows
// the whole index; in unlimited mode a lost key walks it as a miss does.
TEST_F(ZelkRun, KanaModeLettersThatConvertToNothingMatchNothing) {
  const std::string no_match = "outtextxy 239 239 No Match Found";
  const std::string f1(kF1, 2), f3(kF3, 2);
  const struct {
    std::string line;
    bool no_match;
    int lines_shown;  // of the fixture's three
  } cases[] = {
      {"cat\r", true, 0}, {"x\r", true, 0},     {"123\r", true, 0},
      {"\r", false, 3},   {"x\b\r", false, 3}, {"inu\r", false, 1},
      {f1 + "x\r", true, 9},  // every entry of the index, from the first
  };
  for (const auto& c : cases) {
    RecordingScreen screen;
    ASSERT_EQ(Run(screen, f3 + "\r" + "a" + c.line + "q"), 0) << out_ << err_;
    const auto passes = Passes(screen.calls());
    ASSERT_EQ(passes.size(), 2u) << Dump(screen.calls());
    const auto& pass = passes[1];
    EXPECT_EQ(Count(pass, no_match), c.no_match ? 1 : 0) << test::Utf8(c.line) << Dump(pass);
    int shown = 0;
    for (const auto& row : ResultRows(pass))
      for (const char* gloss : {"cat", "dog", "book"}) shown += row.find(gloss) != std::string::npos;
    EXPECT_EQ(shown, c.lines_shown) << test::Utf8(c.line) << Dump(pass);
    EXPECT_EQ(z_->input.Smode, 1);
  }
}

// Backspace over the second byte of ねこ takes こ whole: the key is ね,
// which finds 根 (ね) and 猫 (ねこ) alike; half of こ would find ねこ only.
TEST_F(ZelkRun, BackspaceOverATwoByteCharacterSearchesWhatIsLeft) {
  dict_ = dir_.Write("ne", test::Euc("根 [ね] /root/\n猫 [ねこ] /cat/\n犬 [いぬ] /dog/\n"));
  PrepareIndex(dict_, dir_.File("ne.zkx"));
  RecordingScreen screen;
  ASSERT_EQ(Run(screen, test::Euc("ねこ") + "\b\rq"), 0) << out_ << err_;
  EXPECT_EQ(std::string(z_->input.sch), test::Euc("ね"));
  int root = 0, cat = 0;
  for (const auto& row : ResultRows(screen.calls())) {
    root += row.find("root") != std::string::npos;
    cat += row.find("cat") != std::string::npos;
  }
  EXPECT_EQ(root, 1) << Dump(screen.calls());
  EXPECT_EQ(cat, 1) << Dump(screen.calls());
}

TEST_F(ZelkRun, AnswerAtAPagingPromptSkipsTheEndPrompt) {
  // More matches than a page holds.
  std::string many;
  for (int i = 0; i < 60; ++i) many += test::Euc("猫 [ねこ] /cat/\n");
  dict_ = dir_.Write("many", many);
  PrepareIndex(dict_, dir_.File("many.zkx"));
  const std::string end_prompt = std::string("outtextxy 20 465 ") + kEndPromptText;
  const struct {
    const char* label;
    std::string keys;
    int passes, end_prompts;
  } cases[] = {
      {"q at the paging prompt quits", "cat\rq", 1, 0},
      {"Q at the paging prompt quits", "cat\rQ", 1, 0},
      {"a at the paging prompt searches again", "cat\ra" + std::string(kMiss) + "q", 2, 1},
      {"A at the paging prompt searches again", "cat\rA" + std::string(kMiss) + "q", 2, 1},
      {"more until the matches end, then the end prompt", "cat\rmmmmq", 1, 1},
  };
  for (const auto& c : cases) {
    RecordingScreen screen;
    EXPECT_EQ(Run(screen, c.keys), 0) << c.label << "\n" << out_ << err_;
    const auto& calls = screen.calls();
    EXPECT_GE(Count(calls, kPagePromptCall), 1) << c.label << "\n" << Dump(calls);
    EXPECT_EQ(Count(calls, kHeadingCall) - Count(calls, "outtextxy 40 465 Enter Search String: "),
              Count(calls, kFrameStyle) - c.passes)
        << c.label << ": pages of more matches are not passes";
    EXPECT_EQ(Count(calls, "outtextxy 40 465 Enter Search String: "), c.passes) << c.label;
    EXPECT_EQ(Count(calls, end_prompt), c.end_prompts) << c.label;
    EXPECT_EQ(calls.back(), "closegraph") << c.label;
  }
}

// The screen at every key read, as a hash of its dots.
class SnapScreen : public RecordingScreen {
 public:
  using RecordingScreen::RecordingScreen;
  int getch() override {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t p : fb().pixels()) h = (h ^ p) * 1099511628211ull;
    snaps.push_back(h);
    calls_at.push_back(calls().size());
    return RecordingScreen::getch();
  }
  std::vector<uint64_t> snaps;
  std::vector<std::size_t> calls_at;  // the number of calls made before each read
};

// PgUp and Up at the paging prompt show the page before, drawn exactly as it
// was the first time; "more" then shows the pages already seen and goes on
// with the walk as if they had not been seen again. On the first page
// PgUp draws nothing.
TEST_F(ZelkRun, PgUpAndUpShowThePagesBeforeAsTheyWere) {
  const std::string pgup("\0\x49", 2), up("\0\x48", 2), pgdn("\0\x51", 2);
  // After a search of one page, or one without a match, PgUp at the end
  // prompt draws nothing.
  for (const char* key : {"cat\r", "zzz\r"}) {
    SnapScreen one;
    ASSERT_EQ(Run(one, key + pgup + "q"), 0);
    const std::size_t n = one.calls_at.size();
    ASSERT_EQ(n, 7u);
    EXPECT_EQ(one.calls_at[n - 1], one.calls_at[n - 3] + 2) << Dump(one.calls());
  }

  std::string many;
  for (int i = 0; i < 60; ++i) {
    many += test::Euc("猫 [ねこ] /(n) cat number " + std::to_string(i) +
                      ", with a gloss long enough to wrap onto a second row of the page/" +
                      std::string(static_cast<std::size_t>(i % 4) * 30, 'x') + "/\n");
  }
  dict_ = dir_.Write("many", many);
  PrepareIndex(dict_, dir_.File("many.zkx"));
  for (const char* height : {"", "ATT400"}) {
    env_.vars["ZGRAPHIC"] = height;
    // Forward only: the first six pages at their prompts.
    SnapScreen forward;
    ASSERT_EQ(Run(forward, "cat\rmmmmmq"), 0) << out_ << err_;
    const std::size_t first = 4;  // the reads of c, a, t and Enter come first
    ASSERT_EQ(forward.snaps.size(), first + 6);
    const std::vector<uint64_t> page(forward.snaps.begin() + first, forward.snaps.end());
    for (std::size_t p = 1; p < page.size(); ++p) ASSERT_NE(page[p], page[p - 1]) << p;

    // PgUp on the first page, three pages on, two back (PgUp, Up), three
    // on again (m, Space, PgDn), one more, quit on the sixth.
    SnapScreen paged;
    ASSERT_EQ(Run(paged, "cat\r" + pgup + "mmm" + pgup + up + "m " + pgdn + "mq"), 0);
    // The screen before each key (the second byte of a two-byte key sees
    // the same screen as its first).
    const std::vector<std::size_t> key_reads = {0, 2, 3, 4, 5, 7, 9, 10, 11, 13, 14};
    const std::vector<uint64_t> want = {page[0], page[0], page[1], page[2], page[3], page[2],
                                        page[1], page[2], page[3], page[4], page[5]};
    ASSERT_EQ(paged.snaps.size(), first + 15) << Dump(paged.calls());
    for (std::size_t k = 0; k < key_reads.size(); ++k) {
      EXPECT_EQ(paged.snaps[first + key_reads[k]], want[k]) << height << " key " << k;
    }
    // PgUp on the first page drew nothing.
    EXPECT_EQ(paged.calls_at[first + 2], paged.calls_at[first + 1] + 1) << Dump(paged.calls());
    EXPECT_EQ(z_->drv.resp, 'q');
    // Among the pages is one that begins with the entry cut at the end of the one before.
    EXPECT_GT(z_->look.drawn.size(), z_->look.hittab.size() - 1);

    // At the end prompt after the last page, PgUp and Up go back too, and
    // "more" comes forward to the end prompt again, as it was.
    SnapScreen all;
    ASSERT_EQ(Run(all, "cat\r" + std::string(40, 'm') + "q"), 0);
    const std::size_t pages = z_->look.pages.size();
    ASSERT_GE(pages, 6u);
    const std::size_t ask = pages - 1;  // the paging prompts before the end prompt
    ASSERT_GE(all.snaps.size(), first + ask + 1);
    const uint64_t end_prompt = all.snaps.back();
    SnapScreen back;
    ASSERT_EQ(Run(back, "cat\r" + std::string(ask, 'm') + pgup + up + "mm" + "q"), 0);
    ASSERT_EQ(back.snaps.size(), first + ask + 7);
    const auto* at_end = &back.snaps[first + ask];
    EXPECT_EQ(at_end[0], end_prompt);
    EXPECT_EQ(at_end[2], all.snaps[first + ask - 1]);  // the page before the last
    EXPECT_EQ(at_end[4], all.snaps[first + ask - 2]);
    EXPECT_EQ(at_end[5], all.snaps[first + ask - 1]);
    EXPECT_EQ(at_end[6], end_prompt);
    EXPECT_EQ(z_->drv.resp, 'q');
  }
}

// The fixture of the learner search tests: lines for "cat" whose rank
// order differs from the index walk's (index_walk_session.trace is the
// trace of the viewer over them as it was before learner search came).
class LearnerRun : public ZelkRun {
 protected:
  void SetUp() override {
    ZelkRun::SetUp();
    dict_ = dir_.Write("words", test::Euc(ReadFile(Source("learner_words.txt"))));
    PrepareIndex(dict_, dir_.File("words.zkx"));
  }
  static std::string Source(const std::string& name) {
    return std::string(ZELK_SOURCE_DIR) + "/tests/driver/" + name;
  }
  static std::string ReadFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      ADD_FAILURE() << "cannot read " << path;
      return {};
    }
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(text.substr(at, nl - at));
    return lines;
  }
};

// Without F2 every call, prompt and key read is the one the viewer made
// before learner search was there.
TEST_F(LearnerRun, WithoutF2TheTraceIsAsBefore) {
  RecordingScreen screen;
  ASSERT_EQ(Run(screen, "cat\rmma" + std::string(kF3, 2) + "yama\rmq"), 0);
  const std::vector<std::string> before = Lines(ReadFile(Source("index_walk_session.trace")));
  ASSERT_GT(before.size(), 100u);
  EXPECT_TRUE(screen.calls() == before) << "the trace differs first at call "
                                         << std::mismatch(screen.calls().begin(), screen.calls().end(),
                                                          before.begin(), before.end()).first -
                                                screen.calls().begin();
}

// A line "order best" of murv.rc, before or after its kanjipath line,
// starts the viewer in learner search; a later "order index" undoes it.
TEST_F(LearnerRun, OrderBestInTheResourceFileStartsInLearnerSearch) {
  const std::string kanjipath = "kanjipath " + dir_.File("fonts") + "\n";
  const struct {
    std::string rc;
    bool learner;
  } cases[] = {
      {kanjipath, false},
      {"order best\n" + kanjipath, true},
      {kanjipath + "  ORDER\tBest\r\n", true},
      {"order best\n" + kanjipath + "order index\n", false},
      {"order\n" + kanjipath, false},
      {"orderbest\n" + kanjipath, false},
  };
  for (const auto& c : cases) {
    dir_.Write("murv.rc", c.rc);
    RecordingScreen screen;
    ASSERT_EQ(Run(screen, "cat\rq"), 0) << out_ << err_;
    const std::string prompt = c.learner ? "Learner Search: " : "Enter Search String: ";
    EXPECT_TRUE(InOrder(screen.calls(), {"outtextxy 40 465 " + prompt, "getch 13"})) << c.rc;
    EXPECT_EQ(z_->input.learner, c.learner) << c.rc;
    EXPECT_EQ(!z_->list.empty(), c.learner) << c.rc;
  }
}

// When the engine cannot be had (the dictionary gone from its folder since
// the start), learner search says why where the lines would stand, then
// "No Match Found"; the run goes on, and F2 off searches the image as ever.
TEST_F(LearnerRun, WithoutTheEngineLearnerSearchSaysWhyAndGoesOn) {
  struct RemovingScreen : RecordingScreen {
    std::string path;
    int getch() override {
      if (!path.empty()) {
        std::remove(path.c_str());
        path.clear();
      }
      return RecordingScreen::getch();
    }
  } screen;
  screen.path = dict_;
  const std::string f2("\0\x3c", 2);
  ASSERT_EQ(Run(screen, f2 + "cat\ra" + f2 + "cat\rq"), 0) << out_ << err_;
  const auto& calls = screen.calls();
  const auto said = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) {
    return c.rfind("outtextxy 10 20 " + dict_ + ": ", 0) == 0;
  });
  ASSERT_NE(said, calls.end()) << Dump(calls);
  EXPECT_TRUE(InOrder(calls, {*said, "outtextxy 239 239 No Match Found", "getch 97",
                              "outtextxy 40 465 Enter Search String: ", "getch 13"}))
      << Dump(calls);
  EXPECT_FALSE(z_->look.hittab.size() < 2) << "the index walk found nothing in the image";
}

// The marker of a fixture line, in its text or as the screen shows it
// (spaces left out, slashes drawn as commas).
std::string MarkerOf(const std::string& text) {
  std::string t;
  for (char c : text)
    if (c != ' ') t += c == '/' ? ',' : c;
  for (const char* m : {"colloquial", "tongue", "(n)cat,(P)", "catalog", "dog"})
    if (t.find(m) != std::string::npos) return m;
  const std::size_t k = t.find("catk");
  return k == std::string::npos ? t : t.substr(k + 3, 3);
}

// F2 switches the searches that follow to learner search: the engine's
// lines in its order, page by page, the strip saying where the page is;
// F2 again, and the search is the index walk, call for call as without F2.
TEST_F(LearnerRun, F2ShowsTheEnginesOrderPageByPageAndF2AgainTheIndexWalk) {
  const std::string f2("\0\x3c", 2);
  for (const char* height : {"", "ATT400"}) {
    env_.vars["ZGRAPHIC"] = height;
    const int prowa = *height ? 385 : 465;
    const std::string row = " " + std::to_string(prowa) + " ";
    RecordingScreen screen;
    ASSERT_EQ(Run(screen, f2 + "cat\rmmmma" + f2 + "cat\rmmaq"), 0) << out_ << err_;
    const auto& calls = screen.calls();
    // The prompt says which search the line is for.
    EXPECT_TRUE(InOrder(calls, {"outtextxy 40" + row + "Enter Search String: ", "getch 60",
                                "outtextxy 40" + row + "Learner Search: ", "getch 13",
                                "outtextxy 40" + row + "Learner Search: ", "getch 60",
                                "outtextxy 40" + row + "Enter Search String: ", "getch 13"}))
        << Dump(calls);

    // The lines of the engine, in its order.
    FileNames names;
    names.Dname = dict_;
    auto files = OpenQueryFiles(names, true);
    QueryRequest request;
    request.text = "cat";
    const QueryResult result = files->engine->Search(request);
    ASSERT_GE(result.hits.size(), 20u);
    std::vector<std::string> want;
    for (const QueryHit& hit : result.hits) want.push_back(MarkerOf(std::string(hit.text)));
    EXPECT_EQ(want.front(), "(n)cat,(P)");

    // The rows of the learner search: from its Enter to the F2 of the next pass.
    const auto first_enter = std::find(calls.begin(), calls.end(), "getch 13");
    const auto next_f2 = std::find(first_enter, calls.end(), "getch 60");
    const std::vector<std::string> learner(first_enter, next_f2);
    std::vector<std::string> shown;
    for (const auto& r : ResultRows(learner)) {
      if (r.rfind("cat", 0) != 0 && r.rfind("CAT", 0) != 0) continue;  // an entry's first row
      const std::string marker = MarkerOf(r);
      if (shown.empty() || shown.back() != marker) shown.push_back(marker);
    }
    EXPECT_EQ(shown, want) << Dump(learner);

    // The strip: how many lines, how far, on which page of how many.
    const std::string total = std::to_string(result.hits.size());
    int counts = 0;
    for (const auto& c : learner) {
      if (c.rfind("outtextxy 452" + row, 0) != 0 && c.rfind("outtextxy 252" + row, 0) != 0) continue;
      ++counts;
      const std::string text = c.substr(c.find(row) + row.size());
      EXPECT_LE(std::stoi(c.substr(10, 3)) + 8 * static_cast<int>(text.size()), 624) << c;
      const bool end_prompt = c.rfind("outtextxy 252", 0) == 0;
      EXPECT_EQ(text.substr(text.find(" of ")), " of " + total + (end_prompt ? ", page 2 of 2" : ", page 1 of 2")) << c;
      if (end_prompt) {
        EXPECT_EQ(text, total + " of " + total + ", page 2 of 2");
      }
    }
    EXPECT_EQ(counts, 2) << Dump(learner);

    // F2 again: the index walk, as in a session that never saw F2.
    const std::vector<std::string> before = Lines(ReadFile(Source("index_walk_session.trace")));
    auto enter_before = std::find(before.begin(), before.end(), "getch 13");
    auto a_before = std::find(enter_before, before.end(), "getch 97");
    auto enter_after = std::find(next_f2, calls.end(), "getch 13");
    auto a_after = std::find(enter_after, calls.end(), "getch 97");
    std::vector<std::string> walked;
    for (const auto& r : ResultRows(std::vector<std::string>(enter_after, a_after))) {
      const std::string marker = MarkerOf(r);
      if (r.rfind("cat", 0) == 0 && (walked.empty() || walked.back() != marker)) walked.push_back(marker);
    }
    EXPECT_NE(walked, want) << "the fixture's rank order is its index order";
    if (!*height) {
      EXPECT_TRUE(std::vector<std::string>(enter_after, a_after) ==
                  std::vector<std::string>(enter_before, a_before))
          << Dump(std::vector<std::string>(enter_after, a_after));
    }
    EXPECT_FALSE(z_->input.learner);
  }
}

TEST_F(ZelkRun, NoDisplayEndsBeforeGraphicsEvenWithAtt400) {
  for (const char* forced : {"", "ATT400"}) {
    env_.vars["ZGRAPHIC"] = forced;
    RecordingScreen screen(-1);
    EXPECT_EQ(Run(screen, std::string(kMiss) + "q"), 0) << forced;
    EXPECT_EQ(out_.rfind(kBannerLine, 0), 0u) << out_;
    const std::string tail = "No Graphics Driver Detected!\n";
    ASSERT_GE(out_.size(), tail.size());
    EXPECT_EQ(out_.substr(out_.size() - tail.size()), tail) << forced;
    EXPECT_EQ(err_,
              "No desktop display was found; ZELK_SCREEN=headless runs ZELK without one "
              "(keys from standard input).\n");
    EXPECT_TRUE(screen.calls().empty()) << Dump(screen.calls());
    EXPECT_EQ(z_->drv.GraphDriver, kGrNotDetected);
  }
}

TEST_F(ZelkRun, FailedInitialisationPrintsThePlatformsText) {
  RecordingScreen screen;
  screen.FailInit(-3);
  EXPECT_EQ(Run(screen, std::string(kMiss) + "q"), 0);
  const std::string tail = "Graphics Error: recording screen error -3\n";
  ASSERT_GE(out_.size(), tail.size());
  EXPECT_EQ(out_.substr(out_.size() - tail.size()), tail) << out_;
  EXPECT_TRUE(screen.calls().empty()) << Dump(screen.calls());
  EXPECT_EQ(z_->drv.GError, -3);
}

TEST_F(ZelkRun, BgiValueThatDoesNotFitIsRefused) {
  const std::string nineteen(19, 'b');
  const struct {
    const char* value;  // nullptr: not set
    std::string dir;
    bool refused;
  } cases[] = {
      {nullptr, "", false},
      {"drivers", "drivers", false},
      {nineteen.c_str(), nineteen, false},
      {"bbbbbbbbbbbbbbbbbbbb", "", true},  // 20 characters
      {"/a/very/long/folder/of/graphics/drivers/that/does/not/fit", "", true},
  };
  for (const auto& c : cases) {
    if (c.value) {
      env_.vars["BGI"] = c.value;
    } else {
      env_.vars.erase("BGI");
    }
    StubScreen screen;
    EXPECT_EQ(Run(screen, std::string(kMiss) + "q"), 0);
    std::string label = c.value ? c.value : "unset";
    EXPECT_EQ(screen.bgi_dir, c.dir) << label;
    EXPECT_EQ(z_->drv.BGIDir, c.dir) << label;
    EXPECT_EQ(out_.find("BGI value longer than 19 characters ignored\n") != std::string::npos,
              c.refused)
        << label << "\n" << out_;
    EXPECT_EQ(screen.calls().back(), "closegraph") << label;
  }
}

TEST_F(ZelkRun, NoMemoryForASavedImageEndsWithAMessage) {
  StubScreen screen;
  screen.fail_image = 3;  // bline
  EXPECT_EQ(Run(screen, std::string(kMiss) + "q"), 1);
  const std::string tail = "Not enough memory for the screen images\n";
  ASSERT_GE(out_.size(), tail.size());
  EXPECT_EQ(out_.substr(out_.size() - tail.size()), tail) << out_;
  EXPECT_EQ(screen.calls(),
            (std::vector<std::string>{"initgraph 9 2", "cleardevice", "getimage 0 0 7 7",
                                      "getimage 0 0 28 7", "closegraph"}));
  EXPECT_EQ(screen.KeysLeft(), std::string(kMiss).size() + 1);
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator cannot run under an address-space limit
// The address space the process has now, from the kernel's count of pages.
std::size_t AddressSpaceInUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (!statm || std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
  if (statm) std::fclose(statm);
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// In a child whose address space may grow by 256 MiB only, a screen asks
// for 1 GiB: the run ends with the message and status of its allocation
// failure, never by an exception left uncaught.
TEST_F(ZelkRun, AllocationFailuresUnderAnAddressSpaceLimitEndWithAMessage) {
  struct Case {
    const char* what;
    bool at_initgraph;
    int status;
    const char* out_tail;
    const char* err;
  } cases[] = {
      {"the screen's memory", true, 1, "Not enough memory for the screen images\n", ""},
      {"memory in the search loop", false, 1, "", "Not enough memory\n"},
  };
  for (const Case& c : cases) {
    auto child = [&] {
      const std::size_t limit = AddressSpaceInUse() + (std::size_t{256} << 20);
      struct rlimit as = {limit, limit};
      ::setrlimit(RLIMIT_AS, &as);
      StubScreen screen;
      (c.at_initgraph ? screen.screen_bytes : screen.getch_bytes) = std::size_t{1} << 30;
      const int status = Run(screen, std::string(kMiss) + "q");
      const bool tail = out_.size() >= std::strlen(c.out_tail) &&
                        out_.compare(out_.size() - std::strlen(c.out_tail), std::string::npos,
                                     c.out_tail) == 0;
      std::fprintf(stderr, "[%d %s]", status, err_.c_str());
      std::fflush(stderr);
      ::_exit(status == c.status && tail && err_ == c.err && screen.calls().back() == "closegraph"
                  ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "") << c.what;
  }
}
#endif

TEST_F(ZelkRun, StartUpFailurePrintsOnItsStreamAndEndsWithItsStatus) {
  // The hint, when there is one, follows the message on standard error.
  const struct {
    ExitRequest request;
    bool on_err;
  } cases[] = {
      {{0, "Some step failed\n", Stream::kOut, ""}, false},
      {{6, "Another step failed\n", Stream::kErr, ""}, true},
      {{0, "", Stream::kOut, ""}, false},
      {{0, "Some step failed\n", Stream::kOut, "Try this instead\n"}, false},
      {{3, "Another step failed\n", Stream::kErr, "Try this instead\n"}, true},
  };
  for (const auto& c : cases) {
    StubScreen screen;
    screen.exit_at_detect = std::make_unique<ExitRequest>(c.request);
    EXPECT_EQ(Run(screen, std::string(kMiss) + "q"), c.request.status);
    const std::string& shown = c.on_err ? err_ : out_;
    const std::string& other = c.on_err ? out_ : err_;
    const std::string want = c.request.message + (c.on_err ? c.request.hint : "");
    ASSERT_GE(shown.size(), want.size());
    EXPECT_EQ(shown.substr(shown.size() - want.size()), want);
    if (!c.request.message.empty()) {
      EXPECT_EQ(other.find(c.request.message), std::string::npos);
    }
    ASSERT_GE(err_.size(), c.request.hint.size());
    EXPECT_EQ(err_.substr(err_.size() - c.request.hint.size()), c.request.hint);
    EXPECT_EQ(out_.find("Try this"), std::string::npos);
    EXPECT_TRUE(screen.calls().empty()) << Dump(screen.calls());
  }
}

TEST_F(ZelkRun, FailuresOfTheLoadersEndBeforeGraphics) {
  {
    dict_ = dir_.File("absent");
    RecordingScreen screen;
    EXPECT_EQ(Run(screen, std::string(kMiss) + "q"), 0);
    const std::string tail = "\nCannot open dictionary file\n";
    ASSERT_GE(out_.size(), tail.size()) << out_;
    EXPECT_EQ(out_.substr(out_.size() - tail.size()), tail) << out_;
    EXPECT_TRUE(screen.calls().empty()) << Dump(screen.calls());
  }
  {
    // A dictionary without an index, and the question answered with no.
    dict_ = dir_.Write("fresh", test::Euc("猫 [ねこ] /cat/\n"));
    RecordingScreen screen;
    EXPECT_EQ(Run(screen, "n"), 0);
    EXPECT_EQ(screen.calls(), (std::vector<std::string>{"getch 110"}));
    EXPECT_EQ(err_, "");
  }
  {
    dict_ = dir_.File("words");
    dir_.Write("murv.rc", "kanjipath " + dir_.File("nofonts") + "\n");
    RecordingScreen screen;
    EXPECT_EQ(Run(screen, std::string(kMiss) + "q"), 1);
    EXPECT_EQ(err_, "Can't open JIS-1 font file: " + dir_.File("nofonts") + "/k16jis1.fnt\n");
    EXPECT_EQ(out_.find("Can't open"), std::string::npos);
    EXPECT_TRUE(screen.calls().empty()) << Dump(screen.calls());
  }
}

// In learner search a line of Japanese with no match of its own shows the
// entries of its words in turn, each after a row naming the word (or its
// inflection), drawn and paged as any other search.
TEST_F(ZelkRun, LearnerSearchReadsALineWithNoMatchAsItsWords) {
  dict_ = dir_.Write("words", test::Euc("猫 [ねこ] /(n) cat/(P)/\nが /(prt) subject marker/(P)/\n"
                                        "魚 [さかな] /(n) fish/(P)/\nを /(prt) object marker/(P)/\n"
                                        "食べる [たべる] /(v1,vt) to eat/(P)/\n"));
  PrepareIndex(dict_, dir_.File("words.zkx"));
  const std::string f2("\0\x3c", 2);
  RecordingScreen screen;
  ASSERT_EQ(Run(screen, f2 + test::Euc("猫が魚を食べた") + "\rq"), 0) << out_ << err_;
  const auto& calls = screen.calls();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "outtextxy 239 239 No Match Found"), calls.end())
      << Dump(calls);
  // Each word's row, then its entry.
  std::vector<std::string> rows;
  for (const std::string& r : ResultRows(calls)) {
    std::string t;
    for (char c : r)
      if (c != ' ') t += c;
    if (!t.empty()) rows.push_back(t);
  }
  const std::vector<std::string> want = {
      "word1of5", "(n)cat,(P)", "word2of5", "(prt)subjectmarker,(P)", "word3of5", "(n)fish,(P)",
      "word4of5", "(prt)objectmarker,(P)", "(past)", "(v1,vt)toeat,(P)"};
  std::vector<std::string> got;
  for (const std::string& r : rows)
    for (const std::string& w : want)
      if (r.find(w) != std::string::npos && (got.empty() || got.back() != w)) got.push_back(w);
  EXPECT_EQ(got, want) << Dump(calls);
  EXPECT_EQ(z_->list.size(), 5u);
}

// The search line holds 29 bytes. A longer pasted sentence is read up to
// its last whole character (the first byte of a cut one is no word), and
// the first row says that the line was full; a line with room left says
// nothing of the kind.
TEST_F(ZelkRun, LearnerSearchSaysALongLineWasCut) {
  dict_ = dir_.Write("words", test::Euc("昨日 [きのう] /(n) yesterday/(P)/\n友達 [ともだち] /(n) friend/(P)/\n"
                                        "と /(prt) with/(P)/\n映画 [えいが] /(n) movie/(P)/\n"
                                        "を /(prt) object marker/(P)/\n見る [みる] /(v1,vt) to see/(P)/\n"
                                        "に /(prt) to/(P)/\n行く [いく] /(v5k-s,vi) to go/(P)/\n"));
  PrepareIndex(dict_, dir_.File("words.zkx"));
  const std::string f2("\0\x3c", 2);
  struct Case {
    const char* line;
    bool full;
    std::size_t words;
  };
  // 16 characters: 14 whole ones (8 words, up to 行きま) and a cut one fit;
  // 7 characters fit whole.
  for (const Case& c : {Case{"昨日友達と映画を見に行きました", true, 8}, Case{"昨日友達と映画", false, 4}}) {
    RecordingScreen screen;
    ASSERT_EQ(Run(screen, f2 + test::Euc(c.line) + "\rq"), 0) << out_ << err_;
    const auto& calls = screen.calls();
    std::string all;
    for (const std::string& r : ResultRows(calls))
      for (char ch : r)
        if (ch != ' ') all += ch;
    EXPECT_EQ(all.find("searchlineisfull") != std::string::npos, c.full) << c.line << "\n" << all;
    EXPECT_EQ(z_->list.size(), c.words) << c.line << "\n" << all;
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "outtextxy 239 239 No Match Found"), calls.end())
        << Dump(calls);
  }
}

}  // namespace
}  // namespace zelk
