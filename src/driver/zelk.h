// The program's whole state and its entry, callable in-process.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "platform/screen_state.h"
#include "dict/environment.h"
#include "dict/file_names.h"
#include "font/font_state.h"
#include "input/input_state.h"
#include "lookup/lookup.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "query/query.h"

namespace zelk {

// Any other allocation that fails ends the run with this, on standard error.
constexpr char kNoMemory[] = "Not enough memory\n";
constexpr int kNoMemoryStatus = 1;

// One run of the program: every subsystem's state, fresh for each run.
struct Zelk {
  FileNames names;
  DictState dict;
  FontState font;
  InputState input;
  LookupState look;
  ScreenState drv;
  TextCursor cur;
  // Learner search: the engine, opened on its first search, or why it
  // could not be; the lines of the last search, for its pages.
  std::unique_ptr<QueryFiles> query;
  std::string query_error;
  std::vector<ListEntry> list;
};

// The learner search of a pass: the engine's lines for input.sch, in rank
// order, drawn page by page; returns 0, or 1 after "No Match Found".
int RunLearnerSearch(LookupContext& lookup, Zelk& z);

constexpr int kInfoWriteFailedStatus = 1;

// For "--help" and "--version": prints the usage or the version on con.out
// and returns the exit status: 0, or kInfoWriteFailedStatus, with a line on
// con.err, when the answer could not be written. Any other argument is left
// alone (nullopt).
std::optional<int> AnswerInfoRequest(const char* arg, Console& con);

// Runs the program: start-up, then the search loop until the user quits.
// Returns the process's exit status; a start-up failure's message has then
// been printed on con. An allocation that fails ends the run with a message
// too: the screen's with "Not enough memory for the screen images", any
// other with kNoMemory.
int ZelkMain(int argc, const char* const* argv, const Environment& env, Graphics& gr,
             Keyboard& keys, Console& con, Zelk& z);

}  // namespace zelk
