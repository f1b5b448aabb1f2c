// The routes of zelk-serve, the search answer and the refusals.
#include "handlers.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "answer_cache.h"
#include "forms_answer.h"
#include "json_out.h"
#include "kanji_answer.h"
#include "kanji_find_answer.h"
#include "lookup/conjugate.h"
#include "page_assets.h"
#include "query/entry_line.h"
#include "query/euc_utf8.h"
#include "query_string.h"
#include "text_answer.h"

namespace zelk {

namespace {

// Only this server's own script and style, no other request of any kind;
// the page may not be framed, and no form or base may point elsewhere.
constexpr char kContentPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Shared by the API answers and the refusals, so each of them carries the JSON type and no-store,
// whatever its status.
WebResponse JsonAnswer(int status, std::string body) {
  WebResponse r;
  r.status = status;
  r.content_type = "application/json; charset=utf-8";
  r.body = std::move(body);
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

WebResponse Refusal(int status, std::string_view message) {
  return JsonAnswer(status, ErrorJson(message));
}

// The switch names each tier without a default, so a compiler can warn when a new one is added.
// The return after it only catches a value outside the enum.
std::string_view TierName(QueryTier tier) {
  switch (tier) {
    case QueryTier::kExact: return "exact";
    case QueryTier::kWord: return "word";
    case QueryTier::kDeinflected: return "deinflected";
    case QueryTier::kPrefix: return "prefix";
  }
  return "prefix";
}

// The characters of the UTF-8 form of EUC-JP text, as the page counts them.
std::size_t CharsOf(std::string_view euc, std::string& scratch) {
  // Append adds to the end of the string, so the text of an earlier call has to go first or its
  // characters would be counted again.
  scratch.clear();
  EucToUtf8().Append(euc, scratch);
  return Utf8Length(scratch);
}

// The tags an answer names, each once, written once after its entries.
using TagsUsed = std::vector<const EntryTag*>;

// A line of KANJIDIC as an entry: the kanji, its first reading, its
// meanings as one sense, and all its fields.
void WriteKanjiEntry(JsonOut& j, const QueryHit& hit, const KanjiEntry& k) {
  j.Object().Key("headword").EucString(k.kanji);
  // The first kun reading wins, then the first on reading. A kanji with neither gets an empty
  // string, so the key is there in every case.
  j.Key("reading").EucString(!k.kun.empty() ? k.kun.front() : !k.on.empty() ? k.on.front() : "");
  // Grades 1 to 8 count as common. 0, which stands for no grade, and 9 or more do not.
  j.Key("common").Bool(k.grade > 0 && k.grade <= 8);
  j.Key("senses").Array();
  // A kanji without meanings gets an empty "senses" array rather than one sense with no glosses.
  if (!k.meanings.empty()) {
    j.Object().Key("tags").Array().EndArray().Key("pos").String("").Key("glosses").Array();
    for (std::string_view m : k.meanings) j.EucString(m);
    j.EndArray().EndObject();
  }
  j.EndArray();
  j.Key("match").Object().Key("tier").String(TierName(hit.tier)).Key("form").EucString(hit.form);
  // No "start" or "length" follows, just as WriteEntry leaves them out for a match in no
  // particular field.
  j.Key("romaji").Bool(hit.romaji).Key("part").String("other").EndObject();
  j.Key("chain").Null();
  j.Key("kanji");
  WriteKanji(j, k);
  j.EndObject();
}

// Writes one dictionary line as an entry object. The caller passes the same used for every entry
// of an answer and writes the tag table after the last one; scratch and e are working buffers,
// which hold nothing the next entry needs.
void WriteEntry(JsonOut& j, const QueryHit& hit, const std::string& word, std::string& scratch,
                TagsUsed& used, EntryLine& e) {
  ReadEntryLine(hit.text, e);
  j.Object();
  j.Key("headword").EucString(e.Text(e.parts.headword_field));
  j.Key("reading").EucString(e.Text(e.parts.reading_field));
  j.Key("common").Bool(hit.common || e.parts.common);
  // Whether /api/forms has forms for it: a verb or an adjective. The
  // line's classes are those of all its tags (as LineClasses reads them),
  // taken from the tags already read rather than by reading the line again.
  WordClasses classes = 0;
  for (const EntryTag* tag : e.tags) classes |= tag->word_class;
  j.Key("inflects").Bool(!ConjugableKinds(classes).empty());
  j.Key("senses").Array();
  for (std::size_t n = 0; n < e.senses.size(); ++n) {
    const EntrySense& s = e.senses[n];
    const auto tags = e.TagsOf(s);
    j.Object().Key("tags").Array();
    for (const EntryTag* tag : tags) {
      // Tags are compared by pointer, which works because e.tags points to shared table entries.
      // used keeps them in the order they first appear.
      if (std::find(used.begin(), used.end(), tag) == used.end()) used.push_back(tag);
      j.String(tag->tag);
    }
    j.EndArray().Key("pos").String(e.PartOfSpeechOf(n)).Key("glosses").Array();
    for (Span g : e.GlossesOf(s)) j.EucString(e.Text(g));
    j.EndArray().EndObject();
  }
  j.EndArray();

  // The engine gives the match as a place in the whole line; this turns it into a field and
  // offsets within that field.
  const FieldSpot spot = LocateInEntry(e, hit.match_at, hit.match_len);
  j.Key("match").Object();
  j.Key("tier").String(TierName(hit.tier)).Key("form").EucString(hit.form);
  j.Key("romaji").Bool(hit.romaji).Key("part").String(FieldPartName(spot.part));
  if (spot.part != FieldPart::kOther) {
    const std::string_view in = e.Text(spot.field);
    // The offsets are EUC-JP bytes, but the page counts characters, so the text before each end is
    // converted and counted. In 書いた a match on い has from 2 and to 4: one character before it and
    // two up to its end, giving start 1 and length 1.
    const std::size_t start = CharsOf(in.substr(0, spot.from), scratch);
    if (spot.part == FieldPart::kGloss) j.Key("sense").Number(spot.sense).Key("gloss").Number(spot.gloss);
    j.Key("start").Number(start).Key("length").Number(CharsOf(in.substr(0, spot.to), scratch) - start);
  }
  j.EndObject();
  j.Key("chain");
  // A hit found without undoing an inflection has no chain. It is written as null, so the key is
  // still present.
  if (hit.chain.empty()) {
    j.Null();
  } else {
    j.Object().Key("word").String(word).Key("rules").Array();
    for (const std::string& rule : hit.chain) j.String(rule);
    j.EndArray().Key("text").String(hit.chain_text).Key("form").EucString(hit.form);
    // Adds "steps" and "line" to the chain object, so it must run before that object is closed.
    WriteChainSteps(j, word, hit.chain_steps);
    j.EndObject();
  }
  j.EndObject();
}

// ms with three decimals, as "%.3f" writes it.
void AppendMilliseconds(std::string& out, double ms) {
  char digits[400];  // room for the largest double in full
  // Always writes three decimals, so 1.5 becomes "1.500", and it does not depend on the locale.
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, ms, std::chars_format::fixed, 3);
  if (error == std::errc()) out.append(digits, end);
}

// Takes plain decimal digits only: no sign, space or suffix. limit is written only on success, so
// the caller's default survives a refusal.
bool ParseLimit(const std::string& text, std::size_t& limit) {
  // Six digits at most keep n at 999999 or below, so the sum cannot overflow before the range
  // check.
  if (text.empty() || text.size() > 6) return false;
  std::size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  // "1000" passes; "0" and "1001" are refused rather than moved into the range.
  if (n < 1 || n > kMaxLimit) return false;
  limit = n;
  return true;
}

// Checks the parameters first, then takes the answer from the cache or builds it. Only a query
// that passed the checks reaches the cache.
WebResponse SearchAnswer(const ServeSite& site, const ParsedTarget& target) {
  const std::string* q = Param(target, "q");
  if (!q) return Refusal(400, "give the word to look up as q=WORD");
  if (q->empty()) return Refusal(400, "an empty word matches every entry; give a word");
  // The length is counted in characters, not bytes, so a word in kanji may be as long as one in
  // Latin letters.
  if (Utf8Length(*q) > kMaxQueryChars)
    return Refusal(400, "the word is longer than " + std::to_string(kMaxQueryChars) + " characters");
  std::size_t limit = kDefaultLimit;
  // Without a limit parameter the default stays; one that is present but malformed is an error,
  // not ignored.
  if (const std::string* l = Param(target, "limit"); l && !ParseLimit(*l, limit))
    return Refusal(400, "limit takes a count from 1 to " + std::to_string(kMaxLimit));
  const auto began = std::chrono::steady_clock::now();
  double engine_ms = 0;
  std::string key;
  std::shared_ptr<const std::string> kept;
  if (site.answers) {
    // The limit is part of the key, since the same word with another limit has another body.
    key = AnswerKey(*q, limit);
    kept = site.answers->Find(key);
  }
  // With a kept answer the body stays empty and SearchJson is not run, so engine_ms remains 0 in
  // the timing header.
  WebResponse r = JsonAnswer(200, kept ? std::string() : SearchJson(site, *q, limit, &engine_ms));
  // A kept answer travels as a shared pointer in kept_body, not in body; whatever sends the
  // response must look at both.
  if (kept)
    r.kept_body = std::move(kept);
  else if (site.answers)
    site.answers->Offer(key, r.body);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  // The whole answer, and the engine's part of it (none when it was kept).
  // (to_chars: snprintf's float formatting was a twentieth of a kept answer's cost)
  std::string timing = "search;dur=";
  AppendMilliseconds(timing, ms);
  timing += ", engine;dur=";
  AppendMilliseconds(timing, engine_ms);
  if (r.kept_body) timing += ", cache;desc=hit";
  r.headers.emplace_back("Server-Timing", std::move(timing));
  return r;
}

// q is required, while r may be missing or empty, and both mean every reading.
WebResponse FormsAnswer(const ServeSite& site, const ParsedTarget& target) {
  const std::string* q = Param(target, "q");
  if (!q || q->empty()) return Refusal(400, "give the word as q=WORD");
  const std::string* r = Param(target, "r");
  for (const std::string* text : {q, r})
    if (text && Utf8Length(*text) > kMaxQueryChars)
      return Refusal(400, "the word is longer than " + std::to_string(kMaxQueryChars) + " characters");
  std::string word, reading;
  try {
    word = Utf8ToEuc(*q);
    if (r) reading = Utf8ToEuc(*r);
  } catch (const QueryError&) {
    // This also runs when only r fails to convert. Its reading would then still be empty, which
    // FormsJson takes as no filter, and the client would get readings it did not ask for.
    word.clear();  // no EUC-JP form: no word of the dictionary
  }
  return JsonAnswer(200, FormsJson(site.search, *q, word, reading));
}

WebResponse KanjiAnswer(const ServeSite& site, const ParsedTarget& target) {
  // Comes before the parameter checks, so a server without KANJIDIC answers 404 even when c is
  // missing.
  if (!site.kanji) return Refusal(404, "no KANJIDIC beside the dictionary");
  const std::string* c = Param(target, "c");
  if (!c || c->empty()) return Refusal(400, "give the kanji as c=KANJI");
  if (Utf8Length(*c) > kMaxQueryChars)
    return Refusal(400, "the word is longer than " + std::to_string(kMaxQueryChars) + " characters");
  return JsonAnswer(200, site.kanji(*c));
}

// "no-cache" lets the browser keep the asset but makes it ask again before each use. The ETag then
// decides between a short 304 and the full body.
WebResponse AssetAnswer(const PageAsset& asset, const WebRequest& request) {
  WebResponse r;
  r.headers.emplace_back("Cache-Control", "no-cache");
  r.headers.emplace_back("ETag", std::string(asset.etag));
  // Only a header equal to the whole tag gets the 304; any other value gets the asset in full. The
  // 304 returns before a type or body is set.
  if (request.if_none_match == asset.etag) {
    r.status = 304;
    return r;
  }
  r.content_type = std::string(asset.content_type);
  r.body = std::string(asset.body);
  return r;
}

// The API: a path, and what answers it (GET and HEAD; HEAD's body is left
// out by the server). A new route is a row here.
struct ApiRoute {
  std::string_view path;
  WebResponse (*answer)(const ServeSite&, const ParsedTarget&);
};
// Respond compares whole paths, so the order of the rows does not matter, and each answer function
// must have the signature of ApiRoute.
constexpr ApiRoute kApiRoutes[] = {
    {"/api/search", SearchAnswer},
    {"/api/kanji", KanjiAnswer},
    {"/api/forms", FormsAnswer},
    {"/api/components", ComponentsAnswer},
    {"/api/handwriting", HandwritingAnswer},
    {"/api/text", TextAnswer},
};

// Tries IPv4 first, then IPv6. any is left as it was when the text is no address, so callers set
// it beforehand. inet_pton wants all four decimal parts, so a short form such as "127.1" is not an
// address here.
bool IsIpAddress(const std::string& text, bool& any) {
  unsigned char buf[16];
  if (inet_pton(AF_INET, text.c_str(), buf) == 1) {
    any = text == "0.0.0.0";
    return true;
  }
  if (inet_pton(AF_INET6, text.c_str(), buf) == 1) {
    any = text == "::";
    return true;
  }
  return false;
}

}  // namespace

std::string ErrorJson(std::string_view message) {
  std::string out;
  // The message goes through String, so quotes and control characters in it are escaped.
  JsonOut(out).Object().Key("error").String(message).EndObject();
  return out;
}

WebResponse JsonResponse(int status, std::string body) { return JsonAnswer(status, std::move(body)); }

// Writes two keys, not an object of its own, so the caller must have one open. The word is turned
// into EUC-JP because ChainLine works on that, and its result is converted back on writing.
void WriteChainSteps(JsonOut& j, std::string_view word, const std::vector<ChainStep>& steps) {
  j.Key("steps").Array();
  for (const ChainStep& step : steps)
    j.Object().Key("form").EucString(step.form).Key("label").EucString(step.label).EndObject();
  j.EndArray().Key("line").EucString(ChainLine(Utf8ToEucDropping(word), steps));
}

// Remembers the entry's tags in used_, which nothing here clears, so each answer needs a writer of
// its own.
void EntryJsonWriter::Entry(JsonOut& j, const QueryHit& hit, const std::string& word) {
  WriteEntry(j, hit, word, scratch_, used_, line_);
}

void EntryJsonWriter::Tags(JsonOut& j) const {
  j.Object();
  for (const EntryTag* tag : used_) {
    j.Key(tag->tag).Object().Key("meaning").String(tag->meaning);
    j.Key("kind").String(TagKindName(tag->kind)).EndObject();
  }
  j.EndObject();
}

// Splits the value into name and port, checks the port, then the name. A DNS name other than
// "localhost" is refused even when it resolves to this machine.
bool HostAllowed(const HostRule& rule, std::string_view host) {
  // NAME, NAME:PORT, [V6] or [V6]:PORT
  std::string name;
  std::string_view port;
  bool has_port = false;
  // An IPv6 address has colons of its own, so brackets mark where it ends: "[::1]:8080" gives the
  // name "::1" and the port "8080".
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    if (name.find(':') == std::string::npos) return false;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      // After the bracket only a port may follow; "[::1]x" is refused.
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      has_port = true;
    }
  } else {
    // An IPv6 address without brackets is cut at its first colon, and the remainder is then taken
    // as a port that cannot match.
    const std::size_t colon = host.find(':');
    name = host.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      has_port = true;
    }
  }
  // The port is compared as text, so an empty one ("localhost:") or one with leading zeros does
  // not match. A missing port is accepted.
  if (has_port && port != std::to_string(rule.port)) return false;
  // Host names ignore case, so "LOCALHOST" has to match as well.
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (name == "localhost") return true;
  bool any = false, listen_any = false;
  // A wildcard address is one to listen on, not one to be reached at, so as a Host it is refused.
  if (!IsIpAddress(name, any) || any) return false;
  if (!IsIpAddress(rule.address, listen_any)) return false;
  // When listening on every address, the rule cannot say which one the client used, so an IP
  // address of either family will do.
  if (listen_any) return true;
  // The same address, however written (::1 and 0:0::1).
  unsigned char a[16] = {}, b[16] = {};
  const int family = name.find(':') != std::string::npos ? AF_INET6 : AF_INET;
  const int rule_family = rule.address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
  if (family != rule_family) return false;
  inet_pton(family, name.c_str(), a);
  inet_pton(family, rule.address.c_str(), b);
  // An IPv4 address fills only the first four bytes. Both buffers start as zeros, so comparing all
  // sixteen works for either family.
  return std::equal(a, a + 16, b);
}

// Appends without looking for earlier copies, so it must be called once per response. Respond does
// so for its own answers.
void AddSafetyHeaders(WebResponse& r) {
  r.headers.emplace_back("Content-Security-Policy", kContentPolicy);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Referrer-Policy", "no-referrer");
  r.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  r.headers.emplace_back("X-Frame-Options", "DENY");
}

// Builds the body in one pass, in the order of the keys. When the word does not convert, the
// engine is not called and *engine_ms is left alone, so the caller should set it first.
std::string SearchJson(const ServeSite& site, const std::string& query, std::size_t limit,
                       double* engine_ms) {
  std::string out;
  JsonOut j(out);
  j.Object().Key("query").String(query).Key("kanji").Bool(static_cast<bool>(site.kanji));
  QueryRequest request;
  try {
    request.text = Utf8ToEuc(query);
  } catch (const QueryError&) {
    // Still a normal answer with the usual keys, all empty, plus a note, so a client needs no
    // separate path for it.
    j.Key("kana").String("").Key("total").Number(0).Key("prefix_only").Bool(false);
    j.Key("entries").Array().EndArray();
    j.Key("tags").Object().EndObject();
    j.Key("note").String("the word holds a character the dictionary cannot hold").EndObject();
    return out;
  }
  request.limit = limit;
  // Only the search is timed here; conversion and the writing of JSON count towards the caller's
  // total alone.
  const auto began = std::chrono::steady_clock::now();
  const QueryResult result = site.search(request);
  if (engine_ms)
    *engine_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  const std::string kana = Utf8FromEuc(result.kana);
  j.Key("kana").String(kana).Key("total").Number(result.total).Key("prefix_only").Bool(result.prefix_only);
  // Room for about 1 KB a hit, to save repeated growth. It is an estimate, not a limit.
  out.reserve(out.size() + result.hits.size() * 1024);
  std::string scratch;
  TagsUsed used;
  EntryLine fields;
  j.Key("entries").Array();
  for (const QueryHit& hit : result.hits) {
    KanjiEntry k;
    // A line that does not parse as a kanji is written as an ordinary entry rather than dropped.
    if (site.kanjidic_lines && ParseKanjiLine(hit.text, k))
      WriteKanjiEntry(j, hit, k);
    else
      WriteEntry(j, hit, hit.romaji && !kana.empty() ? kana : query, scratch, used, fields);
  }
  j.EndArray().Key("tags").Object();
  // used is complete only after the last entry, so the tag table comes after "entries".
  for (const EntryTag* tag : used) {
    j.Key(tag->tag).Object().Key("meaning").String(tag->meaning).Key("words").String(tag->words);
    j.Key("kind").String(TagKindName(tag->kind)).EndObject();
  }
  j.EndObject().EndObject();
  return out;
}

WebResponse Respond(const ServeSite& site, const WebRequest& request) {
  // The lambda lets each check return early while every result, refusals included, still passes
  // through AddSafetyHeaders below.
  WebResponse r = [&]() -> WebResponse {
    // Only HTTP/1.0 may leave the Host out; such a request goes on without a host check.
    if (!request.has_host && request.version != "HTTP/1.0")
      return Refusal(400, "a request of HTTP/1.1 must name its Host");
    // Comes before the method and the target are looked at, so a request under a foreign name
    // learns nothing about the routes.
    if (request.has_host && !HostAllowed(site.host, request.host))
      return Refusal(403, "this server answers only requests addressed to its own address");
    if (request.method != "GET" && request.method != "HEAD") {
      WebResponse no = Refusal(405, "only GET and HEAD are served");
      no.headers.emplace_back("Allow", "GET, HEAD");
      return no;
    }
    // Refuses "*" and absolute URLs as targets; only a path from the root is parsed.
    if (request.target.empty() || request.target.front() != '/')
      return Refusal(404, "no such page");
    const ParsedTarget target = ParseTarget(request.target);
    if (!target.ok) return Refusal(400, target.error);
    // API paths are tried before the built-in assets, so a route would win over an asset of the
    // same path.
    for (const ApiRoute& route : kApiRoutes)
      if (target.path == route.path) return route.answer(site, target);
    if (const PageAsset* asset = FindPageAsset(target.path)) return AssetAnswer(*asset, request);
    return Refusal(404, "no such page");
  }();
  AddSafetyHeaders(r);
  return r;
}

// Finds a header whatever its case. The content type is a field of its own, not in headers, so it
// is answered first; a repeated header gives its first value, a missing one an empty string.
std::string WebResponse::Header(const std::string& name) const {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  const std::string want = lower(name);
  if (want == "content-type") return content_type;
  for (const auto& [n, v] : headers)
    if (lower(n) == want) return v;
  return {};
}

}  // namespace zelk
