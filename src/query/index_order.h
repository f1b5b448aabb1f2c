// The search in the viewer's index order, as zelk-find --index-order prints
// it: the walk of the text search over the .zkx index, each line once, with
// the fallbacks that search has always had. Letters that find nothing are
// tried once as romaji; a Japanese word (or its romaji) that finds nothing,
// or any Japanese word with deinflect, is looked up by its dictionary forms,
// whose lines must hold the form as a whole word of the headword or reading
// and carry a fitting part-of-speech tag; of one form, the common lines
// ((P)) come first.
//
// Source is a source of the text search (lookup/text_search.h) that also
// gives a line's bytes: std::string_view Text(uint32_t first, uint32_t last).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dict/dict_state.h"
#include "input/half_width.h"
#include "input/romaji.h"
#include "lookup/deinflect.h"
#include "lookup/text_search.h"
#include "query/euc_utf8.h"
#include "query/line_set.h"
#include "query/query.h"

namespace zelk {

inline bool IsAsciiText(std::string_view w) {
  for (unsigned char c : w)
    if (c >= 0x80) return false;
  return true;
}

inline bool IsAsciiLetters(std::string_view w) {
  if (w.empty()) return false;
  for (unsigned char c : w)
    if (!((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return false;
  return true;
}

// A found line: its start, the matched word's place in it, and its text
// without a closing carriage return, valid while the source lives.
struct IndexOrderLine {
  uint32_t s = 0;
  std::size_t match_at = 0;
  std::string_view text;
};

struct IndexOrderRequest {
  int romaji = 0;          // 1: the word is romaji for hiragana, 2: for katakana
  bool deinflect = false;  // the dictionary forms also when the word itself is found
  long limit = -1;         // lines at most; -1: no limit
};

namespace index_order_detail {

// The lines the viewer shows for key, in its order.
template <class Source>
std::vector<IndexOrderLine> Walk(Source& src, const std::string& key, long limit) {
  std::vector<IndexOrderLine> found;
  TextSearchState st;
  SearchText(src, key.c_str(), false, st, [&](const TextHit& hit) {
    if (!hit.usable || !hit.fresh) return true;
    std::string_view text = src.Text(hit.s, hit.e);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    found.push_back({hit.s, hit.m - hit.s, text});
    return limit < 0 || found.size() < static_cast<std::size_t>(limit);
  });
  return found;
}

// Whether the line holds form, folded as the collation folds, as a whole
// word of its headword or reading.
inline bool WholeWordAt(const IndexOrderLine& f, const std::string& form) {
  const std::string_view t = f.text;
  const std::size_t at = f.match_at;
  if (at + form.size() > t.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i)
    if (KeyFold(static_cast<uint8_t>(t[at + i])) != KeyFold(static_cast<uint8_t>(form[i])))
      return false;
  if (at + form.size() < t.size() && IsWordByte(static_cast<unsigned char>(t[at + form.size()])))
    return false;
  const std::size_t glosses = t.find('/');
  return glosses == std::string::npos || at < glosses;
}

}  // namespace index_order_detail

// One word's search (UTF-8, or ASCII romaji). Calls on_romaji(kana) before
// letters that found nothing are searched as the romaji kana, and
// emit(line, key, d) for each line in order, d the deinflection that led to
// it or null, key the search key (EUC-JP) the chain is told from. Returns
// the number of lines emitted. Throws QueryError for a word that gives no
// search key.
template <class Source, class OnRomaji, class Emit>
long SearchIndexOrder(Source& src, const std::string& word, const IndexOrderRequest& rq,
                      OnRomaji on_romaji, Emit emit) {
  using index_order_detail::Walk;
  using index_order_detail::WholeWordAt;
  LineSet shown;
  long printed = 0;
  auto full = [&] { return rq.limit >= 0 && printed >= rq.limit; };
  auto room = [&] { return rq.limit < 0 ? -1L : rq.limit - printed; };
  auto put = [&](const IndexOrderLine& f, const std::string& key, const Deinflection* d) {
    if (full() || !shown.insert(f.s)) return;
    ++printed;
    emit(f, key, d);
  };
  auto deinflected = [&](const std::string& key) {
    for (const Deinflection& d : Deinflect(key)) {
      if (full()) return;
      std::vector<IndexOrderLine> fits;
      for (const IndexOrderLine& f : Walk(src, d.form, -1))
        if (WholeWordAt(f, d.form) && (LineClasses(f.text) & d.classes) != 0) fits.push_back(f);
      // The common words (EDICT's "(P)") before rarer spellings of one form:
      // たべた shows 食べる before 喰べる.
      std::stable_partition(fits.begin(), fits.end(), [](const IndexOrderLine& f) {
        return f.text.find("/(P)/") != std::string_view::npos;
      });
      for (const IndexOrderLine& f : fits) put(f, key, &d);
    }
  };

  const bool romaji_typed = rq.romaji != 0 && IsAsciiText(word);
  std::string key =
      romaji_typed ? RomajiToKana(word, rq.romaji) : FoldHalfWidthKana(RequestTextOf(word));
  if (key.empty()) throw QueryError{"'" + word + "' gives no search key"};
  const bool japanese = romaji_typed || !IsAsciiText(word);

  if (rq.deinflect && japanese) {
    // The word as itself first, then the forms it may come from.
    for (const IndexOrderLine& f : Walk(src, key, -1))
      if (WholeWordAt(f, key)) put(f, key, nullptr);
    deinflected(key);
    return printed;
  }
  std::vector<IndexOrderLine> found = Walk(src, key, room());
  if (found.empty() && rq.romaji == 0 && IsAsciiLetters(word)) {
    bool complete = false;
    key = RomajiToKana(word, 1, &complete);
    if (complete && !key.empty()) {
      on_romaji(key);
      found = Walk(src, key, room());
      if (found.empty()) {
        deinflected(key);
        return printed;
      }
    }
  } else if (found.empty() && japanese) {
    deinflected(key);
    return printed;
  }
  for (const IndexOrderLine& f : found) put(f, key, nullptr);
  return printed;
}

}  // namespace zelk
