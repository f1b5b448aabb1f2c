// zelk-find: options, the search of each word through the query engine (or,
// with --index-order, the viewer's text search), and the printing.
#include "find.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "dict/dict_state.h"
#include "dict/file_names.h"
#include "components_out.h"
#include "forms_out.h"
#include "find_error.h"
#include "query/file_source.h"
#include "kanji_out.h"
#include "input/half_width.h"
#include "input/romaji.h"
#include "lookup/deinflect.h"
#include "lookup/text_search.h"
#include "platform/exit_request.h"
#include "platform/ordinary_file.h"
#include "query/entry_line.h"
#include "query/index_order.h"
#include "query/query.h"
#include "text_out.h"
#include "text_reading.h"

namespace zelk {

void ReportCutShortAsFind() {
  SetCutShortReport(kFailedStatus, std::string(kProgram) + ": ", ": file truncated while reading\n",
                    STDERR_FILENO);
}

namespace {

// Kept by hand: ParseOptions does not read this text, so an option added there has to be described
// here too.
constexpr char kHelp[] =
    "Usage: zelk-find [OPTIONS] WORD...\n"
    "Prints the dictionary lines of WORD in UTF-8, best first: a headword,\n"
    "reading or gloss equal to WORD, then WORD as a word or phrase in a gloss,\n"
    "then the dictionary forms of an inflected WORD; the entries that only\n"
    "begin with WORD when nothing better was found. WORD is English, Japanese\n"
    "or romaji; a phrase is one argument (\"prime minister\").\n"
    "\n"
    "  -d FILE          the dictionary (default: kanjipath of murv.rc, else ./mirdo;\n"
    "                   installed: /usr/share/edict/edict)\n"
    "  -r               WORD is romaji for hiragana (also finds katakana)\n"
    "  -k               WORD is romaji for katakana\n"
    "  -i               with --index-order: also the dictionary forms of WORD\n"
    "  --all            also the entries that only begin with WORD, after the others\n"
    "  --index-order    every line with a word beginning with WORD, in the\n"
    "                   viewer's index order, as the viewer finds them\n"
    "  --build          build a missing or stale index in memory for this run\n"
    "  --tsv            headword, reading, glosses and tags separated by tabs\n"
    "  --forms          the forms of each WORD's verb or adjective (with --tsv,\n"
    "                   one a line: headword, reading, kind, row, column, form,\n"
    "                   form of the reading)\n"
    "  --color=WHEN     highlight matches: auto (default), always or never\n"
    "  -n N             print at most N lines for each WORD\n"
    "  -c               print only the number of lines found\n"
    "  -K, --kanji      print what KANJIDIC says of each kanji of the WORDs\n"
    "  --text           read each WORD (or each line of standard input, when\n"
    "                   there is none) as a line of Japanese: every word of it\n"
    "                   with its entry; with --tsv one row a word: LINE START\n"
    "                   LENGTH SURFACE HEADWORD READING CHAIN GLOSS\n"
    "  --furigana       with --text: the text with readings after its kanji\n"
    "  --kanjidic FILE  KANJIDIC for -K (default: kanjidic beside the dictionary)\n"
    "  --components     the WORDs are components (犭 田, or 犭田): print the kanji\n"
    "                   that contain all of them, by stroke count, then frequency\n"
    "  --strokes N|N-M  with --components: only kanji of N (to M) strokes;\n"
    "                   alone: every kanji of that count\n"
    "  -h, --help       print this help\n"
    "\n"
    "A word of letters is also looked up as romaji when every letter converts;\n"
    "a Japanese word with no match of its own is read as text.\n"
    "Exit status: 0 when something was found, 1 when nothing was, 2 on an error.\n";

// SGR sequences of the coloured output.
constexpr char kMatchColor[] = "\x1b[1;31m";
constexpr char kHeadwordColor[] = "\x1b[1m";
constexpr char kReadingColor[] = "\x1b[32m";
constexpr char kChainColor[] = "\x1b[36m";
constexpr char kPlain[] = "\x1b[0m";

std::string Message(const std::string& text) { return std::string(kProgram) + ": " + text + "\n"; }

// Everything a run prints with, and what it found.
struct Printer {
  explicit Printer(const FindOptions& options) : opt(options) {}
  // A reference, so the options must outlive the printer; FindMain declares them first.
  const FindOptions& opt;
  // Off until FindMain has weighed --color, the terminal and NO_COLOR; it stays off with --tsv.
  bool color = false;
  Writer out{STDOUT_FILENO};
  EucToUtf8 utf8;
  EntryLine entry;  // the line read for --tsv, its lists kept from line to line

  // One dictionary line (EUC-JP, without its newline); match_at is the
  // matched word's place in it, match_len its length (0: to the word's end).
  void Line(std::string_view line, std::size_t match_at, std::size_t match_len = 0) {
    // The line is built directly in the writer's own buffer, with no string in between; the empty
    // Put at the end adds no text of its own.
    std::string& b = out.buffer();
    if (opt.tsv) {
      Tsv(line, b);
    } else if (color) {
      Colored(line, match_at, match_len, b);
    } else {
      utf8.Append(line, b);
    }
    b += '\n';
    out.Put("");
  }

  // Takes text that is already UTF-8, unlike Line, which converts from EUC-JP itself; callers
  // convert before they call.
  void Chain(const std::string& text) {
    if (opt.tsv) return;  // the fields stay three a line
    std::string& b = out.buffer();
    if (color) b += kChainColor;
    b += text;
    if (color) b += kPlain;
    b += '\n';
    out.Put("");
  }

  // Headword, reading, glosses and tags, by tabs: the glosses of a sense
  // joined by "; ", each sense after its number when there are several;
  // the tags each once, by spaces, and P for a common word.
  void Tsv(std::string_view line, std::string& b) {
    ReadEntryLine(line, entry);
    // Converts one field and then turns its tabs into spaces, starting at from, so that the tabs
    // already written between the fields are left alone.
    auto field = [&](std::string_view text) {
      const std::size_t from = b.size();
      utf8.Append(text, b);
      std::replace(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), '\t', ' ');
    };
    field(entry.Text(entry.parts.headword_field));
    b += '\t';
    field(entry.Text(entry.parts.reading_field));
    b += '\t';
    bool first = true;
    // Two senses with the glosses a, b and c come out as "(1) a; b; (2) c"; a single sense with a
    // and b as "a; b", without a number.
    for (const EntrySense& s : entry.senses) {
      if (!first) b += "; ";
      if (entry.senses.size() > 1) b += "(" + std::to_string(s.number) + ") ";
      bool first_gloss = true;
      for (Span g : entry.GlossesOf(s)) {
        if (!first_gloss) b += "; ";
        field(entry.Text(g));
        first_gloss = false;
      }
      first = false;
    }
    b += '\t';
    bool common = entry.parts.common;
    first = true;
    for (const EntryTag* t : entry.AllTags()) {
      if (!first) b += ' ';
      b += t->tag;
      first = false;
      common = common && t->tag != "P";  // once, though a gloss's tags name it too
    }
    // When first is still true no tag was written, so P stands without a space before it.
    if (common) b += first ? "P" : " P";
  }

  void Colored(std::string_view line, std::size_t match_at, std::size_t match_len,
               std::string& b) {
    // The offsets are bytes of the EUC-JP line, so the line is cut into runs of one style first
    // and each run converted after that. Converting the whole line first would leave the offsets
    // pointing at the wrong characters.
    EntryParts p;
    // The callback ignores the glosses: just the ranges of the headword and reading are needed
    // here.
    ReadEntry(line, p, [](const GlossPart&) {});
    // With no length given, the match is stretched over the word bytes that follow match_at,
    // stopping at the first other byte or the line's end.
    std::size_t match_end = match_at + match_len;
    if (match_len == 0)
      while (match_end < line.size() && IsWordByte(static_cast<unsigned char>(line[match_end])))
        ++match_end;
    // The order of the tests decides overlaps: a match inside the headword or reading takes the
    // match colour. With a headword ending at 6 and a match of bytes 0 to 3, bytes 4 and 5 keep
    // the headword's colour.
    auto style = [&](std::size_t i) -> const char* {
      if (i >= match_at && i < match_end) return kMatchColor;
      if (i < p.headword_field.end) return kHeadwordColor;
      if (p.has_reading && i >= p.reading_field.at && i < p.reading_field.end) return kReadingColor;
      return nullptr;
    };
    std::size_t i = 0;
    while (i < line.size()) {
      const char* s = style(i);
      // Starting one past i gives each run at least one byte, so the loop moves on. Runs are told
      // apart by comparing pointers, which works because style returns one of three fixed arrays
      // or null.
      std::size_t j = i + 1;
      while (j < line.size() && style(j) == s) ++j;
      if (s) b += s;
      utf8.Append(line.substr(i, j - i), b);
      if (s) b += kPlain;
      i = j;
    }
  }

  std::string Utf8(const std::string& euc) {
    std::string t;
    utf8.Append(euc, t);
    return t;
  }
};

// Two overloads let SearchWords make the same call for either source. The mapped files are
// compared with their state at opening; the image built in memory has no mapping to check.
void CheckUnchanged(FileSource& src) { src.CheckUnchanged(); }
void CheckUnchanged(DictSource&) {}

// The engine's lines of every word, in rank order.
bool SearchRanked(const QueryFiles& files, Printer& pr) {
  const FindOptions& opt = pr.opt;
  bool any = false;
  for (const std::string& word : opt.words) {
    QueryRequest request;
    request.text = RequestTextOf(word);
    // The romaji choice, 1 for -r and 2 for -k, is passed on for words of ASCII letters; a
    // Japanese word is searched as it stands even when -r is given.
    request.romaji = IsAsciiText(word) ? opt.romaji : 0;
    request.all = opt.all;
    // ParseCount refuses negative numbers, so a negative limit means that no -n was given, and the
    // request keeps its own default.
    if (opt.limit >= 0) request.limit = static_cast<std::size_t>(opt.limit);
    // Letters are always searched as English and romaji together, so no
    // note says that romaji was tried: each line shows what it matched.
    const QueryResult result = files.engine->Search(request);
    // With -c a Japanese word without a match is counted as 0 and not read as text. ASCII words
    // are not read as text either.
    if (result.hits.empty() && !IsAsciiText(word) && !opt.count) {
      // A sentence, or a word with punctuation after it: its words.
      std::fprintf(stderr, "%s: no match for '%s'; reading it as text\n", kProgram, word.c_str());
      // Sends out what the earlier words printed before the text reading starts.
      pr.out.Flush();
      const bool found = PrintTextLines(files, {word}, opt.tsv ? TextLayout::kTsv : TextLayout::kWords,
                                        pr.out);
      any = any || found;
      continue;
    }
    // Another spelling than the one typed found the first line: say which.
    if (result.variant)
      std::fprintf(stderr, "%s: '%s' searched as %s\n", kProgram, word.c_str(),
                   pr.Utf8(result.kana).c_str());
    for (const QueryHit& h : result.hits) {
      if (opt.count) continue;
      if (!h.chain_steps.empty()) {
        // The left side of the chain line is in Japanese even when letters were typed: a romaji
        // hit shows the converted kana, other hits the typed text with its half-width kana folded.
        const std::string typed = h.romaji ? result.kana : FoldHalfWidthKana(request.text);
        pr.Chain(pr.Utf8(ChainLine(typed, h.chain_steps)));
      }
      pr.Line(h.text, h.match_at, h.match_len);
    }
    if (opt.count) {
      // The word is named when several were given, so that the counts can be told apart: one word
      // prints "3", two print "猫:3" and a line for the other.
      std::string line = opt.words.size() > 1 ? word + ":" : std::string();
      line += std::to_string(result.hits.size()) + "\n";
      pr.out.Put(line);
    }
    any = any || !result.hits.empty();
  }
  // Checked after the last word, since a file may change at any moment while the search runs; by
  // then lines may already have been printed.
  files.CheckUnchanged();
  return any;
}

// The forms of every word's verbs and adjectives, a block each, an empty
// line between two.
bool ShowForms(const QueryFiles& files, Printer& pr) {
  // Serves twice: as the result, and to tell whether a block has been printed before. It is kept
  // across words, so the empty line also parts the blocks of different words and none comes before
  // the first.
  bool any = false;
  for (const std::string& word : pr.opt.words) {
    const bool ascii = IsAsciiText(word);
    std::string key = ascii ? word : Utf8ToEuc(word);
    // The folding works on EUC-JP, so it has to follow the conversion; ASCII needs neither.
    if (!ascii) key = FoldHalfWidthKana(key);
    // Letters are searched as romaji too: kaku gives the forms of 書く.
    const std::vector<WordForms> found = FormsOfWord(*files.engine, key);
    // A word without forms is reported on standard error and the loop goes on, so the run still
    // succeeds when another word has some.
    if (found.empty())
      std::fprintf(stderr, "%s: no verb or adjective '%s' in the dictionary\n", kProgram, word.c_str());
    for (const WordForms& w : found) {
      if (any && !pr.opt.tsv) pr.out.Put("\n");
      pr.out.Put(FormsBlock(w, pr.opt.tsv));
      any = true;
    }
  }
  files.CheckUnchanged();
  return any;
}

// Every word in the viewer's index order (the core's index-order search):
// a line with its chain line before it when a deinflection led to it.
template <class Source>
bool SearchWords(Source& src, Printer& pr) {
  // Works over FileSource or DictSource alike. SearchIndexOrder drives the output through two
  // callbacks, one announcing a retry as romaji and one taking each line found, and returns the
  // number of lines.
  const FindOptions& opt = pr.opt;
  IndexOrderRequest request;
  request.romaji = opt.romaji;
  request.deinflect = opt.deinflect;
  request.limit = opt.limit;
  bool any = false;
  for (const std::string& word : opt.words) {
    const long printed = SearchIndexOrder(
        src, word, request,
        [&](const std::string& kana) {
          std::fprintf(stderr, "%s: no match for '%s'; trying it as romaji: %s\n", kProgram,
                       word.c_str(), pr.Utf8(kana).c_str());
        },
        [&](const IndexOrderLine& f, const std::string& key, const Deinflection* d) {
          // With -c the lines are still walked but not printed; the count comes from the value
          // that SearchIndexOrder returns.
          if (opt.count) return;
          // The index walk keeps its own chain line, byte for byte as it was.
          if (d) pr.Chain(pr.Utf8(key) + " \xE2\x86\x90 " + ChainText(*d) + " of " + pr.Utf8(d->form));
          pr.Line(f.text, f.match_at);
        });
    // Checked after each word and ahead of its count, so with mapped files that have changed the
    // error is thrown before that count is printed.
    CheckUnchanged(src);
    any = any || printed > 0;
    if (opt.count) {
      std::string line = opt.words.size() > 1 ? word + ":" : std::string();
      line += std::to_string(printed) + "\n";
      pr.out.Put(line);
    }
  }
  return any;
}

// Takes a whole decimal number from 0 up. The empty text is refused first because strtol would
// return 0 for it with end at the closing zero, which looks like success.
bool ParseCount(const char* text, long& n) {
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise refuse a good number.
  errno = 0;
  n = std::strtol(text, &end, 10);
  // The test of *end refuses "5x", errno a number too large for long, and the last test "-3".
  return *end == 0 && errno == 0 && n >= 0;
}

// The files: -d FILE, else as the viewer finds them.
// With -d no murv.rc is read at all.
FileNames NamesFor(const FindOptions& opt, const Environment& env) {
  // With -d the index name is derived from the dictionary's; otherwise Murvrc fills in the names.
  FileNames names;
  if (!opt.dictionary.empty()) {
    names.Dname = opt.dictionary;
    names.ZKXname = IndexName(opt.dictionary);
  } else {
    Murvrc(names, env);
  }
  return names;
}

// A dictionary that cannot be opened: without -d, how to name one.
void CheckDictionary(const FindOptions& opt, const FileNames& names) {
  struct stat st{};
  // Opened just to learn whether it can be, and closed again. This comes before the search opens
  // the files, so the failure can carry the advice on naming a dictionary.
  const int fd = OpenOrdinaryFile(names.Dname, st);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  std::string why = names.Dname + ": " + std::strerror(errno);
  if (opt.dictionary.empty()) why += "; name one with -d FILE or a kanjipath line in murv.rc";
  throw FindError{why};
}

// The index built in memory from the whole image, nothing written.
void BuildInMemory(DictState& dict, const FileNames& names) {
  // The builder reports to a console; both its streams go to /dev/null here so that its messages
  // do not mix with the lines found. The pointer closes the file when an exception leaves the
  // function too.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> quiet(std::fopen("/dev/null", "w"), std::fclose);
  if (!quiet) throw FindError{std::string("/dev/null: ") + std::strerror(errno)};
  Console con{quiet.get(), quiet.get()};
  try {
    // The order matters: the capacity is worked out from dict.dbyte, so the image is loaded before
    // it, and BuildIndex needs the capacity set.
    LoadImage(dict, names.Dname, con);
    ExSet(dict);
    // Every word needs a byte after it: at most one entry for two bytes.
    dict.capacity = std::max<std::size_t>(kIndexSlots, std::size_t{dict.dbyte} / 2 + 2);
    BuildIndex(dict, con);
  } catch (const ExitRequest& request) {
    // The loader and builder end by throwing an ExitRequest. Its message is stripped of newlines
    // and spaces at both ends, as "\nno room\n" to "no room", and rethrown as a FindError, so that
    // it ends as one line like other errors.
    std::string why = request.message;
    while (!why.empty() && (why.front() == '\n' || why.front() == ' ')) why.erase(0, 1);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    throw FindError{names.Dname + ": " + (why.empty() ? "cannot build the index" : why)};
  }
}

// The value of -d or -n.
bool TakeValue(const std::string& name, const std::string& value, FindOptions& opt,
               std::string& error) {
  // Called with -d or -n and no other name: whatever is not -d is treated as the count.
  if (name == "-d") {
    opt.dictionary = value;
    if (value.empty()) error = "-d needs a file name";
    return !value.empty();
  }
  if (ParseCount(value.c_str(), opt.limit)) return true;
  error = "-n takes a count, not '" + value + "'";
  return false;
}

}  // namespace

// Words and options may come in any order. On false, error holds the reason and opt may be partly
// filled, so the caller must not go on with it.
bool ParseOptions(int argc, const char* const* argv, FindOptions& opt, std::string& error) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // After "--" each argument is a word, even one starting with a dash. An empty argument and a
    // lone "-" are words as well.
    if (!options || a.empty() || a[0] != '-' || a == "-") {
      opt.words.push_back(a);
      continue;
    }
    // The value may be joined to the option: "-n5" is split into "-n" and "5". Long options start
    // with two dashes and do not match here.
    if ((a.rfind("-d", 0) == 0 || a.rfind("-n", 0) == 0) && a.size() > 2) {
      if (!TakeValue(a.substr(0, 2), a.substr(2), opt, error)) return false;
      continue;
    }
    if (a == "--") {
      options = false;
    } else if (a == "-h" || a == "--help") {
      opt.help = true;
    } else if (a == "-r") {
      opt.romaji = 1;
    } else if (a == "-k") {
      opt.romaji = 2;
    } else if (a == "-i") {
      opt.deinflect = true;
    } else if (a == "-c") {
      opt.count = true;
    } else if (a == "--tsv") {
      opt.tsv = true;
    } else if (a == "--build") {
      opt.build = true;
    } else if (a == "--all") {
      opt.all = true;
    } else if (a == "--forms") {
      opt.forms = true;
    } else if (a == "--index-order") {
      opt.index_order = true;
    } else if (a == "--text") {
      opt.text = true;
    } else if (a == "--furigana") {
      // Furigana is a layout of the text reading, so it turns that on by itself.
      opt.text = opt.furigana = true;
    } else if (a == "-K" || a == "--kanji") {
      opt.kanji = true;
    } else if (a == "--components") {
      opt.components = true;
    } else if (a == "--strokes" || a.rfind("--strokes=", 0) == 0) {
      // The bound is tested before ++i below, which steps past the option to its value and must
      // stay inside argv.
      if (a == "--strokes" && i + 1 >= argc) {
        error = "option --strokes needs a value";
        return false;
      }
      // For the joined form the text after the first "=" is the value, so a value may itself
      // contain one.
      opt.strokes = a == "--strokes" ? argv[++i] : a.substr(a.find('=') + 1);
      // Turns on the component search, so "--strokes 11" works with no component given.
      opt.components = true;
    } else if (a == "--kanjidic" || a.rfind("--kanjidic=", 0) == 0) {
      if (a == "--kanjidic" && i + 1 >= argc) {
        error = "option --kanjidic needs a value";
        return false;
      }
      opt.kanjidic = a == "--kanjidic" ? argv[++i] : a.substr(a.find('=') + 1);
      if (opt.kanjidic.empty()) {
        error = "--kanjidic needs a file name";
        return false;
      }
    } else if (a == "--color" || a == "--colour") {
      opt.color = ColorChoice::kAuto;  // as grep takes a bare --color
    } else if (a.rfind("--color=", 0) == 0 || a.rfind("--colour=", 0) == 0) {
      const std::string when = a.substr(a.find('=') + 1);
      if (when == "auto") opt.color = ColorChoice::kAuto;
      else if (when == "always") opt.color = ColorChoice::kAlways;
      else if (when == "never") opt.color = ColorChoice::kNever;
      else {
        error = "--color takes auto, always or never, not '" + when + "'";
        return false;
      }
    } else if (a == "-d" || a == "-n") {
      if (i + 1 >= argc) {
        error = "option " + a + " needs a value";
        return false;
      }
      if (!TakeValue(a, argv[++i], opt, error)) return false;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  // Help comes before the checks on combinations, so that --help works without a word.
  if (opt.help) return true;
  if (opt.components && opt.kanji) {
    error = "--components and -K do not go together";
    return false;
  }
  if (opt.components && opt.words.empty() && opt.strokes.empty()) {
    error = "--components needs a component or --strokes";
    return false;
  }
  // A component search may rest on a stroke range alone, and --text without words reads standard
  // input; other modes need a word.
  if (opt.words.empty() && !opt.components && !opt.text) {
    error = "no word to search for";
    return false;
  }
  for (const std::string& w : opt.words) {
    if (w.empty() && !opt.text) {
      error = "an empty word matches every entry; give a word";
      return false;
    }
  }
  return true;
}

int FindMain(int argc, const char* const* argv, const Environment& env) {
  ReportCutShortAsFind();
  FindOptions opt;
  std::string error;
  if (!ParseOptions(argc, argv, opt, error)) {
    std::fputs(Message(error + " (see zelk-find --help)").c_str(), stderr);
    return kFailed;
  }
  // Declared outside the try, so that the handlers below can still flush the lines it holds.
  Printer pr(opt);
  try {
    if (opt.help) {
      pr.out.Put(kHelp);
      pr.out.Flush();
      return kFound;
    }
    // NO_COLOR counts when it is not empty, and just for the automatic choice: --color=always
    // overrides it, and --tsv is never coloured.
    const char* no_color = env.get("NO_COLOR");
    pr.color = !opt.tsv && (opt.color == ColorChoice::kAlways ||
                            (opt.color == ColorChoice::kAuto && ::isatty(STDOUT_FILENO) &&
                             !(no_color && *no_color)));
    const FileNames names = NamesFor(opt, env);
    // The component and kanji modes leave before the dictionary and its index are checked; they
    // use the dictionary's name to find KANJIDIC.
    if (opt.components) {
      const bool found = ShowComponentKanji(opt, names.Dname, pr.out);
      pr.out.Flush();
      return found ? kFound : kNothingFound;
    }
    if (opt.kanji) {
      const bool found = ShowKanji(opt, names.Dname, pr.color, pr.out);
      pr.out.Flush();
      return found ? kFound : kNothingFound;
    }
    // A dictionary named like its own index (words.zkx) has no index that
    // zelk-mkindex could make, so the advice below would not help.
    if (IndexIsDictionary(names.Dname, names.ZKXname))
      throw FindError{names.Dname + ": its index would be the dictionary file itself; give the "
                      "dictionary a name with another extension"};
    CheckDictionary(opt, names);
    bool any = false;
    if (!opt.index_order) {
      const std::unique_ptr<QueryFiles> files = OpenQueryFiles(names, opt.build);
      if (!files->note.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, files->note.c_str());
      if (opt.text) {
        // With both --furigana and --tsv the furigana layout wins.
        const TextLayout layout = opt.furigana ? TextLayout::kFurigana
                                  : opt.tsv    ? TextLayout::kTsv
                                               : TextLayout::kWords;
        any = opt.words.empty() ? PrintTextInput(*files, layout, pr.out)
                                : PrintTextLines(*files, opt.words, layout, pr.out);
        files->CheckUnchanged();
        pr.out.Flush();
        return any ? kFound : kNothingFound;
      }
      any = opt.forms ? ShowForms(*files, pr) : SearchRanked(*files, pr);
      pr.out.Flush();
      return any ? kFound : kNothingFound;
    }
    FileSource files(names.Dname, names.ZKXname);
    // A usable index is taken even when --build is given; the build in memory is for a missing or
    // stale one.
    if (files.index_state() == IndexState::kUsable) {
      any = SearchWords(files, pr);
    } else if (opt.build) {
      DictState dict;
      BuildInMemory(dict, names);
      DictSource memory(dict);
      any = SearchWords(memory, pr);
    } else {
      const char* what = files.index_state() == IndexState::kMissing ? "no index" : "stale index";
      throw FindError{names.ZKXname + ": " + what + " of " + names.Dname + "; run zelk-mkindex " +
                      names.Dname + " (or use --build)"};
    }
    // Flushed inside the try, so that a failure to write is turned into an exit status by the
    // handlers below.
    pr.out.Flush();
    return any ? kFound : kNothingFound;
  } catch (const OutputClosed&) {
    return kFound;  // the reader has seen enough
  } catch (const FindError& e) {
    // Lines found before the failure go out ahead of the message. A second failure while flushing
    // is dropped, so that the first error is still the one reported and the status stays kFailed.
    try {
      pr.out.Flush();
    } catch (...) {
    }
    std::fputs(Message(e.message).c_str(), stderr);
    return kFailed;
  }
}

}  // namespace zelk
