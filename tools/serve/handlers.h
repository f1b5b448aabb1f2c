// zelk-serve's handlers: a request in, an answer out, over the query engine.
//
// Routes (GET and HEAD only; any other method is 405):
//   /                 the page
//   /zelk.js, /zelk.css, /favicon.svg   its script, style and icon
//   /api/search?q=WORD&limit=N   the ranked entries as JSON
//   /api/forms?q=WORD&r=READING   the forms of WORD's verbs and adjectives
//                     as JSON (forms_answer.h); r, when given, picks a reading
//   /api/kanji?c=KANJI   what KANJIDIC says of each kanji, as JSON (404
//                     when the server has no KANJIDIC)
//   /api/components, /api/handwriting   finding a kanji (kanji_find_answer.h)
//   /api/text?t=TEXT  the words of a text with their entries, as JSON
//                     (text_answer.h)
// Every other path, "/../" and its encoded forms included, is 404: only
// the built-in assets exist. Before any route, the Host header must name
// the address the server listens on (or localhost), so that a page of
// another site cannot reach it through a name of its own that resolves to
// this machine (DNS rebinding): 403 otherwise.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "json_out.h"
#include "query/entry_line.h"
#include "query/entry_tags.h"
#include "query/query.h"
#include "query/text_reader.h"
#include "web_message.h"

namespace zelk {
class KanjiComponents;
class HandwritingRecognizer;
}  // namespace zelk

namespace zelk {

constexpr std::size_t kMaxQueryChars = 256;  // q longer than this: 400
constexpr std::size_t kDefaultLimit = 50;    // entries of an answer without limit=
constexpr std::size_t kMaxLimit = 1000;      // limit= at most

// What the Host header may name.
struct HostRule {
  std::string address;  // the address listened on, as given ("127.0.0.1", "::1", "0.0.0.0")
  int port = 0;         // the port listened on
};

// Whether a Host header value names the server: "localhost" or the address
// listened on (any IP address when it listens on all of them), with the
// port listened on or none.
bool HostAllowed(const HostRule& rule, std::string_view host);

class AnswerCache;

// The core the handlers run over; search must be set.
struct ServeSite {
  // The engine's search over the served dictionary.
  std::function<QueryResult(const QueryRequest&)> search;
  // The JSON of /api/kanji for one UTF-8 word; empty: no KANJIDIC.
  std::function<std::string(std::string_view)> kanji;
  HostRule host;
  // The served dictionary is KANJIDIC: each entry of a search is one kanji,
  // given with its fields ("kanji", as /api/kanji gives them).
  bool kanjidic_lines = false;
  // When set, the answers of /api/search are kept in it and taken from it
  // (it must outlive the site).
  AnswerCache* answers = nullptr;
  // The kanji by components (/api/components); null without KANJIDIC.
  const KanjiComponents* components = nullptr;
  // The handwriting recogniser (/api/handwriting); null or not open without
  // a model, and then the note says why.
  const HandwritingRecognizer* handwriting = nullptr;
  std::string handwriting_note;
  // The core's text reader over the served dictionary, for one UTF-8 line
  // (throws TextError); unset: /api/text is 404.
  std::function<std::vector<TextWord>(std::string_view)> read_text;
};

// Entries as /api/search writes them, for any answer that shows entries:
// Entry for each, then Tags once, after all of them, for the tags they named.
// A chain's steps, each form with what it is, and its one line
// ("書いてしまった ← 書いてしまう (past) ← …"): the "steps" and "line" of a
// chain object. word: the inflected word, UTF-8.
void WriteChainSteps(JsonOut& j, std::string_view word, const std::vector<ChainStep>& steps);

class EntryJsonWriter {
 public:
  // word: what was looked up, as the client gave it (the chain's "word").
  void Entry(JsonOut& j, const QueryHit& hit, const std::string& word);
  // The object of the tags named, each with its meaning and kind.
  void Tags(JsonOut& j) const;

 private:
  std::vector<const EntryTag*> used_;
  EntryLine line_;
  std::string scratch_;
};

WebResponse Respond(const ServeSite& site, const WebRequest& request);

// The JSON body of /api/search; engine_ms, when given, is set to the time
// the engine's search took.
std::string SearchJson(const ServeSite& site, const std::string& query, std::size_t limit,
                       double* engine_ms = nullptr);

// The headers every answer carries (the policy, nosniff, ...), for the
// answers the server writes itself (503, 414, 431).
void AddSafetyHeaders(WebResponse& response);

// A JSON error body: {"error": message}.
std::string ErrorJson(std::string_view message);

// An answer of the API: the JSON body with its type, not to be cached.
WebResponse JsonResponse(int status, std::string body);

}  // namespace zelk
