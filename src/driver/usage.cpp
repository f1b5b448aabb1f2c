// The answers to "zelk --help" and "zelk --version", and their exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/zelk.h"

namespace zelk {
namespace {

// Written with fputs, not as a format string, so a percent sign added here would print as it
// stands.
constexpr char kUsage[] =
    "usage: zelk [DICTIONARY]\n"
    "       zelk --help | --version\n"
    "\n"
    "Looks up words in an EDICT-format dictionary (EUC-JP). DICTIONARY defaults to\n"
    "mirdo in the folder that murv.rc names; its index is the same path with the\n"
    "extension cut off and .zkx added.\n"
    "\n"
    "Environment:\n"
    "  MURVRC             folder of the resource file murv.rc (\"kanjipath DIR\")\n"
    "  ZGRAPHIC=ATT400    the 640x400 screen instead of 640x480\n"
    "  BGI                folder of graphics driver files (kept for compatibility)\n"
    "  ZELK_SCREEN=headless  no window: keys are the bytes of standard input\n"
    "  ZELK_SNAPSHOT_DIR  writes the screen as PNG files into this folder\n"
    "  ZELK_TRACE         writes every screen call and key read to this file\n"
    "\n"
    "Keys:\n"
    "  Enter   search            F3   next mode: (A) text, (H) hiragana, (K) katakana\n"
    "  F1      unlimited display  Backspace  remove the last character\n"
    "  F2      learner search on or off: the best matches first\n"
    "  m       more of this search, a  another search, q  quit (at the prompts)\n"
    "  PgUp    the previous page of this search (at the paging prompt)\n"
    "  On standard input F1 is the bytes 0 0x3B, F2 0 0x3C and F3 0 0x3D.\n";

}  // namespace

// ZelkMain calls this with argv[1] before StartUp, so an answer needs neither a dictionary nor a
// screen. The argument must not be null, since strcmp reads it at once; ZelkMain checks that
// first.
std::optional<int> AnswerInfoRequest(const char* arg, Console& con) {
  // The whole argument must match, case included: "--HELP" or "--help=x" ends in nullopt and the
  // run goes on to start up.
  if (std::strcmp(arg, "--help") == 0) {
    std::fputs(kUsage, con.out);
  } else if (std::strcmp(arg, "--version") == 0) {
    std::fprintf(con.out, "zelk %s\n", kSver);
  } else {
    return std::nullopt;
  }
  // An answer that could not be written (standard output on a full disk,
  // /dev/full) is a failure, not a success.
  if (std::fflush(con.out) != 0 || std::ferror(con.out)) {
    // ferror also reports a write that failed before the last flush, when errno may be 0; EIO then
    // stands in, so the message never gives success as its reason. The value is taken before the
    // next output calls can change errno.
    const int error = errno ? errno : EIO;
    std::fprintf(con.err, "zelk: cannot write to standard output: %s\n", std::strerror(error));
    std::fflush(con.err);
    return kInfoWriteFailedStatus;
  }
  return 0;
}

}  // namespace zelk
