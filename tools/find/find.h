// zelk-find: the learner query engine from the command line, in UTF-8; with
// --index-order, the viewer's own search in its index order.
#pragma once

#include <string>
#include <vector>

#include "dict/environment.h"

namespace zelk {

enum class ColorChoice { kAuto, kAlways, kNever };

struct FindOptions {
  std::string dictionary;  // -d; empty: found as the viewer finds it
  int romaji = 0;          // 1 with -r (hiragana), 2 with -k (katakana)
  bool deinflect = false;  // -i
  bool build = false;      // --build: the index made in memory
  bool all = false;        // --all: the prefix matches too, after the others
  bool index_order = false;  // --index-order: the viewer's walk, as before the engine
  bool tsv = false;
  ColorChoice color = ColorChoice::kAuto;
  long limit = -1;         // -n: lines printed for each word at most
  bool count = false;      // -c
  bool help = false;
  bool forms = false;      // --forms: the forms of the words' verbs and adjectives
  bool kanji = false;      // -K, --kanji: KANJIDIC's information on the kanji of the words
  std::string kanjidic;    // --kanjidic FILE
  bool text = false;       // --text: the words are lines of text (none: standard input)
  bool furigana = false;   // --furigana: with --text, the text with readings
  bool components = false;  // --components: the words are components of the kanji to find
  std::string strokes;      // --strokes N or N-M (with --components, or alone)
  std::vector<std::string> words;
};

// Exit statuses, as grep's.
constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kFailed = 2;

// Reads the options; false with a one-line reason in error on a usage error.
bool ParseOptions(int argc, const char* const* argv, FindOptions& opt, std::string& error);

// The whole program: the options, the search of every word, the output on
// standard output, messages on standard error. Returns the exit status.
int FindMain(int argc, const char* const* argv, const Environment& env);

}  // namespace zelk
