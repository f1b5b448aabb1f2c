// The routes of zelk-serve, the search answer and the refusals.
#include "handlers.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "entry_fields.h"
#include "entry_tags.h"
#include "page_assets.h"
#include "query_string.h"

namespace zelk {

namespace {

using Json = nlohmann::ordered_json;

// Only this server's own script and style, no other request of any kind;
// the page may not be framed, and no form or base may point elsewhere.
constexpr char kContentPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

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

std::string_view TierName(QueryTier tier) {
  switch (tier) {
    case QueryTier::kExact: return "exact";
    case QueryTier::kWord: return "word";
    case QueryTier::kDeinflected: return "deinflected";
    case QueryTier::kPrefix: return "prefix";
  }
  return "prefix";
}

std::string_view PartName(FieldPart part) {
  switch (part) {
    case FieldPart::kHeadword: return "headword";
    case FieldPart::kReading: return "reading";
    case FieldPart::kGloss: return "gloss";
    case FieldPart::kOther: return "other";
  }
  return "other";
}

// The characters of the UTF-8 form of the first bytes of an EUC-JP field.
std::size_t CharsOf(const ServeSite& site, std::string_view euc) {
  return Utf8Length(site.to_utf8(euc));
}

Json EntryJson(const ServeSite& site, const QueryHit& hit, const std::string& word) {
  const std::string_view line = hit.text;
  const EntryFields f = ParseEntryFields(line);
  auto text = [&](ByteRange r) { return site.to_utf8(line.substr(r.at, r.len)); };
  Json e;
  e["headword"] = text(f.headword);
  e["reading"] = f.has_reading ? text(f.reading) : std::string();
  e["common"] = hit.common || f.common;
  Json senses = Json::array();
  for (const SenseFields& s : f.senses) {
    Json tags = Json::array();
    for (std::string_view t : s.tags) {
      const EntryTag* tag = FindEntryTag(t);
      tags.push_back({{"tag", std::string(t)},
                      {"meaning", std::string(tag->meaning)},
                      {"kind", std::string(TagKindName(tag->kind))}});
    }
    Json glosses = Json::array();
    for (ByteRange g : s.glosses) glosses.push_back(text(g));
    senses.push_back({{"tags", std::move(tags)}, {"glosses", std::move(glosses)}});
  }
  e["senses"] = std::move(senses);

  const FieldSpot spot = LocateInFields(f, {hit.match_at, hit.match_len});
  Json match = {{"tier", std::string(TierName(hit.tier))},
                {"form", site.to_utf8(hit.form)},
                {"romaji", hit.romaji},
                {"part", std::string(PartName(spot.part))}};
  if (spot.part != FieldPart::kOther) {
    ByteRange field = spot.part == FieldPart::kHeadword ? f.headword
                      : spot.part == FieldPart::kReading
                          ? f.reading
                          : f.senses[spot.sense].glosses[spot.gloss];
    const std::string_view in = line.substr(field.at, field.len);
    const std::size_t start = CharsOf(site, in.substr(0, spot.from));
    match["start"] = start;
    match["length"] = CharsOf(site, in.substr(0, spot.to)) - start;
    if (spot.part == FieldPart::kGloss) {
      match["sense"] = spot.sense;
      match["gloss"] = spot.gloss;
    }
  }
  e["match"] = std::move(match);
  if (hit.chain.empty()) {
    e["chain"] = nullptr;
  } else {
    e["chain"] = {{"word", word},
                  {"rules", hit.chain},
                  {"text", hit.chain_text},
                  {"form", site.to_utf8(hit.form)}};
  }
  e["line"] = site.to_utf8(line);
  return e;
}

bool ParseLimit(const std::string& text, std::size_t& limit) {
  if (text.empty() || text.size() > 6) return false;
  std::size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n < 1 || n > kMaxLimit) return false;
  limit = n;
  return true;
}

WebResponse SearchAnswer(const ServeSite& site, const ParsedTarget& target) {
  const std::string* q = Param(target, "q");
  if (!q) return Refusal(400, "give the word to look up as q=WORD");
  if (q->empty()) return Refusal(400, "an empty word matches every entry; give a word");
  if (Utf8Length(*q) > kMaxQueryChars)
    return Refusal(400, "the word is longer than " + std::to_string(kMaxQueryChars) + " characters");
  std::size_t limit = kDefaultLimit;
  if (const std::string* l = Param(target, "limit"); l && !ParseLimit(*l, limit))
    return Refusal(400, "limit takes a count from 1 to " + std::to_string(kMaxLimit));
  const auto began = std::chrono::steady_clock::now();
  WebResponse r = JsonAnswer(200, SearchJson(site, *q, limit));
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  char timing[48];
  std::snprintf(timing, sizeof timing, "search;dur=%.3f", ms);
  r.headers.emplace_back("Server-Timing", timing);
  return r;
}

WebResponse KanjiAnswer(const ServeSite& site, const ParsedTarget& target) {
  if (!site.kanji) return Refusal(404, "no KANJIDIC beside the dictionary");
  const std::string* c = Param(target, "c");
  if (!c || c->empty()) return Refusal(400, "give the kanji as c=KANJI");
  if (Utf8Length(*c) > kMaxQueryChars)
    return Refusal(400, "the word is longer than " + std::to_string(kMaxQueryChars) + " characters");
  return JsonAnswer(200, site.kanji(*c));
}

WebResponse AssetAnswer(const PageAsset& asset, const WebRequest& request) {
  WebResponse r;
  r.headers.emplace_back("Cache-Control", "no-cache");
  r.headers.emplace_back("ETag", std::string(asset.etag));
  if (request.if_none_match == asset.etag) {
    r.status = 304;
    return r;
  }
  r.content_type = std::string(asset.content_type);
  r.body = std::string(asset.body);
  return r;
}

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

std::string ErrorJson(std::string_view message) { return Dump(Json{{"error", message}}); }

bool HostAllowed(const HostRule& rule, std::string_view host) {
  // NAME, NAME:PORT, [V6] or [V6]:PORT
  std::string name;
  std::string_view port;
  bool has_port = false;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    if (name.find(':') == std::string::npos) return false;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      has_port = true;
    }
  } else {
    const std::size_t colon = host.find(':');
    name = host.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      has_port = true;
    }
  }
  if (has_port && port != std::to_string(rule.port)) return false;
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (name == "localhost") return true;
  bool any = false, listen_any = false;
  if (!IsIpAddress(name, any) || any) return false;
  if (!IsIpAddress(rule.address, listen_any)) return false;
  if (listen_any) return true;
  // The same address, however written (::1 and 0:0::1).
  unsigned char a[16] = {}, b[16] = {};
  const int family = name.find(':') != std::string::npos ? AF_INET6 : AF_INET;
  const int rule_family = rule.address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
  if (family != rule_family) return false;
  inet_pton(family, name.c_str(), a);
  inet_pton(family, rule.address.c_str(), b);
  return std::equal(a, a + 16, b);
}

void AddSafetyHeaders(WebResponse& r) {
  r.headers.emplace_back("Content-Security-Policy", kContentPolicy);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Referrer-Policy", "no-referrer");
  r.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  r.headers.emplace_back("X-Frame-Options", "DENY");
}

std::string SearchJson(const ServeSite& site, const std::string& query, std::size_t limit) {
  Json j;
  j["query"] = query;
  j["kanji"] = static_cast<bool>(site.kanji);
  std::string euc;
  if (!site.to_euc(query, euc)) {
    j["kana"] = "";
    j["total"] = 0;
    j["prefix_only"] = false;
    j["entries"] = Json::array();
    j["note"] = "the word holds a character the dictionary cannot hold";
    return Dump(j);
  }
  QueryRequest request;
  request.text = std::move(euc);
  request.limit = limit;
  const QueryResult result = site.search(request);
  const std::string kana = site.to_utf8(result.kana);
  j["kana"] = kana;
  j["total"] = result.total;
  j["prefix_only"] = result.prefix_only;
  Json entries = Json::array();
  for (const QueryHit& hit : result.hits)
    entries.push_back(EntryJson(site, hit, hit.romaji && !kana.empty() ? kana : query));
  j["entries"] = std::move(entries);
  return Dump(j);
}

WebResponse Respond(const ServeSite& site, const WebRequest& request) {
  WebResponse r = [&]() -> WebResponse {
    if (!request.has_host && request.version != "HTTP/1.0")
      return Refusal(400, "a request of HTTP/1.1 must name its Host");
    if (request.has_host && !HostAllowed(site.host, request.host))
      return Refusal(403, "this server answers only requests addressed to its own address");
    if (request.method != "GET" && request.method != "HEAD") {
      WebResponse no = Refusal(405, "only GET and HEAD are served");
      no.headers.emplace_back("Allow", "GET, HEAD");
      return no;
    }
    if (request.target.empty() || request.target.front() != '/')
      return Refusal(404, "no such page");
    const ParsedTarget target = ParseTarget(request.target);
    if (!target.ok) return Refusal(400, target.error);
    if (target.path == "/api/search") return SearchAnswer(site, target);
    if (target.path == "/api/kanji") return KanjiAnswer(site, target);
    if (const PageAsset* asset = FindPageAsset(target.path)) return AssetAnswer(*asset, request);
    return Refusal(404, "no such page");
  }();
  AddSafetyHeaders(r);
  return r;
}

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
