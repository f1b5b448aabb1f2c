// The query engine's search: the forms a typed text is looked up as, the
// ranks of what they find, and why each line matched.
#include "query/query.h"

#include <algorithm>
#include <deque>

#include "input/half_width.h"
#include "input/romaji.h"
#include "input/romaji_variants.h"
#include "lookup/deinflect.h"
#include "query/english_forms.h"
#include "query/entry_parts.h"
#include "query/kanjidic.h"
#include "query/latin_letters.h"

namespace zelk {

namespace {

// How a line matched, best first (RankWeights::how).
enum class How : uint8_t { kEqual = 0, kHead = 1, kWord = 2, kDeinflected = 3, kPrefix = 4 };

// One line found, before the lines are made unique and ranked.
struct Found {
  How how = How::kPrefix;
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
  bool variant = false;     // found through another spelling of the romaji typed
  bool derived = false;     // a noun with suru whose gloss is derived from the verb typed
  uint32_t candidate = 0;   // the deinflection candidate's place, nearest first
  uint32_t untranslated = 0;  // of a gloss: steps from an English-Japanese dictionary's first translation
  int form = 0;            // which looked-up form: into Search's forms
  uint64_t rank = 0;       // RankOf, once all is known
  uint32_t fold = 0;       // the index's fold key of its line (0: it never folds)
};

// The level a word IPAdic does not know counts as.
constexpr uint64_t kUnknownLevel = 8;
// The steps below the top a headword without a known kanji counts as.
constexpr uint64_t kUnknownKanji = 4;

// The rank of a found line as one number, lower better: the weighted score
// (RankWeights, query.h), then the dictionary's own hints of how common a
// word is (senses, compounds, frequency, gloss list) to break ties, then
// the dictionary's order.
uint64_t RankOf(const Found& f, uint32_t marks, const RankWeights& w) {
  const bool common = marks & kLineCommon;
  const uint64_t katakana = (marks & kLineKatakana) ? 1 : 0;
  const uint64_t senses = marks >> kLineSensesShift & kLineSensesMask;
  const uint64_t glosses = marks >> kLineGlossesShift & kLineGlossesMask;
  const uint64_t kanji = marks >> kLineKanjiShift & kLineKanjiMask;
  const uint64_t input = marks >> kLineInputShift & kLineInputMask;
  const uint64_t compounds = marks >> kLineCompoundsShift;
  uint64_t level = marks >> kLineFrequencyShift & kLineFrequencyMask;
  if (level == 0) level = kUnknownLevel;
  uint64_t score = w.how[std::min<int>(static_cast<int>(f.how), 4)];
  if (!common) score += w.uncommon;
  if (f.romaji) score += f.how == How::kEqual ? w.romaji_exact : w.romaji_other;
  if (f.minor) score += w.minor;
  if (f.derived) score += w.derived;
  if (f.variant) score += w.variant;
  score += uint64_t{w.candidate} * std::min<uint32_t>(f.candidate, 8);
  score += uint64_t{w.sense} * std::min<uint32_t>(f.sense > 0 ? f.sense - 1 : 0, 3);
  if (f.demoted) score += w.demoted;
  if (f.marked) score += w.marked;
  if (!f.first) score += w.later_gloss;
  if (f.loose) score += w.loose_sense;
  if (f.field == QueryField::kGloss) score += uint64_t{w.untranslated} * f.untranslated;
  score += (f.field == QueryField::kGloss ? w.loanword : w.katakana) * katakana;
  score += w.rarity * (kLineFrequencyMask - level);
  // A word of no kanji KANJIDIC knows, or one whose place the input method
  // cannot tell, counts as in the middle.
  // Both tell homophones apart: a line found by its gloss competes with
  // words of other readings, whose places do not compare.
  if (f.field != QueryField::kGloss)
    score += w.rare_kanji * (kanji == 0 ? kUnknownKanji : kLineKanjiMask - kanji);
  // A place the input method tells weighs for a line found by its reading
  // only: the lines of one headword have other readings, whose places do
  // not compare (昨日 is second of きのう but first of さくじつ). A word
  // whose place cannot be told (a kana headword) counts as in the middle.
  if (f.field != QueryField::kHeadword || input == 0)
    score += (f.field == QueryField::kGloss ? w.input_order_gloss : w.input_order) *
             (input == 0 ? 1 : kLineInputMask - input);
  score += w.fewer_senses * (8 - std::min<uint64_t>(senses, 8));
  score += w.fewer_compounds * ((255 - compounds) / 16);
  uint64_t r = std::min<uint64_t>(score, (1u << 18) - 1);
  auto put = [&r](uint64_t value, int bits) { r = r << bits | value; };
  put(kLineSensesMask - senses, 6);
  // Of lines found by a gloss, the input method's place only breaks ties:
  // across readings it compares too roughly to weigh in the score.
  put(f.field == QueryField::kGloss && input != 0 ? kLineInputMask - input : 0, 2);
  put(f.loose, 1);
  put(255 - compounds, 8);
  put(kLineFrequencyMask - level, 5);
  put(glosses, 4);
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
    bool loose = false;     // an English base or derived form, not the text as typed
    bool variant = false;   // the kana of another spelling of the letters (RomajiVariants)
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
  uint32_t FoldKey(uint32_t line_no) const {
    return FoldKeyOfLine(index_, line_no);
  }

  // Every posting of the keys of kind equal to (or beginning with) key.
  template <class Take>
  void Postings(KeyKind kind, std::string_view key, bool prefix, Take&& take) const {
    uint32_t first = 0, last = 0;
    if (!key.empty()) FindKeys(index_, image_, kind, key, prefix, first, last);
    Postings(first, last, take);
  }
  // The same, of keys whose postings may each be added: room is made for
  // all of them at once, so that the hits are not moved again and again
  // into new memory as they come (each page of it a fault).
  template <class Take>
  void PostingsToAdd(KeyKind kind, std::string_view key, bool prefix, Take&& take) {
    if (key.empty()) return;
    uint32_t first = 0, last = 0;
    FindKeys(index_, image_, kind, key, prefix, first, last);
    if (first < last) {
      const uint32_t* keys = index_.key_table();
      const uint32_t a = std::min(keys[2 * std::size_t{first} + 1] >> 8, index_.postings());
      const uint32_t b = std::min(keys[2 * std::size_t{last} + 1] >> 8, index_.postings());
      const std::size_t wanted = found.size() + (b > a ? b - a : 0);
      if (wanted > found.capacity()) found.reserve(std::max(wanted, 2 * found.capacity()));
    }
    Postings(first, last, take);
  }
  template <class Take>
  void Postings(uint32_t first, uint32_t last, Take&& take) const {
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
    // A line that starts outside the image's text holds nothing (a hostile
    // index). Of an index as built, every line starts a line of text: its
    // page is not touched here for that.
    const uint32_t start = index_.line_table()[2 * f.line_no];
    if (start == 0 || start >= image_.size() || (!index_.as_built && image_[start] == '\n')) return false;
    f.tier = tier;
    f.how = tier == QueryTier::kExact ? How::kEqual
            : tier == QueryTier::kWord ? How::kWord
            : tier == QueryTier::kDeinflected ? How::kDeinflected : How::kPrefix;
    f.romaji = forms[form].romaji;
    f.variant = forms[form].variant;
    const uint32_t field = posting >> kPostingFieldShift & 3;
    f.field = field >= kPostingFieldHead ? QueryField::kGloss : static_cast<QueryField>(field);
    // A gloss with its qualifiers set aside is a word inside it that ranks
    // above the others.
    if (field == kPostingFieldHead && tier == QueryTier::kExact) {
      f.tier = QueryTier::kWord;
      f.how = How::kHead;
    }
    if (forms[form].loose && f.how == How::kEqual) f.how = How::kHead;
    f.sense = posting >> kPostingSenseShift & kPostingSenseMask;
    f.demoted = posting & kPostingDemoted;
    f.marked = posting & kPostingMarked;
    f.first = posting & kPostingFirst;
    f.loose = posting & kPostingLoose;
    f.untranslated = posting >> kPostingUntranslatedShift & kPostingUntranslatedMask;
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
    PostingsToAdd(KeyKind::kGloss, e, false,
             [&](uint32_t p) { Add(p, QueryTier::kExact, form, as_is < as_verb); });
    PostingsToAdd(KeyKind::kGloss, verb, false,
             [&](uint32_t p) { Add(p, QueryTier::kExact, form, as_verb <= as_is); });
    PostingsToAdd(KeyKind::kJapanese, e, false, [&](uint32_t p) { Add(p, QueryTier::kExact, form); });
    if (words.size() == 1) {
      PostingsToAdd(KeyKind::kGlossWord, words[0], false,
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
      if (words.size() == 1) PostingsToAdd(KeyKind::kGlossWord, words[0], true, pre);
      PostingsToAdd(KeyKind::kGloss, e, true, pre);
    }
  }

  int NewForm(std::string text, bool romaji, bool loose) {
    Form f;
    f.text = std::move(text);
    f.romaji = romaji;
    f.loose = loose;
    forms.push_back(std::move(f));
    forms.back().words = Words(forms.back().text);
    return static_cast<int>(forms.size() - 1);
  }

  // Through WordNet: the glosses of the base forms of an inflected word
  // (explained, went), and the nouns used with suru whose gloss is a noun
  // derived from the verb typed (explain, to explain: 説明 "explanation").
  void EnglishRelated(int form) {
    std::string_view word = forms[form].text;
    const bool verb = word.rfind("to ", 0) == 0;
    if (verb) word.remove_prefix(3);
    if (word.empty() || word.find(' ') != std::string_view::npos) return;
    const EnglishForms related = PackagedWordNet().FormsOf(word);
    for (const std::string& base : related.bases) {
      const int at = NewForm(base, false, true);
      PostingsToAdd(KeyKind::kGloss, base, false, [&](uint32_t p) { Add(p, QueryTier::kExact, at); });
      const int verb = NewForm("to " + base, false, true);
      PostingsToAdd(KeyKind::kGloss, forms[verb].text, false, [&](uint32_t p) { Add(p, QueryTier::kExact, verb); });
    }
    // A word that is a noun itself is taken as one unless "to" says it is a
    // verb (fish: 魚, not 釣り "fishing").
    if (related.noun && !verb) return;
    for (const std::string& noun : related.nouns) DerivedNoun(noun, false);
    for (const std::string& noun : related.base_nouns) DerivedNoun(noun, true);
  }

  void DerivedNoun(const std::string& noun, bool loose) {
    {
      const int at = NewForm(noun, false, loose);
      Postings(KeyKind::kGloss, noun, false, [&](uint32_t p) {
        if ((Marks(p & kPostingLineMask) & kLineVerbalNoun) == 0) return;
        if (Add(p, QueryTier::kExact, at)) found.back().derived = true;
      });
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
    PostingsToAdd(KeyKind::kJapanese, k, false, [&](uint32_t p) {
      const bool as_typed = (p >> kPostingFieldShift & 3) == static_cast<uint32_t>(QueryField::kHeadword) &&
                            HeadwordIs(p & kPostingLineMask, k);
      Add(p, QueryTier::kExact, form, !as_typed && !hiragana);
    });
    if (with_prefix)
      PostingsToAdd(KeyKind::kJapanese, k, true, [&](uint32_t p) { Add(p, QueryTier::kPrefix, form); });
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

thread_local uint64_t fold_comparisons = 0;

// Whether other is a line of the same headword and glosses as line with
// another reading (行く [いく] and 行く [ゆく]).
bool SameWordOtherReading(std::string_view line, std::string_view other) {
  ++fold_comparisons;
  const LineFields a = FieldsOf(line), b = FieldsOf(other);
  return !a.readings.empty() && !b.readings.empty() && a.headword == b.headword &&
         a.glosses == b.glosses && a.readings != b.readings;
}

// The line with the readings of the others after its own, each once.
std::string WithAllReadings(std::string_view line, const std::vector<std::string_view>& others) {
  const LineFields f = FieldsOf(line);
  std::string readings(f.readings);
  std::vector<std::string_view> seen;
  for (std::string_view o : others) {
    std::string_view r = FieldsOf(o).readings;
    while (!r.empty()) {
      const std::size_t semi = r.find(';');
      const std::string_view one = r.substr(0, semi);
      if (std::find(seen.begin(), seen.end(), one) == seen.end() &&
          ("[" + readings + "]").find(std::string(one)) == std::string::npos) {
        readings += ';';
        readings += one;
      }
      seen.push_back(one);
      r = semi == std::string_view::npos ? std::string_view() : r.substr(semi + 1);
    }
  }
  return std::string(line.substr(0, f.readings_at)) + readings +
         std::string(line.substr(f.readings_at + f.readings.size()));
}

// Whether a word may be an inflected form: inflections end in hiragana, or
// in the long-vowel mark of spoken endings (すげー, たけー).
bool EndsInHiragana(std::string_view w) {
  if (w.size() < 2) return false;
  const unsigned char lead = static_cast<unsigned char>(w[w.size() - 2]);
  const unsigned char last = static_cast<unsigned char>(w.back());
  return (lead == 0xA4 && last >= 0xA1) || (lead == 0xA1 && last == 0xBC);
}

bool RanksBefore(const Found& a, const Found& b) {
  return a.rank != b.rank ? a.rank < b.rank : a.line_no < b.line_no;
}

// The entries the found lines make once every line that may fold has folded,
// however many are shown: the same as folding with no limit. Each line is
// held against the better lines of its own fold key only, best first: the
// lines that fold share a key (FoldKeyOf), and lines of one key that do
// not fold are told apart by their text, so that only the lines that
// share a key with another are read.
// The lines of one fold key a line is held against, at most: the lines of
// one word in a real dictionary are a handful (nine at most in EDICT), and
// a dictionary of many equal lines, which never fold, must not make the
// fold quadratic in the lines found.
constexpr std::size_t kFoldComparisons = 32;

std::size_t EntriesAfterFolding(const Searcher& s) {
  std::vector<std::pair<uint32_t, uint32_t>> by_head;
  for (std::size_t i = 0; i < s.found.size(); ++i)
    if (s.found[i].fold != 0) by_head.push_back({s.found[i].fold, static_cast<uint32_t>(i)});
  std::sort(by_head.begin(), by_head.end());
  std::size_t gone = 0;
  std::vector<uint32_t> lines, kept;
  for (std::size_t a = 0; a < by_head.size();) {
    std::size_t b = a + 1;
    while (b < by_head.size() && by_head[b].first == by_head[a].first) ++b;
    if (b - a >= 2) {
      lines.clear();
      for (std::size_t k = a; k < b; ++k) lines.push_back(by_head[k].second);
      std::sort(lines.begin(), lines.end(),
                [&](uint32_t x, uint32_t y) { return RanksBefore(s.found[x], s.found[y]); });
      kept.clear();
      for (uint32_t i : lines) {
        const std::string_view line = s.LineText(s.found[i].line_no);
        bool folds = false;
        for (std::size_t k = 0; k < kept.size() && k < kFoldComparisons && !folds; ++k)
          folds = SameWordOtherReading(s.LineText(s.found[kept[k]].line_no), line);
        if (folds) ++gone;
        else kept.push_back(i);
      }
    }
    a = b;
  }
  return s.found.size() - gone;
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

uint64_t FoldComparisonsMade() { return fold_comparisons; }

QueryEngine::QueryEngine(std::string_view image, const QueryIndex& index)
    : image_(image), index_(index) {
  if (IsKanjidic(image)) kanjidic_ = std::make_shared<const Kanjidic>(image);
}

QueryResult QueryEngine::Search(const QueryRequest& request) const {
  QueryResult as_typed = SearchAsGiven(request);
  if (!as_typed.hits.empty()) return as_typed;
  // Full-width letters from an input method: as typed for the headwords
  // EDICT writes so (ＣＤ), else as the ASCII they stand for (ｎｅｋｏ).
  std::string ascii = AsciiOfFullWidth(request.text);
  if (ascii.empty()) return as_typed;
  QueryRequest folded = request;
  folded.text = std::move(ascii);
  return SearchAsGiven(folded);
}

QueryResult QueryEngine::SearchAsGiven(const QueryRequest& request) const {
  QueryResult result;
  Searcher s(image_, index_);
  std::string text = Tidy(request.text);
  if (text.empty()) return result;
  // A word with the accents of a borrowed word (café, or crêpe, which is
  // no romaji) is English as the glosses write it; one whose only marks are
  // romaji's long vowels (tōkyō) is romaji only.
  bool foreign_marks = false;
  if (std::string plain = LatinWithoutAccents(text, &foreign_marks); !plain.empty()) {
    bool romaji = false;
    if (!foreign_marks) RomajiToKana(RomajiWithoutMarks(text), 1, &romaji);
    if (!romaji) text = std::move(plain);
  }
  bool only_ascii = false;
  std::string unmarked = RomajiWithoutMarks(text, &only_ascii);
  const bool marked = only_ascii && unmarked != text;
  if (marked) text = std::move(unmarked);
  const bool ascii = IsAscii(text);
  const int romaji_mode = marked && request.romaji == 0 ? 1 : request.romaji;
  int english = -1;
  std::vector<int> japanese;
  if (ascii && romaji_mode != 0) {
    result.kana = RomajiToKana(text, romaji_mode);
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
  // The other spellings the letters may stand for, behind the forms as typed.
  std::vector<int> variants;
  if (ascii && text.find(' ') == std::string::npos) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const std::string& v : RomajiVariants(lower)) {
      bool complete = false;
      std::string kana = RomajiToKana(v, romaji_mode != 0 ? romaji_mode : 1, &complete);
      if (!complete || kana.empty() || kana == result.kana) continue;
      bool seen = false;
      for (int k : variants) seen = seen || s.forms[k].text == kana;
      if (seen) continue;
      s.forms.push_back({std::move(kana), true, -1, {}});
      s.forms.back().variant = true;
      variants.push_back(static_cast<int>(s.forms.size() - 1));
    }
  }

  // The forms are a deque, so the words of one, which view its text, stay
  // valid while deinflected forms are added behind it.
  const std::size_t base_forms = s.forms.size();
  auto run = [&](bool with_prefix) {
    s.found.clear();
    s.forms.resize(base_forms);
    s.deinflections.clear();
    if (english >= 0) {
      s.English(english, with_prefix);
      s.EnglishRelated(english);
    }
    for (int j : japanese) {
      s.Japanese(j, with_prefix);
      if (EndsInHiragana(s.forms[j].text)) s.Deinflected(j);
    }
    for (int j : variants) s.Japanese(j, false);
  };
  run(request.all);
  bool better = false;
  for (const Found& f : s.found) better = better || f.tier != QueryTier::kPrefix;
  if (!better && !request.all) {
    run(true);
    result.prefix_only = !s.found.empty();
  }

  // Each line once, at its best rank, then in rank order.
  // Sorting line numbers and places (one word each) in place of the hits
  // themselves; of hits of one line and rank, the first found stays.
  for (Found& f : s.found) f.rank = RankOf(f, s.Marks(f.line_no), weights_);
  {
    std::vector<uint64_t> by_line(s.found.size());
    for (std::size_t i = 0; i < s.found.size(); ++i) by_line[i] = uint64_t{s.found[i].line_no} << 32 | i;
    std::sort(by_line.begin(), by_line.end());
    std::vector<Found> each;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < by_line.size(); ++i) lines += i == 0 || by_line[i] >> 32 != by_line[i - 1] >> 32;
    each.reserve(lines);
    for (std::size_t i = 0; i < by_line.size();) {
      const Found* best = &s.found[by_line[i] & UINT32_MAX];
      std::size_t j = i + 1;
      for (; j < by_line.size() && by_line[j] >> 32 == by_line[i] >> 32; ++j) {
        const Found& f = s.found[by_line[j] & UINT32_MAX];
        if (f.rank < best->rank) best = &f;
      }
      each.push_back(*best);
      i = j;
    }
    s.found = std::move(each);
  }
  for (Found& f : s.found) f.fold = s.FoldKey(f.line_no);
  // With every line shown, the fold below leaves the entries themselves.
  const bool all_shown = request.limit >= s.found.size();
  if (!all_shown) result.total = EntriesAfterFolding(s);
  // Ranks and line numbers order the lines wholly, so sorting only as far
  // as the limit gives the same first lines as a whole sort.
  auto sort_to = [&](std::size_t n) {
    std::partial_sort(s.found.begin(), s.found.begin() + static_cast<std::ptrdiff_t>(n), s.found.end(),
                      [](const Found& a, const Found& b) {
                        return a.rank != b.rank ? a.rank < b.rank : a.line_no < b.line_no;
                      });
  };
  std::size_t n = std::min(request.limit, s.found.size());
  sort_to(n);
  // One word, one entry: a line of the same headword and glosses as one
  // shown, another reading only, is folded into the better of the two.
  std::vector<std::vector<uint32_t>> folded(n);
  for (int pass = 0; pass < 4 && n > 0; ++pass) {
    std::vector<bool> gone(s.found.size(), false);
    bool any = false;
    // The first n lines by fold key, so that each line is held against
    // those of its own key only (and read only when one is there); of one
    // key, the better first.
    std::vector<std::pair<uint32_t, uint32_t>> shown;
    for (std::size_t t = 0; t < n; ++t)
      if (s.found[t].fold != 0) shown.push_back({s.found[t].fold, static_cast<uint32_t>(t)});
    std::sort(shown.begin(), shown.end());
    for (std::size_t i = 0; i < s.found.size() && !shown.empty(); ++i) {
      const uint32_t head = s.found[i].fold;
      if (head == 0) continue;
      std::string_view line;
      std::size_t into = SIZE_MAX, compared = 0;
      for (auto it = std::lower_bound(shown.begin(), shown.end(), std::pair<uint32_t, uint32_t>{head, 0});
           it != shown.end() && it->first == head && it->second < i && compared < kFoldComparisons; ++it) {
        const std::size_t t = it->second;
        if (gone[t]) continue;
        ++compared;
        if (line.empty()) line = s.LineText(s.found[i].line_no);
        if (SameWordOtherReading(s.LineText(s.found[t].line_no), line)) {
          into = t;
          break;
        }
      }
      if (into != SIZE_MAX) {
        folded[into].push_back(s.found[i].line_no);
        gone[i] = any = true;
      }
    }
    if (!any) break;
    std::size_t kept = 0;
    std::vector<std::vector<uint32_t>> kept_folded;
    for (std::size_t i = 0; i < s.found.size(); ++i) {
      if (gone[i]) continue;
      if (i < n) kept_folded.push_back(std::move(folded[i]));
      s.found[kept++] = s.found[i];
    }
    s.found.resize(kept);
    const std::size_t sorted = kept_folded.size();
    n = std::min(request.limit, s.found.size());
    // The lines that move up into the first n are sorted after the ones kept.
    if (sorted < n)
      std::partial_sort(s.found.begin() + static_cast<std::ptrdiff_t>(sorted),
                        s.found.begin() + static_cast<std::ptrdiff_t>(n), s.found.end(),
                        [](const Found& a, const Found& b) {
                          return a.rank != b.rank ? a.rank < b.rank : a.line_no < b.line_no;
                        });
    kept_folded.resize(n);
    folded = std::move(kept_folded);
  }
  if (all_shown) result.total = s.found.size();
  // The kana searched: of the spelling the best line was found through.
  if (n > 0 && s.forms[s.found[0].form].variant) {
    result.kana = s.forms[s.found[0].form].text;
    result.variant = true;
  }

  result.hits.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Found& f = s.found[i];
    const Searcher::Form& form = s.forms[f.form];
    QueryHit h;
    h.line = f.line_no < index_.lines() ? index_.line_table()[2 * f.line_no] : 0;
    h.text = s.LineText(f.line_no);
    if (!folded[i].empty()) {
      std::vector<std::string_view> others;
      for (uint32_t l : folded[i]) {
        others.push_back(s.LineText(l));
        h.folded.push_back(l < index_.lines() ? index_.line_table()[2 * l] : 0);
      }
      h.folded_text = std::make_shared<const std::string>(WithAllReadings(h.text, others));
      h.text = *h.folded_text;
    }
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
    h.line_match_at = h.match_at;
    if (!h.folded.empty()) {
      // Where the match stands in the line as the image has it.
      const std::string_view own = s.LineText(f.line_no);
      const LineFields fields = FieldsOf(own);
      const uint32_t end = static_cast<uint32_t>(fields.readings_at + fields.readings.size());
      const uint32_t delta = static_cast<uint32_t>(h.text.size() - own.size());
      if (h.match_at >= end + delta) h.line_match_at = h.match_at - delta;
      else if (h.match_at >= end) h.line_match_at = static_cast<uint32_t>(fields.readings_at);
    }
    result.hits.push_back(std::move(h));
  }
  return result;
}

}  // namespace zelk
