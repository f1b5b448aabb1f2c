// /api/text: the refusals, and the words as JSON.
#include "text_answer.h"

#include <chrono>
#include <cstdio>

#include "query/euc_utf8.h"

namespace zelk {

namespace {

// Answers a request for the words of a text with JSON. TextAnswer refuses what it cannot read,
// then TextJson writes the whole body through one JsonOut, line by line and word by word. A single
// EntryJsonWriter serves all the lines, and its tags are written last, after every entry has gone
// through it. A TextError from any line discards the partial body and becomes a 400.
WebResponse Refusal(int status, std::string_view message) {
  return JsonResponse(status, ErrorJson(message));
}

std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so a six-byte text of two kana
  // counts 2. This holds only for well-formed UTF-8, which TextAnswer checks beforehand.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string_view KindName(TextWordKind kind) {
  switch (kind) {
    case TextWordKind::kWord: return "word";
    case TextWordKind::kNumber: return "number";
    case TextWordKind::kUnknown: return "unknown";
  }
  return "unknown";
}

}  // namespace

std::string TextJson(const ServeSite& site, std::string_view text) {
  std::string out;
  JsonOut j(out);
  EntryJsonWriter entries;
  j.Object().Key("text").String(text).Key("lines").Array();
  std::size_t at = 0;
  // With <= a final newline still yields an empty last line: "a\n" has size 2, at goes 0, 2, 3,
  // and two lines come out.
  while (at <= text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(at, nl - at);
    // Drops the CR of a CRLF line end, so that it is not read as text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    j.Object().Key("words").Array();
    for (const TextWord& w : site.read_text(line)) {
      j.Object().Key("start").Number(w.start).Key("length").Number(w.length);
      j.Key("surface").String(w.surface).Key("kind").String(KindName(w.kind));
      j.Key("form").String(w.form).Key("reading").String(w.reading);
      j.Key("ruby").Array();
      for (const TextRuby& r : w.ruby)
        j.Object().Key("start").Number(r.at).Key("length").Number(r.length).Key("reading").String(r.reading).EndObject();
      j.EndArray().Key("chain");
      if (w.chain.empty()) {
        j.Null();
      } else {
        j.Object().Key("rules").Array();
        for (const std::string& rule : w.chain) j.String(rule);
        j.EndArray().Key("text").String(w.chain_text);
        WriteChainSteps(j, w.surface, w.chain_steps);
        j.EndObject();
      }
      j.Key("entries").Array();
      std::size_t n = 0;
      for (const QueryHit& hit : w.entries) {
        // The chosen entry comes first and is not counted among the others: n from 0 to 4 passes,
        // so five entries at most are written.
        if (n++ > kTextOtherEntries) break;
        entries.Entry(j, hit, w.surface);
      }
      j.EndArray().EndObject();
    }
    j.EndArray().EndObject();
    at = nl + 1;
  }
  j.EndArray().Key("tags");
  entries.Tags(j);
  j.EndObject();
  return out;
}

WebResponse TextAnswer(const ServeSite& site, const ParsedTarget& target) {
  if (!site.read_text) return Refusal(404, "this server reads no text");
  const std::string* t = Param(target, "t");
  if (!t) return Refusal(400, "give the text to read as t=TEXT");
  if (t->empty()) return Refusal(400, "the text is empty; give some text");
  if (!IsUtf8(*t)) return Refusal(400, "the text is not valid UTF-8");
  // The limit is in characters, not bytes: 800 kanji of three bytes each, 2400 bytes, are still
  // accepted.
  if (CodePoints(*t) > kMaxTextChars)
    return Refusal(400, "the text is longer than " + std::to_string(kMaxTextChars) +
                            " characters; send it in parts");
  const auto began = std::chrono::steady_clock::now();
  std::string body;
  try {
    body = TextJson(site, *t);
  } catch (const TextError& e) {
    // Only TextError is turned into an answer here; other exceptions pass to the caller.
    return Refusal(400, e.message);
  }
  WebResponse r = JsonResponse(200, std::move(body));
  char timing[48];
  // Milliseconds spent reading the text and making the response, on a clock that setting the
  // system time does not move.
  std::snprintf(timing, sizeof timing, "text;dur=%.3f",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  r.headers.emplace_back("Server-Timing", timing);
  return r;
}

}  // namespace zelk
