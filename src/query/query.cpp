// The query engine's search: the forms a typed text is looked up as, the
// ranks of what they find, and why each line matched.
#include "query/query.h"

#include <algorithm>
#include <deque>

#include "input/half_width.h"
#include "input/romaji.h"
#include "lookup/deinflect.h"
#include "query/entry_parts.h"
#include "query/kanjidic.h"

namespace zelk {

namespace {

// One line found, before the lines are made unique and ranked.
struct Found {
  uint32_t line_no = 0;
  QueryTier tier = QueryTier::kPrefix;
  bool romaji = false;
  QueryField field = QueryField::kHeadword;
  uint32_t sense = 0;
  bool demoted = false;
  bool marked = false;
  bool first = false;       // the matched gloss is its sense's first
  bool loose = false;       // the matched sense has more than three glosses
  bool minor = false;       // a whole gloss of the rarer of "QUERY" and "to QUERY"
  uint32_t candidate = 0;   // the deinflection candidate's place, nearest first
  int form = 0;            // which looked-up form: into Search's forms
  uint64_t rank = 0;       // RankOf, once all is known
};

// The rank of a found line as one number, lower better, the rules in
// their order (query.h); lines of one rank go by their number, the
// dictionary's order.
uint64_t RankOf(const Found& f, uint32_t marks) {
  const uint64_t common = marks & kLineCommon;
  const uint64_t katakana = (marks & kLineKatakana) ? 1 : 0;
  const uint64_t senses = marks >> kLineSensesShift & 0xFF;
  const uint64_t glosses = marks >> kLineGlossesShift & 0xFF;
  const uint64_t compounds = marks >> kLineCompoundsShift;
  uint64_t r = static_cast<uint64_t>(f.tier);
  auto put = [&r](uint64_t value, int bits) { r = r << bits | value; };
  // Of the first rank, a common romaji match before a rare English one
  // (kuru: 来る before クールー); of the others, English first.
  if (f.tier == QueryTier::kExact) {
    put(!common, 1);
    put(f.romaji, 1);
  } else {
    put(f.romaji, 1);
    put(!common, 1);
  }
  put(f.minor, 1);
  put(std::min<uint64_t>(f.candidate, 255), 8);
  put(f.sense, 5);
  put(f.demoted, 1);
  put(f.marked, 1);
  put(!f.first, 1);
  put(katakana, 1);
  put(255 - senses, 8);
  put(f.loose, 1);
  put(255 - compounds, 8);
  put(glosses, 8);
  return r;
}

bool IsAscii(std::string_view w) {
  for (unsigned char c : w)
    if (c >= 0x80) return false;
  return true;
}

// The gloss words of text, as the index cuts them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsGlossWordByte(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && IsGlossWordByte(static_cast<unsigned char>(text[j]))) ++j;
    words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// Where the words stand, one after another, in a gloss of line: the first
// gloss that has them (the last only as a beginning with prefix).
struct Placed {
  bool found = false;
  uint32_t at = 0, len = 0;
  GlossPart gloss;
  bool first = false;       // the gloss is its sense's first
  uint32_t sense_size = 1;  // glosses of its sense
};

Placed PlaceWords(std::string_view line, const std::vector<std::string_view>& words, bool prefix) {
  Placed p;
  if (words.empty()) return p;
  EntryParts parts;
  std::vector<uint32_t> senses;
  ReadEntry(line, parts, [&](const GlossPart& g) {
    const bool first = senses.empty() || senses.back() != g.sense;
    senses.push_back(g.sense);
    if (p.found) return;
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (uint32_t i = g.body.at; i < g.body.end;) {
      if (!IsGlossWordByte(static_cast<unsigned char>(line[i]))) {
        ++i;
        continue;
      }
      uint32_t j = i;
      while (j < g.body.end && IsGlossWordByte(static_cast<unsigned char>(line[j]))) ++j;
      spans.push_back({i, j});
      i = j;
    }
    for (std::size_t s = 0; s + words.size() <= spans.size(); ++s) {
      bool all = true;
      for (std::size_t k = 0; all && k < words.size(); ++k) {
        const std::string_view w = line.substr(spans[s + k].first, spans[s + k].second - spans[s + k].first);
        const bool last = k + 1 == words.size();
        all = prefix && last ? FoldedStartsWith(w, words[k]) : FoldedCompare(w, words[k]) == 0;
      }
      if (all) {
        p = {true, spans[s].first, spans[s + words.size() - 1].second - spans[s].first, g, first, 1};
        return;
      }
    }
  });
  if (p.found)
    p.sense_size = static_cast<uint32_t>(std::count(senses.begin(), senses.end(), p.gloss.sense));
  return p;
}

// Where the words stand one after another in the glosses of line, for the
// highlight: a quick scan that skips the groups that open a gloss but reads
// no tags (PlaceWords does, for the ranks).
std::pair<uint32_t, uint32_t> Highlight(std::string_view line,
                                        const std::vector<std::string_view>& words, bool prefix) {
  std::size_t i = line.find('/');
  if (words.empty() || i == std::string_view::npos) return {0, 0};
  std::size_t matched = 0, first = 0;
  bool gloss_start = true;
  while (i < line.size()) {
    const char ch = line[i];
    if (ch == '/') {
      matched = 0;
      gloss_start = true;
      ++i;
      continue;
    }
    if (gloss_start && (ch == '(' || ch == '{')) {
      const std::size_t close = line.find(ch == '(' ? ')' : '}', i);
      const std::size_t slash = line.find('/', i);
      if (close != std::string_view::npos && close < slash) {
        i = close + 1;
        continue;
      }
    }
    if (!IsGlossWordByte(static_cast<unsigned char>(ch))) {
      if (ch != ' ') gloss_start = false;
      ++i;
      continue;
    }
    gloss_start = false;
    std::size_t j = i;
    while (j < line.size() && IsGlossWordByte(static_cast<unsigned char>(line[j]))) ++j;
    const std::string_view w = line.substr(i, j - i);
    const bool last = matched + 1 == words.size();
    const bool fits = prefix && last ? FoldedStartsWith(w, words[matched])
                                     : FoldedCompare(w, words[matched]) == 0;
    if (fits) {
      if (matched == 0) first = i;
      if (++matched == words.size())
        return {static_cast<uint32_t>(first), static_cast<uint32_t>(j - first)};
    } else if (matched > 0) {
      matched = 0;
      continue;  // this word may begin the words again
    }
    i = j;
  }
  return {0, 0};
}

class Searcher {
 public:
  Searcher(std::string_view image, const QueryIndex& index) : image_(image), index_(index) {}

  std::vector<Found> found;
  struct Form {
    std::string text;  // EUC-JP
    bool romaji = false;
    int deinflection = -1;  // into Searcher::deinflections
    std::vector<std::string_view> words;  // of an English form
  };
  std::deque<Form> forms;  // a deque: words point into the texts, which must not move
  std::vector<Deinflection> deinflections;

  std::string_view LineText(uint32_t line_no) const {
    if (line_no >= index_.lines()) return {};
    const uint32_t s = index_.line_table()[2 * line_no];
    if (s >= image_.size()) return {};
    std::size_t e = image_.find('\n', s);
    if (e == std::string_view::npos) e = image_.size();
    std::string_view t = image_.substr(s, e - s);
    while (!t.empty() && (t.back() == '\r' || t.back() == '\0')) t.remove_suffix(1);
    return t;
  }
  uint32_t Marks(uint32_t line_no) const {
    return line_no < index_.lines() ? index_.line_table()[2 * line_no + 1] : 0;
  }

  // Every posting of the keys of kind equal to (or beginning with) key.
  template <class Take>
  void Postings(KeyKind kind, std::string_view key, bool prefix, Take&& take) const {
    if (key.empty()) return;
    uint32_t first = 0, last = 0;
    FindKeys(index_, image_, kind, key, prefix, first, last);
    for (uint32_t k = first; k < last; ++k) {
      const uint32_t *b, *e;
      KeyPostings(index_, k, b, e);
      for (; b < e; ++b) {
        if ((*b & kPostingLineMask) < index_.lines()) take(*b);
      }
    }
  }

  // Whether the line was taken (then it is found.back()).
  bool Add(uint32_t posting, QueryTier tier, int form, bool minor = false) {
    Found f;
    f.line_no = posting & kPostingLineMask;
    // A line that starts outside the image's text holds nothing (a hostile index).
    const uint32_t start = index_.line_table()[2 * f.line_no];
    if (start == 0 || start >= image_.size() || image_[start] == '\n') return false;
    f.tier = tier;
    f.romaji = forms[form].romaji;
    f.field = static_cast<QueryField>(posting >> kPostingFieldShift & 3);
    if (f.field > QueryField::kGloss) f.field = QueryField::kGloss;
    f.sense = posting >> kPostingSenseShift & kPostingSenseMask;
    f.demoted = posting & kPostingDemoted;
    f.marked = posting & kPostingMarked;
    f.first = posting & kPostingFirst;
    f.loose = posting & kPostingLoose;
    f.minor = minor;
    f.form = form;
    found.push_back(f);
    return true;
  }

  void English(int form, bool with_prefix) {
    const std::string& e = forms[form].text;
    const std::vector<std::string_view>& words = forms[form].words;
    if (words.empty()) return;
    // "QUERY" and "to QUERY": the one more glosses are first (fish: the
    // noun, go: the verb).
    // The common lines count; all lines only when neither kind has one.
    const std::string verb = "to " + e;
    std::size_t as_is = 0, as_verb = 0, common_as_is = 0, common_as_verb = 0;
    auto common = [&](uint32_t p) { return (Marks(p & kPostingLineMask) & kLineCommon) != 0; };
    Postings(KeyKind::kGloss, e, false, [&](uint32_t p) { ++as_is, common_as_is += common(p); });
    Postings(KeyKind::kGloss, verb, false, [&](uint32_t p) { ++as_verb, common_as_verb += common(p); });
    if (common_as_is + common_as_verb > 0) as_is = common_as_is, as_verb = common_as_verb;
    Postings(KeyKind::kGloss, e, false,
             [&](uint32_t p) { Add(p, QueryTier::kExact, form, as_is < as_verb); });
    Postings(KeyKind::kGloss, verb, false,
             [&](uint32_t p) { Add(p, QueryTier::kExact, form, as_verb <= as_is); });
    Postings(KeyKind::kJapanese, e, false, [&](uint32_t p) { Add(p, QueryTier::kExact, form); });
    if (words.size() == 1) {
      Postings(KeyKind::kGlossWord, words[0], false,
               [&](uint32_t p) { Add(p, QueryTier::kWord, form); });
    } else {
      // A phrase: the lines of its rarest word that hold all its words in order.
      std::size_t rarest = 0, fewest = SIZE_MAX;
      for (std::size_t k = 0; k < words.size(); ++k) {
        std::size_t n = 0;
        Postings(KeyKind::kGlossWord, words[k], false, [&](uint32_t) { ++n; });
        if (n < fewest) fewest = n, rarest = k;
      }
      Postings(KeyKind::kGlossWord, words[rarest], false, [&](uint32_t p) {
        const uint32_t line_no = p & kPostingLineMask;
        const Placed at = PlaceWords(LineText(line_no), words, false);
        if (!at.found) return;
        uint32_t posting = line_no |
                           std::min(at.gloss.sense, kPostingSenseMask) << kPostingSenseShift |
                           static_cast<uint32_t>(QueryField::kGloss) << kPostingFieldShift;
        if (at.sense_size >= kLooseSense) posting |= kPostingLoose;
        if (at.first) posting |= kPostingFirst;
        if (at.gloss.demoted || (p & kPostingDemoted)) posting |= kPostingDemoted;
        if (at.gloss.marked) posting |= kPostingMarked;
        Add(posting, QueryTier::kWord, form);
      });
    }
    if (with_prefix) {
      auto pre = [&](uint32_t p) { Add(p, QueryTier::kPrefix, form); };
      if (words.size() == 1) Postings(KeyKind::kGlossWord, words[0], true, pre);
      Postings(KeyKind::kGloss, e, true, pre);
    }
  }

  // Whether a headword of the line is text byte for byte (katakana as katakana).
  bool HeadwordIs(uint32_t line_no, std::string_view text) const {
    const std::string_view line = LineText(line_no);
    EntryParts parts;
    ReadEntry(line, parts, [](const GlossPart&) {});
    for (int k = 0; k < parts.headword_count; ++k)
      if (line.substr(parts.headwords[k].at, parts.headwords[k].end - parts.headwords[k].at) == text)
        return true;
    return false;
  }

  void Japanese(int form, bool with_prefix) {
    const std::string& k = forms[form].text;
    // A headword as typed before one equal only as kana of the other kind
    // or through its reading: コーヒー gives the line of コーヒー first. Not
    // of hiragana typed, which is as often the reading of a word written in
    // kanji (かね: 金 before the line of かね).
    bool hiragana = !k.empty() && k.size() % 2 == 0;
    for (std::size_t i = 0; i < k.size(); i += 2) hiragana = hiragana && static_cast<unsigned char>(k[i]) == 0xA4;
    Postings(KeyKind::kJapanese, k, false, [&](uint32_t p) {
      const bool as_typed = (p >> kPostingFieldShift & 3) == static_cast<uint32_t>(QueryField::kHeadword) &&
                            HeadwordIs(p & kPostingLineMask, k);
      Add(p, QueryTier::kExact, form, !as_typed && !hiragana);
    });
    if (with_prefix)
      Postings(KeyKind::kJapanese, k, true, [&](uint32_t p) { Add(p, QueryTier::kPrefix, form); });
  }

  void Deinflected(int form) {
    const std::size_t from = deinflections.size();
    std::vector<Deinflection> ds = Deinflect(forms[form].text);
    for (Deinflection& d : ds) deinflections.push_back(std::move(d));
    for (std::size_t i = from; i < deinflections.size(); ++i) {
      const Deinflection& d = deinflections[i];
      Form f{d.form, forms[form].romaji, static_cast<int>(i), {}};
      forms.push_back(f);
      const int at = static_cast<int>(forms.size() - 1);
      Postings(KeyKind::kJapanese, d.form, false, [&](uint32_t p) {
        if ((LineClasses(LineText(p & kPostingLineMask)) & d.classes) == 0) return;
        if (Add(p, QueryTier::kDeinflected, at)) found.back().candidate = static_cast<uint32_t>(i - from) + 1;
      });
    }
  }

 private:
  std::string_view image_;
  const QueryIndex& index_;
};

// Whether a word may be an inflected form: inflections end in hiragana.
bool EndsInHiragana(std::string_view w) {
  return w.size() >= 2 && static_cast<unsigned char>(w[w.size() - 2]) == 0xA4 &&
         static_cast<unsigned char>(w.back()) >= 0xA1;
}

// The text as the index compares it: spaces trimmed and single.
std::string Tidy(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

QueryEngine::QueryEngine(std::string_view image, const QueryIndex& index)
    : image_(image), index_(index) {
  if (IsKanjidic(image)) kanjidic_ = std::make_shared<const Kanjidic>(image);
}

QueryResult QueryEngine::Search(const QueryRequest& request) const {
  QueryResult result;
  Searcher s(image_, index_);
  const std::string text = Tidy(request.text);
  if (text.empty()) return result;
  const bool ascii = IsAscii(text);
  int english = -1;
  std::vector<int> japanese;
  if (ascii && request.romaji != 0) {
    result.kana = RomajiToKana(text, request.romaji);
    s.forms.push_back({result.kana, true, -1, {}});
    japanese.push_back(0);
  } else if (ascii) {
    s.forms.push_back({text, false, -1, {}});
    english = 0;
    bool complete = false;
    std::string kana = RomajiToKana(text, 1, &complete);
    if (complete && !kana.empty() && text.find(' ') == std::string::npos) {
      result.kana = kana;
      s.forms.push_back({kana, true, -1, {}});
      japanese.push_back(1);
    }
  } else {
    s.forms.push_back({FoldHalfWidthKana(text), false, -1, {}});
    japanese.push_back(0);
  }
  for (Searcher::Form& f : s.forms) f.words = Words(f.text);
  if (kanjidic_) {  // KANJIDIC ranks by meaning, then reading, by frequency
    std::vector<KanjiQueryForm> forms;
    for (const Searcher::Form& f : s.forms) forms.push_back({f.text, f.romaji});
    SearchKanjidic(*kanjidic_, forms, request, result);
    return result;
  }

  // The forms are a deque, so the words of one, which view its text, stay
  // valid while deinflected forms are added behind it.
  const std::size_t base_forms = s.forms.size();
  auto run = [&](bool with_prefix) {
    s.found.clear();
    s.forms.resize(base_forms);
    s.deinflections.clear();
    if (english >= 0) s.English(english, with_prefix);
    for (int j : japanese) {
      s.Japanese(j, with_prefix);
      if (EndsInHiragana(s.forms[j].text)) s.Deinflected(j);
    }
  };
  run(request.all);
  bool better = false;
  for (const Found& f : s.found) better = better || f.tier != QueryTier::kPrefix;
  if (!better && !request.all) {
    run(true);
    result.prefix_only = !s.found.empty();
  }

  // Each line once, at its best rank, then in rank order.
  for (Found& f : s.found) f.rank = RankOf(f, s.Marks(f.line_no));
  std::sort(s.found.begin(), s.found.end(), [](const Found& a, const Found& b) {
    return a.line_no != b.line_no ? a.line_no < b.line_no : a.rank < b.rank;
  });
  s.found.erase(std::unique(s.found.begin(), s.found.end(),
                            [](const Found& a, const Found& b) { return a.line_no == b.line_no; }),
                s.found.end());
  std::sort(s.found.begin(), s.found.end(), [](const Found& a, const Found& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.line_no < b.line_no;
  });
  result.total = s.found.size();

  const std::size_t n = std::min(request.limit, s.found.size());
  result.hits.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Found& f = s.found[i];
    const Searcher::Form& form = s.forms[f.form];
    QueryHit h;
    h.line = f.line_no < index_.lines() ? index_.line_table()[2 * f.line_no] : 0;
    h.text = s.LineText(f.line_no);
    h.tier = f.tier;
    h.field = f.field;
    h.form = form.text;
    h.romaji = form.romaji;
    h.common = s.Marks(f.line_no) & kLineCommon;
    if (form.deinflection >= 0) {
      const Deinflection& d = s.deinflections[static_cast<std::size_t>(form.deinflection)];
      h.chain = d.chain;
      h.chain_text = ChainText(d);
      h.chain_steps = d.steps;
    }
    if (f.field == QueryField::kGloss) {
      const auto [at, len] = Highlight(h.text, form.words, f.tier == QueryTier::kPrefix);
      h.match_at = at;
      h.match_len = len;
    } else {
      EntryParts parts;
      ReadEntry(h.text, parts, [](const GlossPart&) {});
      const Span* spans = f.field == QueryField::kHeadword ? parts.headwords : parts.readings;
      const int count = f.field == QueryField::kHeadword ? parts.headword_count : parts.reading_count;
      for (int k = 0; k < count; ++k) {
        const std::string_view t = h.text.substr(spans[k].at, spans[k].end - spans[k].at);
        if (FoldedStartsWith(t, form.text)) {
          h.match_at = spans[k].at;
          h.match_len = static_cast<uint32_t>(form.text.size());
          break;
        }
      }
    }
    result.hits.push_back(std::move(h));
  }
  return result;
}

}  // namespace zelk
