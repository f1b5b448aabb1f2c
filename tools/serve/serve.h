// zelk-serve: the dictionary as a local web page.
#pragma once

#include <string>

#include "dict/environment.h"
#include "handlers.h"
#include "query/kanji_words.h"
#include "query/kanjidic.h"
#include "served_dictionary.h"

namespace zelk {

struct ServeOptions {
  std::string dictionary;          // -d; empty: found as zelk-find finds it
  std::string kanjidic;            // --kanjidic; empty: found by KanjidicPath (query/kanjidic.h)
  std::string listen = "127.0.0.1";
  int port = 0;                    // set by ParseServeOptions (default kDefaultPort)
  std::string handwriting_model;   // --handwriting-model; empty: Debian's, when installed
  bool build = false;              // --build: a missing or stale query index built in memory
  std::size_t cache_mb = 16;       // --cache: the answer cache's bound, MiB (0: none)
  bool help = false;
};

// The kanji finders a site may have; each must outlive the site, and null
// is none (the note then says why there is no handwriting).
struct KanjiFinding {
  const KanjiComponents* components = nullptr;
  const KanjiWords* words = nullptr;
  const HandwritingRecognizer* handwriting = nullptr;
  std::string handwriting_note;
};

// The handlers' core over a served dictionary and, when not null, KANJIDIC;
// both must outlive the site.
ServeSite SiteOver(const ServedDictionary& dictionary, const Kanjidic* kanjidic, const HostRule& host,
                   const KanjiFinding& finding = {});

// Reads the options; false with a one-line reason in error.
bool ParseServeOptions(int argc, const char* const* argv, ServeOptions& opt, std::string& error);

// Whether an address is one of this machine's loopback addresses.
bool IsLoopback(const std::string& address);

// The whole program: loads, listens, prints the address, serves until
// SIGINT, SIGTERM or SIGHUP. Returns the exit status: 0 after a signal, 2
// when it cannot start (memory that runs out at the start included) or
// cannot tell its address.
int ServeMain(int argc, const char* const* argv, const Environment& env);

}  // namespace zelk
