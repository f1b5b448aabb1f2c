// The text reader: the lattice of dictionary matches over a line, its
// cheapest path, and the words of that path with their entries.
#include "query/text_reader.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "lookup/deinflect.h"
#include "lookup/deinflect_rules.h"
#include "query/entry_parts.h"
#include "query/euc_utf8.h"
#include "query/text_normalise.h"
#include "query/text_numbers.h"
#include "query/utf8_of.h"

namespace zelk {

namespace {

// The costs of the lattice (see text_reader.h).
constexpr int kWordCost = 100;
constexpr int kCommonBonus = 10;
constexpr int kDemotedCost = 20;
constexpr int kKanaOfKanjiCost = 110;
constexpr int kOneKanjiCost = 25;
constexpr int kOneKanaCost = 45;
constexpr int kUnknownCost = 250;
constexpr int kNumberCost = 60;       // digits with or without a counter: always a number
constexpr int kKanjiNumberCost = 95;  // kanji numerals: a dictionary word of one spelling wins
constexpr int kPunctCost = 5;
constexpr int kWrittenImperativeCost = 100;  // see WrittenImperative
constexpr int kPhraseCost = 95;  // an expression (exp) is weighed as about two words

// Bounds that keep a line's lattice small whatever it holds.
constexpr std::size_t kLongestWord = 16;       // characters of a dictionary match
constexpr std::size_t kLongestInflected = 12;  // characters of a span deinflected
constexpr std::size_t kPostingsRead = 48;      // lines of one key weighed for its cost
constexpr std::size_t kFormsTried = 64;        // deinflection candidates looked up
constexpr std::size_t kPiece = 400;            // characters read as one lattice

enum class EdgeKind : uint8_t { kWord, kNumber, kUnknown, kSpace };

struct Edge {
  std::size_t to = 0;
  int cost = 0;
  EdgeKind kind = EdgeKind::kUnknown;
  std::string form;          // EUC-JP: the dictionary form (a word)
  WordClasses classes = 0;   // a deinflected form's lines must have one of these
  const Deinflection* deinflection = nullptr;
  std::string reading;       // a number's
};

struct Piece {
  // Every edge, by start: those of start i are [starts[i - from], starts[i - from + 1]).
  // One array for the whole piece, its room kept from piece to piece.
  std::vector<Edge> edges;  // deinflections point into the cache
  std::vector<std::size_t> starts;
};

bool IsParticleLine(std::string_view line) {
  const std::size_t slash = line.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view g = line.substr(slash, 40);
  return g.find("(prt") != std::string_view::npos || g.find(",prt") != std::string_view::npos;
}

bool IsPhraseLine(std::string_view line) {
  const std::size_t slash = line.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view g = line.substr(slash, 12);
  return g.rfind("/(exp)", 0) == 0 || g.rfind("/(exp,", 0) == 0;
}

// Whether the key begins with a kana that is a particle of its own: an
// expression such as として, による, かもしれない is then a particle's phrase,
// which is read whole.
bool StartsWithParticle(std::string_view euc) {
  static const std::string kParticles = Utf8ToEuc("とにでがをはもかのへや");
  if (euc.size() < 2) return false;
  for (std::size_t i = 0; i + 1 < kParticles.size(); i += 2)
    if (euc[0] == kParticles[i] && euc[1] == kParticles[i + 1]) return true;
  return false;
}

bool AllKana(std::string_view euc) {
  // Hiragana is row 0xA4, katakana 0xA5, the long vowel mark A1BC.
  if (euc.empty() || euc.size() % 2) return false;
  for (std::size_t i = 0; i < euc.size(); i += 2) {
    const auto a = static_cast<unsigned char>(euc[i]), b = static_cast<unsigned char>(euc[i + 1]);
    if (a != 0xA4 && a != 0xA5 && !(a == 0xA1 && b == 0xBC)) return false;
  }
  return true;
}

}  // namespace

// What a run keeps of the dictionary between lines: the facts of the lines
// and keys it has weighed, the dictionary forms of the spans it has
// deinflected, and the entries of the words it has chosen. Emptied at the
// start of a line once it holds more than kMostCached items.
struct TextCache {
  // classes and kana_usual are read from the line only when first asked.
  struct LineFacts {
    WordClasses classes = 0;
    bool kana_usual = false;  // a headword of kana, or a first sense marked (uk)
    bool particle = false;
    bool phrase = false;
    bool have_classes = false;
    bool have_kana_usual = false;
  };
  struct Best {
    bool any = false;
    int extra = 0;
    bool particle = false;
    uint32_t level = 0;  // the highest frequency level of the lines of that extra cost
  };
  static constexpr std::size_t kMostCached = 1 << 17;
  std::unordered_map<uint32_t, LineFacts> lines;
  std::unordered_map<std::string, Best> best;
  // A span's cheapest dictionary form: only it is kept of the span's
  // deinflections, which are many (cost INT_MAX: none is in the dictionary).
  struct Inflected {
    int cost = INT_MAX;
    Deinflection form;
  };
  std::unordered_map<std::string, Inflected> inflected;
  std::unordered_map<std::string, std::vector<Deinflection>> forms;  // of stems (StemForm)
  DeinflectSearch search;  // of the span deinflected last, its room kept for the next
  std::string id;          // a key of best or inflected, being made
  // The lattices being read, one a depth of ReadHeld, their room kept from
  // line to line.
  std::deque<Piece> pieces;
  std::size_t depth = 0;
  std::unordered_map<std::string, std::vector<QueryHit>> entries;
  std::unordered_map<std::string, std::vector<QueryHit>> exact_lines;  // a form's search, its exact lines
  // A word's entries in its place's order, and the headword and reading
  // (UTF-8) of the first that its dictionary form is (FormParts), read once.
  struct Placed {
    std::vector<QueryHit> hits;
    bool have_parts = false;
    std::string headword, reading;
  };
  std::unordered_map<std::string, Placed> placed;
  // The keys that begin with a text, by the text (the first characters of spans).
  std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> prefix_keys;
  void Bound() {
    if (lines.size() + best.size() + inflected.size() + forms.size() + entries.size() +
            placed.size() + prefix_keys.size() + exact_lines.size() <
        kMostCached)
      return;
    prefix_keys.clear();
    lines.clear();
    best.clear();
    inflected.clear();
    forms.clear();
    entries.clear();
    exact_lines.clear();
    placed.clear();
  }
};

namespace {

bool KanaUsualLine(std::string_view line) {
  EntryParts parts;
  bool uk = false;
  ReadEntry(line, parts, [&](const GlossPart& g) { uk = uk || (g.kana && g.sense <= 1); });
  if (uk) return true;
  for (int h = 0; h < parts.headword_count; ++h)
    if (AllKana(line.substr(parts.headwords[h].at, parts.headwords[h].end - parts.headwords[h].at)))
      return true;
  return false;
}

// The imperative in よ of an ichidan verb (見よ, 居よ) belongs to writing; in
// running text a よ after a stem is nearly always the particle (いいよ is
// いい + よ, not い + 居よ).
bool WrittenImperative(std::string_view outermost_rule, std::string_view span) {
  static const std::string kYo = Utf8ToEuc("よ");
  return outermost_rule == "imperative" && span.size() >= kYo.size() &&
         span.substr(span.size() - kYo.size()) == kYo;
}

// The keys of kind kJapanese that begin with a text, [lo, hi).
struct KeyRange {
  uint32_t lo = 0, hi = 0;
};

// The keys that begin with each of a span's first characters: the first
// bytes of span, and the keys that begin with them (empty when none does).
struct SpanPrefix {
  std::size_t bytes = 0;
  KeyRange keys;
};

class Lattice {
 public:
  Lattice(std::string_view image, const QueryIndex& index, TextCache& cache)
      : image_(image), index_(index), cache_(cache) {}

  std::string_view LineText(uint32_t line_no) const {
    if (line_no >= index_.lines()) return {};
    const uint32_t s = index_.line_table()[2 * line_no];
    if (s == 0 || s >= image_.size()) return {};
    // The next line begins after this one's newline, as the index was built.
    std::size_t e = line_no + 1 < index_.lines() ? index_.line_table()[2 * (line_no + 1)] : 0;
    if (e <= s || e > image_.size() || image_[e - 1] != '\n') {
      e = image_.find('\n', s);
      if (e == std::string_view::npos) e = image_.size();
    } else {
      --e;
    }
    std::string_view t = image_.substr(s, e - s);
    while (!t.empty() && (t.back() == '\r' || t.back() == '\0')) t.remove_suffix(1);
    return t;
  }

  KeyRange AllKeys() const {
    const uint32_t end = std::min(index_.kind_last(KeyKind::kJapanese), index_.keys());
    return {std::min(index_.kind_first(KeyKind::kJapanese), end), end};
  }

  // Narrows r (the keys that begin with key's first `known` bytes, whole
  // characters) to those that begin with key; false when none does. The
  // answer is kept for the spans after: the same words come back.
  bool Narrow(KeyRange& r, const std::string& key, std::size_t known) const {
    auto [it, fresh] = cache_.prefix_keys.try_emplace(key);
    if (fresh) {
      const KeyRange n = Search(r, key, known);
      it->second = {n.lo, n.hi};
    }
    r = {it->second.first, it->second.second};
    return r.lo < r.hi;
  }

  // Of r (the keys that begin with key), those equal to it: the first ones.
  KeyRange Exact(KeyRange r, std::string_view key) const {
    uint32_t e = r.lo;
    while (e < r.hi && FoldedCompare(KeyText(e), key) == 0) ++e;
    return {r.lo, e};
  }

  TextCache::LineFacts& Facts(uint32_t line_no, std::string_view text) const {
    auto [it, fresh] = cache_.lines.try_emplace(line_no);
    if (fresh) {
      it->second.particle = IsParticleLine(text);
      it->second.phrase = IsPhraseLine(text);
    }
    return it->second;
  }

  static WordClasses Classes(TextCache::LineFacts& f, std::string_view text) {
    if (!f.have_classes) f.classes = LineClasses(text), f.have_classes = true;
    return f.classes;
  }

  static bool KanaUsual(TextCache::LineFacts& f, std::string_view text) {
    if (!f.have_kana_usual) f.kana_usual = KanaUsualLine(text), f.have_kana_usual = true;
    return f.kana_usual;
  }

  // Of within (keys in key order, any that equals key among them), the one
  // equal to key, if any. The first `known` bytes of key (whole characters)
  // are those of every key within, so only the rest is compared.
  KeyRange ExactWithin(KeyRange within, std::string_view key, std::size_t known) const {
    const std::string_view rest = key.substr(known);
    // A key shorter than the shared bytes (only in a table out of order)
    // compares as before every other.
    auto compare = [&](uint32_t k) {
      const std::string_view t = KeyText(k);
      return t.size() < known ? -1 : FoldedCompare(t.substr(known), rest);
    };
    uint32_t lo = within.lo, hi = within.hi;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (compare(mid) < 0) lo = mid + 1;
      else hi = mid;
    }
    const bool equal = lo < within.hi && compare(lo) == 0;
    return {lo, equal ? lo + 1 : lo};
  }

  // The cheapest extra cost of a line that has key as a headword or reading
  // (and a class of classes, unless 0); exact, when given, are its keys,
  // else within, when given, holds them, the first `known` bytes shared.
  TextCache::Best BestLine(const std::string& key, WordClasses classes, bool kana_span,
                           const KeyRange* exact = nullptr, const KeyRange* within = nullptr,
                           std::size_t known = 0) const {
    std::string& id = cache_.id;  // made in place: most are found
    id.assign(key);
    id += '\x01';
    id.append(reinterpret_cast<const char*>(&classes), sizeof classes);
    id += kana_span ? 'k' : '-';
    auto found = cache_.best.find(id);
    if (found != cache_.best.end()) return found->second;
    KeyRange r;
    if (exact) {
      r = *exact;
    } else if (within) {
      r = ExactWithin(*within, key, known);
    } else {
      FindKeys(index_, image_, KeyKind::kJapanese, key, false, r.lo, r.hi);
    }
    TextCache::Best best;
    std::size_t read = 0;
    for (uint32_t k = r.lo; k < r.hi && read < kPostingsRead; ++k) {
      const uint32_t *b, *e;
      KeyPostings(index_, k, b, e);
      for (; b < e && read < kPostingsRead; ++b, ++read) {
        const uint32_t line_no = *b & kPostingLineMask;
        const std::string_view text = LineText(line_no);
        if (text.empty()) continue;
        TextCache::LineFacts& f = Facts(line_no, text);
        if (classes != 0 && (Classes(f, text) & classes) == 0) continue;
        const uint32_t marks = index_.line_table()[2 * line_no + 1];
        int x = 0;
        if (marks & kLineCommon) x -= kCommonBonus;
        if (*b & kPostingDemoted) x += kDemotedCost;
        const bool by_reading =
            (*b >> kPostingFieldShift & 3) == static_cast<uint32_t>(QueryField::kReading);
        // Kana that only the reading of a kanji word, or only the other
        // kind of kana, spells (がさ as ガサ) is a reading of last resort.
        const std::size_t fields = std::min(text.find('/'), text.size());
        const bool as_written = text.substr(0, fields).find(key) != std::string_view::npos;
        if (kana_span && ((by_reading && !KanaUsual(f, text)) || !as_written)) x += kKanaOfKanjiCost;
        if (f.phrase && !StartsWithParticle(key)) x += kPhraseCost;
        const uint32_t level = marks >> kLineFrequencyShift & kLineFrequencyMask;
        if (!best.any || x < best.extra) best.extra = x, best.level = level;
        else if (x == best.extra) best.level = std::max(best.level, level);
        best.particle = best.particle || f.particle;
        best.any = true;
      }
    }
    cache_.best.emplace(id, best);
    return best;
  }

  // The cheapest dictionary form of the span key (ending in hiragana) and
  // its cost as an edge; a span of one kana (one_kana) that is no particle
  // costs kOneKanaCost more.
  // prefixes are the keys that begin with each of key's first characters.
  const TextCache::Inflected& Inflected(const std::string& key, bool one_kana,
                                        const std::vector<SpanPrefix>& prefixes) const {
    std::string& id = cache_.id;  // made in place: most are found
    id.assign(key);
    id += one_kana ? '1' : '-';
    auto [it, fresh] = cache_.inflected.try_emplace(id);
    if (!fresh) return it->second;
    // The search goes only as far as a candidate may still win, and only
    // the chosen one's chain is spelled out.
    DeinflectSearch& ds = cache_.search;
    StartDeinflections(key, ds);
    int dbest = INT_MAX;
    uint32_t dlevel = 0;
    std::size_t chosen = SIZE_MAX;
    for (std::size_t n = 0; n < kFormsTried && NextDeinflection(ds); ++n) {
      const DeinflectCandidate& c = ds.candidates[n];
      const ReachedForm& df = ds.reached[c.form];
      // The candidates come cheapest first: none after this one can win.
      if (kWordCost + df.cost / 2 - kCommonBonus > dbest) break;
      // A form shares the span's stem: its key, if any, begins with the
      // longest of the span's first characters that it keeps, and a form
      // whose kept characters begin no key is none.
      const std::size_t same = static_cast<std::size_t>(
          std::mismatch(df.text.begin(), df.text.end(), key.begin(), key.end()).first -
          df.text.begin());
      const SpanPrefix* kept = nullptr;
      for (const SpanPrefix& p : prefixes)
        if (p.bytes <= same) kept = &p;
      if (kept && kept->keys.lo == kept->keys.hi) continue;
      const TextCache::Best b =
          kept ? BestLine(df.text, c.classes, AllKana(df.text), nullptr, &kept->keys, kept->bytes)
               : BestLine(df.text, c.classes, AllKana(df.text));
      if (!b.any) continue;
      const int cost = kWordCost + df.cost / 2 + b.extra + (one_kana && !b.particle ? kOneKanaCost : 0) +
                       (WrittenImperative(OutermostRuleName(ds, c), key) ? kWrittenImperativeCost : 0);
      // Of two forms that cost the same (通って: 通う or 通る), the one
      // seen more often in running text.
      if (cost < dbest || (cost == dbest && b.level > dlevel)) dbest = cost, dlevel = b.level, chosen = n;
    }
    if (chosen != SIZE_MAX) it->second = {dbest, SpelledDeinflection(ds, ds.candidates[chosen])};
    return it->second;
  }

  // The ichidan verb whose stem of kanji only key is (見 of 見る).
  const std::vector<Deinflection>& StemForm(const std::string& key) const {
    static const std::string kRu = Utf8ToEuc("る");
    auto [it, fresh] = cache_.forms.try_emplace("\x01" + key);
    if (fresh) it->second.push_back({key + kRu, word_class::kV1, {"continuative"}, 10, {{key + kRu, "continuative"}}});
    return it->second;
  }

 private:
  // Of r (the keys that begin with key's first `known` bytes), those that
  // begin with key; only the bytes after those are compared. A key shorter
  // than them (only in a table out of order) sorts first.
  KeyRange Search(KeyRange r, std::string_view key, std::size_t known) const {
    const std::string_view rest = key.substr(known);
    auto cmp = [&](uint32_t k) {
      std::string_view t = KeyText(k);
      if (t.size() < known) return -1;
      t = t.substr(known, rest.size());
      return FoldedCompare(t, rest);
    };
    uint32_t lo = r.lo, hi = r.hi;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (cmp(mid) < 0) lo = mid + 1;
      else hi = mid;
    }
    // The end: most texts begin few keys, so it is sought outward from the
    // first, then by halves between the last step's two ends.
    const uint32_t first = lo;
    uint32_t step = 1;
    lo = first;
    hi = r.hi;
    while (lo < r.hi) {
      const uint32_t probe = r.hi - lo > step ? lo + step : r.hi;
      if (probe < r.hi && cmp(probe) <= 0) {
        lo = probe + 1;
        step *= 2;
      } else {
        hi = probe;
        break;
      }
    }
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (cmp(mid) <= 0) lo = mid + 1;
      else hi = mid;
    }
    return {first, lo};
  }

  std::string_view KeyText(uint32_t k) const {
    const uint32_t* e = index_.key_table() + 2 * std::size_t{k};
    const uint32_t at = e[0], len = e[1] & 0xFF;
    return at < image_.size() && len <= image_.size() - at ? image_.substr(at, len)
                                                           : std::string_view();
  }

  std::string_view image_;
  const QueryIndex& index_;
  TextCache& cache_;
};

bool IsLatin(TextCharClass c) { return c == TextCharClass::kLatin || c == TextCharClass::kDigit; }

bool BreaksWords(TextCharClass c) {
  return c == TextCharClass::kSpace || c == TextCharClass::kPunct || c == TextCharClass::kOther;
}

// Whether the run of chars [from, to) is one script's run for an unknown span.
bool SameRun(TextCharClass a, TextCharClass b) {
  if (a == TextCharClass::kLatin || a == TextCharClass::kDigit)
    return b == TextCharClass::kLatin || b == TextCharClass::kDigit;
  return a == TextCharClass::kKatakana && b == TextCharClass::kKatakana;
}


// Every edge of chars[from, to).
void BuildEdges(const Lattice& lat, const std::vector<TextChar>& chars, std::size_t from,
                std::size_t to, Piece& piece) {
  piece.edges.clear();
  piece.edges.reserve(4 * (to - from));
  piece.starts.assign(to - from + 1, 0);
  std::vector<Edge>& out = piece.edges;
  std::string key, alt;  // the span from i, and its second spelling
  std::vector<SpanPrefix> key_prefixes, alt_prefixes;
  for (std::size_t i = from; i < to; ++i) {
    piece.starts[i - from] = out.size();
    const TextChar& c = chars[i];
    if (c.cls == TextCharClass::kSpace) {
      out.push_back({i + 1, 0, EdgeKind::kSpace, {}, 0, nullptr, {}});
      continue;
    }
    if (BreaksWords(c.cls)) {
      out.push_back({i + 1, kPunctCost, EdgeKind::kUnknown, {}, 0, nullptr, {}});
      continue;
    }
    // Dictionary matches, with the second spelling beside the first; none
    // starts or ends inside a run of Latin letters and digits (cd is no ｃ + ｄ).
    const bool mid_latin = i > from && IsLatin(chars[i - 1].cls) && IsLatin(c.cls);
    key.clear();
    alt.clear();
    key_prefixes.clear();
    alt_prefixes.clear();
    bool any_alt = false, key_live = true, alt_live = true, all_kana = true;
    KeyRange key_range = lat.AllKeys(), alt_range = key_range;
    bool stem_live = true;  // the span's characters before its kana ending begin a key
    for (std::size_t j = i; j < to && j - i < kLongestWord; ++j) {
      const TextChar& d = chars[j];
      if (BreaksWords(d.cls) || d.key.empty()) break;
      key += d.key;
      alt += d.has_alt ? d.alt : d.key;
      any_alt = any_alt || d.has_alt;
      all_kana = all_kana && IsKanaClass(d.cls);
      key_live = key_live && lat.Narrow(key_range, key, key.size() - d.key.size());
      if (any_alt) {
        alt_live = alt_live && !alt.empty() &&
                   lat.Narrow(alt_range, alt, alt.size() - (d.has_alt ? d.alt : d.key).size());
      } else {
        alt_range = key_range;
        alt_live = key_live;
      }
      key_prefixes.push_back({key.size(), key_live ? key_range : KeyRange{}});
      alt_prefixes.push_back({alt.size(), alt_live ? alt_range : KeyRange{}});
      const std::size_t len = j + 1 - i;
      auto length_cost = [&](bool particle) {
        if (len != 1) return 0;
        if (d.cls == TextCharClass::kKanji) return kOneKanjiCost;
        return IsKanaClass(d.cls) && !particle ? kOneKanaCost : 0;
      };
      const bool cuts_latin = mid_latin || (j + 1 < to && IsLatin(d.cls) && IsLatin(chars[j + 1].cls));
      int best = INT_MAX;
      std::string best_form;
      for (int which = 0; which < 2; ++which) {
        const std::string& k = which == 0 ? key : alt;
        if (cuts_latin || (which == 0 ? !key_live : !any_alt || !alt_live)) continue;
        const KeyRange exact = lat.Exact(which == 0 ? key_range : alt_range, k);
        if (exact.lo == exact.hi) continue;
        const TextCache::Best b = lat.BestLine(k, 0, all_kana, &exact);
        if (b.any) {
          const int cost = kWordCost + b.extra + length_cost(b.particle) + which;
          if (cost < best) best = cost, best_form = k;
        }
      }
      if (best != INT_MAX) out.push_back({j + 1, best, EdgeKind::kWord, best_form, 0, nullptr, {}});
      // Dictionary forms of a span ending in hiragana. The rules rewrite
      // kana endings only, so a stem of kanji or katakana that begins no
      // key has none.
      if (d.cls != TextCharClass::kHiragana) stem_live = key_live || (any_alt && alt_live);
      // A dictionary form costs at least a common word: none can beat one.
      if (d.cls == TextCharClass::kHiragana && len <= kLongestInflected && stem_live &&
          best > kWordCost - kCommonBonus) {
        const bool by_alt = any_alt && alt_live && !key_live;
        const TextCache::Inflected& in =
            lat.Inflected(by_alt ? alt : key, len == 1, by_alt ? alt_prefixes : key_prefixes);
        if (in.cost < best)
          out.push_back({j + 1, in.cost, EdgeKind::kWord, in.form.form, in.form.classes, &in.form, {}});
      }
      // An ichidan verb's stem of kanji only (見に行く, 居ない) has no ending
      // that deinflection could undo: its dictionary form is the stem and る.
      if (d.cls == TextCharClass::kKanji && j + 1 < to &&
          chars[j + 1].cls == TextCharClass::kHiragana) {
        const Deinflection& df = lat.StemForm(key).front();
        // The form is key and る: its key begins with key.
        const KeyRange none;
        const TextCache::Best b =
            lat.BestLine(df.form, df.classes, false, nullptr, key_live ? &key_range : &none, key.size());
        if (b.any) {
          const int cost = kWordCost + df.cost / 2 + b.extra + length_cost(false);
          out.push_back({j + 1, cost, EdgeKind::kWord, df.form, df.classes, &df, {}});
        }
      }
      // Past the dictionary's keys only an inflected ending goes on.
      if (!key_live && !alt_live &&
          (!stem_live || j + 1 >= to || chars[j + 1].cls != TextCharClass::kHiragana ||
           len >= kLongestInflected))
        break;
    }
    // A number with its counter.
    const bool digit_start = c.cls == TextCharClass::kDigit &&
                             (i == from || chars[i - 1].cls != TextCharClass::kDigit);
    if (digit_start || c.cls == TextCharClass::kKanji) {
      NumberMatch m;
      if (MatchNumber(chars, i, to, m)) {
        Edge e{i + m.length, m.kanji ? kKanjiNumberCost : kNumberCost, EdgeKind::kNumber, {}, 0,
               nullptr, m.reading};
        out.push_back(std::move(e));
      }
    }
    // The unknown span: a run of one script, or this character.
    std::size_t run = i + 1;
    while (run < to && SameRun(c.cls, chars[run].cls)) ++run;
    out.push_back({run, kUnknownCost, EdgeKind::kUnknown, {}, 0, nullptr, {}});
    if (run != i + 1) out.push_back({i + 1, kUnknownCost + 1, EdgeKind::kUnknown, {}, 0, nullptr, {}});
  }
  piece.starts[to - from] = out.size();
}

struct Step {
  long cost = LONG_MAX;
  std::size_t words = 0;
  std::size_t from = 0;
  const Edge* edge = nullptr;
};

// The cheapest path through the piece's edges, as edges from its start.
std::vector<std::pair<std::size_t, const Edge*>> BestPath(const Piece& piece, std::size_t from,
                                                          std::size_t to) {
  std::vector<Step> best(to - from + 1);
  best[0].cost = 0;
  for (std::size_t i = 0; i < to - from; ++i) {
    if (best[i].cost == LONG_MAX) continue;
    for (std::size_t k = piece.starts[i]; k < piece.starts[i + 1]; ++k) {
      const Edge& e = piece.edges[k];
      Step& s = best[e.to - from];
      const long cost = best[i].cost + e.cost;
      const std::size_t words = best[i].words + 1;
      if (cost < s.cost || (cost == s.cost && words < s.words)) s = {cost, words, i, &e};
    }
  }
  std::vector<std::pair<std::size_t, const Edge*>> path;
  for (std::size_t at = to - from; at > 0; at = best[at].from) path.push_back({best[at].from + from, best[at].edge});
  std::reverse(path.begin(), path.end());
  return path;
}

// The pieces of a long line, cut after a space or punctuation near kPiece.
std::vector<std::pair<std::size_t, std::size_t>> Pieces(const std::vector<TextChar>& chars) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t at = 0;
  while (at < chars.size()) {
    std::size_t end = std::min(chars.size(), at + kPiece);
    if (end < chars.size()) {
      std::size_t cut = end;
      while (cut > at + kPiece / 2 && !BreaksWords(chars[cut - 1].cls)) --cut;
      if (cut > at + kPiece / 2) end = cut;
    }
    out.push_back({at, end});
    at = end;
  }
  return out;
}

// --- Readings -------------------------------------------------------------

std::string Encode32(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) out += Utf8Char(c);
  return out;
}

bool IsKana32(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FC); }
char32_t Hira(char32_t c) { return c >= 0x30A1 && c <= 0x30F6 ? c - 0x60 : c; }

// The readings of the kanji runs of headword, matched against reading:
// kana must match kana, each kanji run takes at least one kana.
bool AlignRuns(std::u32string_view hw, std::u32string_view rd, std::vector<std::u32string>& runs) {
  if (hw.empty()) return rd.empty();
  if (IsKana32(hw[0])) {
    if (rd.empty() || Hira(hw[0]) != Hira(rd[0])) return false;
    return AlignRuns(hw.substr(1), rd.substr(1), runs);
  }
  std::size_t k = 0;
  while (k < hw.size() && !IsKana32(hw[k])) ++k;
  for (std::size_t take = rd.size(); take >= 1; --take) {
    if (k == hw.size() && take != rd.size()) break;
    runs.push_back(std::u32string(rd.substr(0, take)));
    if (AlignRuns(hw.substr(k), rd.substr(take), runs)) return true;
    runs.pop_back();
  }
  return false;
}

// 来る changes its stem's vowel as it inflects (こない, きて, くれば): run,
// the reading of a kanji run ending in 来 where the dictionary form ends
// 来る, is made to fit the kana after it.
void KuruStem(std::u32string_view from_kuru, char32_t next, std::u32string& run) {
  if (from_kuru != U"来る" || run.empty() || run.back() != U'く') return;
  const std::u32string_view ko = U"なさらよいこ", ku = U"るれ";
  if (ko.find(next) != std::u32string_view::npos) run.back() = U'こ';
  else if (ku.find(next) == std::u32string_view::npos) run.back() = U'き';
}

// The surface's ruby and reading, from the headword and reading (UTF-8) of
// the dictionary form that it is, or is an inflection of.
void Readings(std::u32string_view surface, std::string_view headword, std::string_view reading,
              TextWord& w) {
  const std::u32string hw = CodePointsOf(headword), rd = CodePointsOf(reading);
  bool has_kanji = false;
  for (char32_t c : surface) has_kanji = has_kanji || !IsKana32(c);
  if (!has_kanji) {
    w.reading = Encode32(surface);
    return;
  }
  std::size_t common = 0;
  while (common < hw.size() && common < surface.size() && hw[common] == surface[common]) ++common;
  std::vector<std::u32string> runs;
  std::u32string out;
  if (!rd.empty() && AlignRuns(hw, rd, runs)) {
    std::size_t r = 0, i = 0;
    bool covered = true;
    while (i < surface.size()) {
      if (i < common && !IsKana32(hw[i])) {
        std::size_t k = i;
        while (k < hw.size() && !IsKana32(hw[k])) ++k;
        if (k > common || r >= runs.size()) {
          covered = false;
          break;
        }
        std::u32string run = runs[r++];
        if (k < surface.size()) KuruStem(hw.substr(k - 1), surface[k], run);
        w.ruby.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(k - i), Encode32(run)});
        out += run;
        i = k;
      } else if (IsKana32(surface[i]) || i >= common) {
        if (!IsKana32(surface[i])) {
          covered = false;
          break;
        }
        out += surface[i++];
      } else {
        out += surface[i++];
      }
    }
    if (covered) {
      w.reading = Encode32(out);
      return;
    }
    w.ruby.clear();
  }
  // No alignment: the whole surface reads as the reading, when it is the headword.
  if (!rd.empty() && std::u32string(surface) == hw) {
    w.reading = Encode32(rd);
    w.ruby.push_back({0, static_cast<uint32_t>(surface.size()), w.reading});
  }
}

// The readings of a word whose inflected ending holds kanji (持って行った of
// 持つ, して下さい of 為る), which the dictionary form cannot give: the stem
// up to the first kanji after kana from the form, the ending word by word
// as read_ending reads it. Nothing when either part has no reading.
template <typename ReadEnding>
void KanjiEndingReadings(std::u32string_view surface, std::string_view headword,
                         std::string_view reading, TextWord& w, ReadEnding read_ending) {
  std::size_t cut = 1;
  while (cut < surface.size() && !(IsKana32(surface[cut - 1]) && !IsKana32(surface[cut]))) ++cut;
  if (cut >= surface.size()) return;
  TextWord stem;
  Readings(surface.substr(0, cut), headword, reading, stem);
  if (stem.reading.empty()) return;
  std::string out = stem.reading;
  std::vector<TextRuby> ruby = stem.ruby;
  for (const TextWord& e : read_ending(surface.substr(cut))) {
    if (e.reading.empty()) return;
    out += e.reading;
    for (TextRuby r : e.ruby) {
      r.at += static_cast<uint32_t>(cut + e.start);
      ruby.push_back(std::move(r));
    }
  }
  w.reading = std::move(out);
  w.ruby = std::move(ruby);
}

// Whether folded text a equals b (katakana as hiragana).
bool KanaEqual(std::string_view a, std::string_view b) { return FoldedCompare(a, b) == 0; }

// The headword and reading (EUC-JP) of line that form is.
void FormParts(std::string_view line, std::string_view form, std::string& headword,
               std::string& reading) {
  EntryParts parts;
  ReadEntry(line, parts, [](const GlossPart&) {});
  auto text = [&](const Span& s) { return line.substr(s.at, s.end - s.at); };
  for (int h = 0; h < parts.headword_count; ++h) {
    if (KanaEqual(text(parts.headwords[h]), form)) {
      headword = std::string(text(parts.headwords[h]));
      reading = parts.reading_count > 0 ? std::string(text(parts.readings[0])) : headword;
      return;
    }
  }
  for (int r = 0; r < parts.reading_count; ++r) {
    if (KanaEqual(text(parts.readings[r]), form)) {
      headword = reading = std::string(text(parts.readings[r]));
      return;
    }
  }
  headword = std::string(form);
  reading = parts.reading_count > 0 ? std::string(text(parts.readings[0])) : headword;
}

// The engine's lines of form that fit the word: equal to it as a headword
// or reading, of a fitting class.
constexpr std::size_t kEntriesWeighed = 40;  // of the engine's order, for a word's place

const std::vector<QueryHit>& EntriesOf(const QueryEngine& engine, TextCache& cache,
                                       const std::string& form, WordClasses classes) {
  std::string id = form;
  id += '\x01';
  id.append(reinterpret_cast<const char*>(&classes), sizeof classes);
  auto [it, fresh] = cache.entries.try_emplace(std::move(id));
  if (!fresh) return it->second;
  // One search of the form serves each of its classes.
  auto [exact, searched] = cache.exact_lines.try_emplace(form);
  if (searched) {
    QueryRequest rq;
    rq.text = form;
    rq.limit = kEntriesWeighed;
    const QueryResult r = engine.Search(rq);
    for (const QueryHit& h : r.hits) {
      if (h.field == QueryField::kGloss) continue;
      if (h.tier != QueryTier::kExact) continue;
      exact->second.push_back(h);
    }
  }
  std::vector<QueryHit>& out = it->second;
  for (const QueryHit& h : exact->second) {
    if (classes != 0 && (LineClasses(h.text) & classes) == 0) continue;
    out.push_back(h);
  }
  return out;
}

// A kana word's entries in the order that fits its place, the first keep of
// them: before a noun a pre-noun adjective (ある日: 或る), else a predicate or
// particle first (ある。: 有る); and a word usually written in kana before one
// that is not. Other words keep the engine's order.
// A word written with kanji that several lines share (本 ほん and もと) takes
// first a line whose reading is seen in running text far more often than
// the engine's first one's: kLevelsAhead frequency levels (some 2,500 of
// IPAdic's cost) or more. Nearer levels say little, as IPAdic counts a
// kanji's suffix and prefix uses under the same reading.
constexpr uint32_t kLevelsAhead = 10;

uint32_t FrequencyLevel(const QueryIndex& index, uint32_t line_at) {
  const uint32_t* table = index.line_table();
  uint32_t lo = 0, hi = index.lines();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (table[2 * mid] < line_at) lo = mid + 1;
    else hi = mid;
  }
  if (lo >= index.lines() || table[2 * lo] != line_at) return 0;
  return table[2 * lo + 1] >> kLineFrequencyShift & kLineFrequencyMask;
}

std::vector<QueryHit> ChosenByPlace(const QueryIndex& index, const std::vector<QueryHit>& entries,
                                    bool kana_surface, bool before_noun, std::size_t keep) {
  std::vector<std::pair<int, std::size_t>> order;
  order.reserve(entries.size());
  const uint32_t first_level =
      entries.empty() || kana_surface ? 0 : FrequencyLevel(index, entries.front().line);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    int s = 0;
    if (!kana_surface && i > 0 && FrequencyLevel(index, entries[i].line) >= first_level + kLevelsAhead)
      s = -1;
    if (kana_surface && entries.size() > 1) {
      const QueryHit& h = entries[i];
      const bool adj_pn = h.text.find("adj-pn") != std::string_view::npos;
      if (!KanaUsualLine(h.text)) s += 4;
      if (before_noun ? !adj_pn : adj_pn) s += 2;
      if (!before_noun && LineClasses(h.text) == 0 && !IsParticleLine(h.text)) s += 1;
    }
    order.push_back({s, i});
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QueryHit> out;
  out.reserve(std::min(keep, order.size()));
  for (std::size_t k = 0; k < order.size() && k < keep; ++k) out.push_back(entries[order[k].second]);
  return out;
}

// ChosenByPlace of a form's entries, kept for the lines after: a word's
// place is all that its order depends on.
TextCache::Placed& PlacedEntriesOf(const QueryIndex& index, const QueryEngine& engine,
                                   TextCache& cache, const std::string& form, WordClasses classes,
                                   bool kana_surface, bool before_noun, std::size_t keep) {
  std::string id = form;
  id += '\x01';
  id.append(reinterpret_cast<const char*>(&classes), sizeof classes);
  id += kana_surface ? 'k' : '-';
  id += before_noun ? 'n' : '-';
  id.append(reinterpret_cast<const char*>(&keep), sizeof keep);
  auto found = cache.placed.find(id);
  if (found != cache.placed.end()) return found->second;
  TextCache::Placed placed;
  placed.hits =
      ChosenByPlace(index, EntriesOf(engine, cache, form, classes), kana_surface, before_noun, keep);
  return cache.placed.emplace(std::move(id), std::move(placed)).first->second;
}

bool StartsNoun(const std::vector<TextChar>& chars, std::size_t at, std::size_t end) {
  return at < end && (chars[at].cls == TextCharClass::kKanji ||
                      chars[at].cls == TextCharClass::kKatakana);
}

}  // namespace

TextReader::TextReader(std::string_view image, const QueryIndex& index, const QueryEngine& engine)
    : image_(image), index_(index), engine_(engine), cache_(std::make_unique<TextCache>()) {}

TextReader::~TextReader() = default;

std::vector<TextWord> TextReader::Read(std::string_view line, const TextOptions& options) const {
  const std::lock_guard<std::mutex> hold(lock_);
  cache_->Bound();
  return ReadHeld(line, options);
}

// Read with the lock held: a word's inflected ending written in kanji is
// read again through here (KanjiEndingReadings).
std::vector<TextWord> TextReader::ReadHeld(std::string_view line, const TextOptions& options) const {
  const std::vector<TextChar> chars = NormaliseText(line);
  const Lattice lat(image_, index_, *cache_);
  std::vector<TextWord> words;
  words.reserve(chars.size() / 2 + 1);
  if (cache_->pieces.size() <= cache_->depth) cache_->pieces.emplace_back();
  Piece& piece = cache_->pieces[cache_->depth];
  struct Deeper {
    std::size_t& depth;
    explicit Deeper(std::size_t& d) : depth(d) { ++depth; }
    ~Deeper() { --depth; }
  } deeper(cache_->depth);
  for (const auto& [from, to] : Pieces(chars)) {
    BuildEdges(lat, chars, from, to, piece);
    const auto path = BestPath(piece, from, to);
    for (std::size_t p = 0; p < path.size(); ++p) {
      const auto [at, edge] = path[p];
      if (edge->kind == EdgeKind::kSpace) continue;
      const TextChar& first = chars[at];
      const TextChar& last = chars[edge->to - 1];
      TextWord w;
      w.start = first.cp_at;
      w.length = last.cp_at + last.cp_len - first.cp_at;
      w.surface = std::string(line.substr(first.byte_at, last.byte_at + last.byte_len - first.byte_at));
      std::u32string folded;  // the surface as normalised, for the readings
      bool kana_surface = true;
      for (std::size_t k = at; k < edge->to; ++k) {
        folded += static_cast<char32_t>(chars[k].cp);
        kana_surface = kana_surface && IsKanaClass(chars[k].cls);
      }
      if (edge->kind == EdgeKind::kNumber) {
        w.kind = TextWordKind::kNumber;
        w.reading = edge->reading;
        bool kanji = false;
        for (char32_t c : folded) kanji = kanji || (c >= 0x3400 && !IsKana32(c));
        if (kanji) w.ruby.push_back({0, static_cast<uint32_t>(folded.size()), w.reading});
        // The whole as a dictionary word (一本, 二十日), else its counter.
        std::string whole;
        for (std::size_t k = at; k < edge->to; ++k) whole += chars[k].key;
        w.entries = EntriesOf(engine_, *cache_, whole, 0);
        NumberMatch m;
        if (w.entries.empty() && MatchNumber(chars, at, edge->to, m) && m.counter_at < m.length) {
          std::string counter;
          for (std::size_t k = at + m.counter_at; k < edge->to; ++k) counter += chars[k].key;
          w.entries = EntriesOf(engine_, *cache_, counter, 0);
          std::stable_partition(w.entries.begin(), w.entries.end(), [](const QueryHit& h) {
            return h.text.find("ctr") != std::string_view::npos;
          });
          w.form = Utf8FromEuc(counter);
        } else {
          w.form = Utf8FromEuc(whole);
        }
      } else if (edge->kind == EdgeKind::kWord) {
        w.kind = TextWordKind::kWord;
        w.form = Utf8FromEuc(edge->form);
        TextCache::Placed& placed =
            PlacedEntriesOf(index_, engine_, *cache_, edge->form, edge->classes, kana_surface,
                            StartsNoun(chars, edge->to, to), options.other_entries + 1);
        w.entries = placed.hits;
        if (edge->deinflection) {
          w.chain = edge->deinflection->chain;
          w.chain_text = ChainText(*edge->deinflection);
          w.chain_steps = edge->deinflection->steps;
        }
        if (!w.entries.empty()) {
          if (!placed.have_parts) {
            std::string hw, rd;
            FormParts(w.entries.front().text, edge->form, hw, rd);
            placed.headword = Utf8FromEuc(hw);
            placed.reading = Utf8FromEuc(rd);
            placed.have_parts = true;
          }
          w.form = placed.headword;
          Readings(folded, w.form, placed.reading, w);
          if (w.reading.empty())
            KanjiEndingReadings(folded, w.form, placed.reading, w, [&](std::u32string_view tail) {
              return ReadHeld(Encode32(tail), options);
            });
        }
      }
      // The ruby counted in the characters read, as code points of the surface.
      for (TextRuby& r : w.ruby) {
        const TextChar& a = chars[at + r.at];
        const TextChar& b = chars[at + r.at + r.length - 1];
        r.at = a.cp_at - first.cp_at;
        r.length = b.cp_at + b.cp_len - a.cp_at;
      }
      if (w.entries.size() > options.other_entries + 1) w.entries.resize(options.other_entries + 1);
      if (w.kind == TextWordKind::kWord && w.entries.empty()) w.kind = TextWordKind::kUnknown;
      words.push_back(std::move(w));
    }
  }
  return words;
}

bool AnyWordFound(const std::vector<TextWord>& words) {
  for (const TextWord& w : words)
    if (w.found() || w.kind == TextWordKind::kNumber) return true;
  return false;
}

std::string Furigana(std::string_view line, const std::vector<TextWord>& words) {
  // Code point offsets to byte offsets of line.
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < line.size(); ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) at.push_back(i);
  at.push_back(line.size());
  auto bytes = [&](uint32_t cp) { return at[std::min<std::size_t>(cp, at.size() - 1)]; };
  std::string out;
  uint32_t done = 0;
  for (const TextWord& w : words) {
    out += line.substr(bytes(done), bytes(w.start) - bytes(done));
    const std::u32string s = CodePointsOf(w.surface);
    std::size_t i = 0;
    for (const TextRuby& r : w.ruby) {
      out += Encode32(std::u32string_view(s).substr(i, r.at - i));
      out += Encode32(std::u32string_view(s).substr(r.at, r.length));
      out += "[" + r.reading + "]";
      i = r.at + r.length;
    }
    out += Encode32(std::u32string_view(s).substr(std::min(i, s.size())));
    done = w.start + w.length;
  }
  out += line.substr(bytes(done));
  return out;
}

}  // namespace zelk
