// TEMPORARY: a stand-in for the query engine over the viewer's text search,
// so that the handlers can be built and tried before the engine exists.
// It is replaced by QueryEngine before this front end is merged.
#include "served_dictionary.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "dict/dict_state.h"
#include "input/romaji.h"
#include "lookup/deinflect.h"
#include "lookup/text_search.h"
#include "platform/exit_request.h"
#include "text_out.h"
#include "file_source.h"

namespace zelk {

struct ServedDictionary::State {
  DictState dict;
  EucToUtf8 utf8;
};

ServedDictionary::ServedDictionary(const std::string& dictionary, const std::string& index)
    : state_(std::make_unique<State>()) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> quiet(std::fopen("/dev/null", "w"), std::fclose);
  Console con{quiet.get(), quiet.get()};
  try {
    LoadImage(state_->dict, dictionary, con);
  } catch (const ExitRequest&) {
    throw ServeError{dictionary + ": cannot read the dictionary"};
  }
  const IndexRead read = ReadIndexFile(state_->dict, index);
  if (read == IndexRead::kMissing)
    throw ServeError{index + ": no index of " + dictionary + "; run zelk-mkindex " + dictionary};
  if (read == IndexRead::kStale)
    throw ServeError{index + ": stale index of " + dictionary + "; run zelk-mkindex " + dictionary};
}

ServedDictionary::~ServedDictionary() = default;

namespace {

bool AllLetters(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](unsigned char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  });
}

void Walk(const DictState& dict, const std::string& key, QueryResult& out, bool romaji,
          const Deinflection* d) {
  DictSource src(dict);
  TextSearchState st;
  SearchText(src, key.c_str(), false, st, [&](const TextHit& hit) {
    if (!hit.usable || !hit.fresh) return true;
    QueryHit h;
    h.line = hit.s;
    std::string_view text(reinterpret_cast<const char*>(dict.db.data()) + hit.s, hit.e - hit.s);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    h.text = text;
    h.match_at = hit.m - hit.s;
    uint32_t len = 0;
    while (h.match_at + len < text.size() && IsWordByte(static_cast<unsigned char>(text[h.match_at + len]))) ++len;
    h.match_len = len;
    h.form = key;
    h.romaji = romaji;
    h.common = text.find("/(P)/") != std::string_view::npos;
    const std::size_t sp = text.find(' ');
    const std::size_t slash = text.find('/');
    h.field = h.match_at < sp ? QueryField::kHeadword
              : h.match_at < slash ? QueryField::kReading : QueryField::kGloss;
    const bool whole = len == key.size();
    h.tier = whole ? QueryTier::kExact : QueryTier::kPrefix;
    if (d) {
      if (!whole || (LineClasses(text) & d->classes) == 0) return true;
      h.tier = QueryTier::kDeinflected;
      h.chain = d->chain;
      h.chain_text = ChainText(*d);
    }
    out.hits.push_back(std::move(h));
    return out.hits.size() < 2000;
  });
}

}  // namespace

QueryResult ServedDictionary::Search(const QueryRequest& request) const {
  QueryResult r;
  const DictState& dict = state_->dict;
  Walk(dict, request.text, r, false, nullptr);
  std::string key = request.text;
  bool romaji = false;
  if (r.hits.empty() && AllLetters(request.text)) {
    bool complete = false;
    key = RomajiToKana(request.text, 1, &complete);
    if (complete) {
      r.kana = key;
      romaji = true;
      Walk(dict, key, r, true, nullptr);
    }
  }
  if (r.hits.empty() && (romaji || (unsigned char)request.text[0] >= 0x80)) {
    for (const Deinflection& d : Deinflect(key)) Walk(dict, d.form, r, romaji, &d);
  }
  std::stable_sort(r.hits.begin(), r.hits.end(), [](const QueryHit& a, const QueryHit& b) {
    if (a.tier != b.tier) return a.tier < b.tier;
    return a.common > b.common;
  });
  r.total = r.hits.size();
  if (r.hits.size() > request.limit) r.hits.resize(request.limit);
  return r;
}

std::string ServedDictionary::ToUtf8(std::string_view euc) const {
  std::string out;
  state_->utf8.Append(euc, out);
  return out;
}

bool ServedDictionary::ToEuc(std::string_view utf8, std::string& euc) const {
  try {
    euc = Utf8ToEuc(std::string(utf8));
    return true;
  } catch (const FindError&) {
    return false;
  }
}

}  // namespace zelk
