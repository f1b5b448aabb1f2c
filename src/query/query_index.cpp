// The query index: its folding, its build from an image, its checks and
// its key search. The format is described in query_index.h.
#include "query/query_index.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

#include "dict/file_names.h"
#include "dict/sanitizer.h"
#include "dict/parts.h"
#include "query/entry_parts.h"
#include "query/query.h"
#include "query/word_frequency.h"

namespace zelk {

namespace {

// The fold of one text, byte by byte: a katakana lead byte (0xA5) as the
// hiragana one (0xA4), ASCII capitals as small letters, other bytes as
// they are. The lead byte of a character is told by counting from the start.
struct Folder {
  int trail = 0;
  uint8_t operator()(uint8_t c) {
    if (trail > 0) {
      --trail;
      return c;
    }
    if (c >= 0x80) {
      trail = c == 0x8F ? 2 : 1;
      return c == 0xA5 ? 0xA4 : c;
    }
    return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
  }
};

// The first sixteen folded bytes as two big-endian words, zeros after a
// shorter text.
void FoldedPrefix(const uint8_t* text, uint32_t len, uint64_t& p0, uint64_t& p1) {
  Folder fold;
  p0 = p1 = 0;
  const uint32_t n0 = std::min(len, 8u), n1 = std::min(len, 16u);
  for (uint32_t i = 0; i < n0; ++i) p0 = p0 << 8 | fold(text[i]);
  for (uint32_t i = 8; i < n1; ++i) p1 = p1 << 8 | fold(text[i]);
  if (n0 < 8) p0 = n0 > 0 ? p0 << 8 * (8 - n0) : 0;
  if (n1 < 16) p1 = n1 > 8 ? p1 << 8 * (16 - n1) : 0;
}

int FoldedCompareBytes(const uint8_t* a, std::size_t na, const uint8_t* b, std::size_t nb) {
  Folder fa, fb;
  const std::size_t n = std::min(na, nb);
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t x = fa(a[i]), y = fb(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return na < nb ? -1 : na > nb ? 1 : 0;
}

// One key occurrence of the build in one word: the key's text in the
// image (bits 0-31), its length (32-39), its kind (40-41) and the posting
// without its line number (42-52, the posting's bits 21-31). The line is
// the one whose bytes hold the text: two records of one line have no
// newline between their texts, and the lines' order is their texts'.
using Record = uint64_t;

uint32_t TextOf(Record r) { return static_cast<uint32_t>(r); }
uint32_t LenOf(Record r) { return static_cast<uint32_t>(r >> 32) & 0xFF; }
uint32_t KindOf(Record r) { return static_cast<uint32_t>(r >> 40) & 3; }
uint32_t MarksOf(Record r) { return (static_cast<uint32_t>(r >> 42) & 0x7FF) << kPostingSenseShift; }

Record MakeRecord(uint32_t at, uint32_t len, KeyKind kind, uint32_t posting) {
  return uint64_t{at} | uint64_t{len} << 32 | uint64_t{static_cast<uint32_t>(kind)} << 40 |
         uint64_t{posting >> kPostingSenseShift} << 42;
}

// A record's kind and first sixteen folded bytes: what the buckets of the
// sort are cut by.
struct Prefix {
  uint32_t kind;
  uint64_t p0, p1;
};

Prefix PrefixOf(Record r, const uint8_t* image) {
  Prefix p{KindOf(r), 0, 0};
  FoldedPrefix(image + TextOf(r), LenOf(r), p.p0, p.p1);
  return p;
}

bool PrefixLess(const Prefix& a, const Prefix& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.p0 != b.p0) return a.p0 < b.p0;
  return a.p1 < b.p1;
}

// The posting's order among those of one key and line: a gloss as it
// stands before one with its qualifiers set aside, then the earlier sense,
// then not demoted, then not marked, then a sense's first gloss. Only the
// first of them is kept.
uint32_t PostingOrder(uint32_t posting) {
  const bool head = (posting >> kPostingFieldShift & 3) == kPostingFieldHead;
  return (head ? 1u << 9 : 0u) | ((posting >> kPostingSenseShift) & kPostingSenseMask) << 3 |
         ((posting & kPostingDemoted) ? 4u : 0u) | ((posting & kPostingMarked) ? 2u : 0u) |
         ((posting & kPostingFirst) ? 0u : 1u);
}

bool SameLine(Record a, Record b, const uint8_t* image) {
  const uint32_t x = std::min(TextOf(a), TextOf(b)), y = std::max(TextOf(a), TextOf(b));
  return std::memchr(image + x, '\n', y - x) == nullptr;
}

// A record as its bucket is sorted: with its prefix at hand.
struct Sorting {
  uint64_t p0, p1;  // FoldedPrefix
  Record r;
};

// Kind, folded text, line, posting order, posting. Records that tie (one
// word twice in a line with the same posting) are left in the order the
// sort gives them, and the first one's text becomes the key's: the index
// keeps that choice, so the sort, its input order and its buckets are
// those the index was first built with.
bool SortingLess(const Sorting& a, const Sorting& b, const uint8_t* image) {
  if (KindOf(a.r) != KindOf(b.r)) return KindOf(a.r) < KindOf(b.r);
  if (a.p0 != b.p0) return a.p0 < b.p0;
  if (a.p1 != b.p1) return a.p1 < b.p1;
  const uint32_t la = LenOf(a.r), lb = LenOf(b.r);
  if (la > 16 && lb > 16) {
    const int c = FoldedCompareBytes(image + TextOf(a.r), la, image + TextOf(b.r), lb);
    if (c != 0) return c < 0;
  } else if (la != lb) {
    return la < lb;
  }
  if (TextOf(a.r) == TextOf(b.r) || SameLine(a.r, b.r, image)) {
    const uint32_t oa = PostingOrder(MarksOf(a.r)), ob = PostingOrder(MarksOf(b.r));
    if (oa != ob) return oa < ob;
    return MarksOf(a.r) < MarksOf(b.r);
  }
  return TextOf(a.r) < TextOf(b.r);
}

bool SameKey(const Sorting& a, const Sorting& b, const uint8_t* image) {
  if (KindOf(a.r) != KindOf(b.r) || a.p0 != b.p0 || a.p1 != b.p1) return false;
  const uint32_t la = LenOf(a.r), lb = LenOf(b.r);
  if (la <= 16 || lb <= 16) return la == lb;
  return FoldedCompareBytes(image + TextOf(a.r), la, image + TextOf(b.r), lb) == 0;
}

// Marks a sorted record takes for its emission: the first of its key, or
// one whose line already has the key's posting.
constexpr Record kNewKey = Record{1} << 63;
constexpr Record kLineHasIt = Record{1} << 62;
// While records are put in bucket order: the record's bucket among those of its group.
constexpr int kInGroupShift = 53;
constexpr std::size_t kInGroupMask = 0x1FF;

// The lines and key occurrences of one part of the image.
struct PartOut {
  std::vector<uint32_t> lines;      // pairs: offset, marks
  ZeroedVector<Record> records;
};

void Add(PartOut& out, const uint8_t*, uint32_t at, uint32_t len, KeyKind kind, uint32_t,
         uint32_t posting) {
  if (len == 0 || len > kKeyMostBytes) return;  // longer glosses are found by their words
  out.records.push_back(MakeRecord(at, len, kind, posting));
}

// Whether a headword is katakana only (the long vowel mark and the middle dot allowed).
bool KatakanaOnly(std::string_view w) {
  if (w.empty() || w.size() % 2) return false;
  for (std::size_t i = 0; i < w.size(); i += 2) {
    const auto a = static_cast<unsigned char>(w[i]), b = static_cast<unsigned char>(w[i + 1]);
    if (!(a == 0xA5 || (a == 0xA1 && (b == 0xBC || b == 0xA6)))) return false;
  }
  return true;
}

// Words a verb gloss may end in after its verb ("to arrive at", "to look
// for"): set aside, the gloss is the verb alone.
bool IsParticle(std::string_view w) {
  static constexpr std::string_view kParticles[] = {
      "about", "across", "after", "against", "along", "around", "at", "away", "back",
      "by", "down", "for", "from", "in", "into", "of", "off", "on", "onto", "out",
      "over", "through", "to", "up", "upon", "with"};
  for (std::string_view p : kParticles)
    if (w == p) return true;
  return false;
}

// The glosses a gloss [at, end) of text also stands for once its qualifiers
// are set aside, each a part of it: without parenthesised groups at either
// end ("(public) park", "(female) nurse"), a verb without a trailing
// particle ("to arrive at"), and the head of a two-word compound
// ("railway station"). Each is given to take(at, end), none twice.
template <class Take>
void HeadsOf(std::string_view text, uint32_t at, uint32_t end, uint32_t bare_end, Take&& take) {
  uint32_t a = at, e = bare_end;
  // Groups at the front: "(public) park", "(esp.) (a) ..."
  while (a < e && text[a] == '(') {
    const std::size_t close = text.find(')', a);
    if (close == std::string_view::npos || close >= e) break;
    a = static_cast<uint32_t>(close + 1);
    while (a < e && text[a] == ' ') ++a;
  }
  // Groups at the back, which the bare end may leave: "nurse (female)".
  while (e > a && text[e - 1] == ')') {
    const std::size_t open = text.rfind('(', e - 1);
    if (open == std::string_view::npos || open <= a) break;
    e = static_cast<uint32_t>(open);
    while (e > a && text[e - 1] == ' ') --e;
  }
  if (e <= a) return;
  const bool trimmed = a != at || (e != end && e != bare_end);
  if (trimmed) take(a, e);
  const std::string_view core = text.substr(a, e - a);
  // Its words, when it is letters and single spaces only.
  std::vector<std::pair<uint32_t, uint32_t>> words;
  for (uint32_t i = a; i < e;) {
    uint32_t j = i;
    while (j < e && ((text[j] | 0x20) >= 'a' && (text[j] | 0x20) <= 'z')) ++j;
    if (j == i || (j < e && text[j] != ' ')) return;
    words.push_back({i, j});
    i = j + 1;
  }
  if (core.rfind("to ", 0) == 0) {
    if (words.size() >= 3 && IsParticle(text.substr(words.back().first, words.back().second - words.back().first)))
      take(a, words[words.size() - 2].second);
  } else if (words.size() == 2) {
    take(words[1].first, words[1].second);
  }
}

// Whether a line's leading groups say (vs): a noun that takes suru.
bool TakesSuru(std::string_view line) {
  for (std::size_t at = line.find("vs"); at != std::string_view::npos; at = line.find("vs", at + 2)) {
    if (at == 0) continue;
    const char before = line[at - 1], after = at + 2 < line.size() ? line[at + 2] : 0;
    if ((before == '(' || before == ',') && (after == ')' || after == ',')) return true;
  }
  return false;
}

// The frequency level of a line: of its first headword with any reading
// (or alone, of a line without a reading), the highest.
uint32_t FrequencyOf(const WordFrequency* frequency, std::string_view text, const EntryParts& parts) {
  if (!frequency || frequency->empty() || parts.headword_count == 0) return 0;
  const std::string_view word =
      text.substr(parts.headwords[0].at, parts.headwords[0].end - parts.headwords[0].at);
  if (parts.reading_count == 0) return frequency->Level(word, word);
  uint32_t level = 0;
  for (int k = 0; k < parts.reading_count; ++k)
    level = std::max(level, frequency->Level(word, text.substr(parts.readings[k].at,
                                                               parts.readings[k].end - parts.readings[k].at)));
  return level;
}

// How common the first headword's rarest kanji is.
uint32_t KanjiLevelOf(const WordFrequency* frequency, std::string_view text, const EntryParts& parts) {
  if (!frequency || parts.headword_count == 0) return 0;
  return std::min(frequency->KanjiLevel(text.substr(parts.headwords[0].at,
                                                    parts.headwords[0].end - parts.headwords[0].at)),
                  kLineKanjiMask);
}

// The first headword's best place among an input method's candidates for
// any of its readings.
uint32_t InputOrderOf(const WordFrequency* frequency, std::string_view text, const EntryParts& parts) {
  if (!frequency || parts.headword_count == 0) return 0;
  const std::string_view word =
      text.substr(parts.headwords[0].at, parts.headwords[0].end - parts.headwords[0].at);
  if (parts.reading_count == 0) return std::min(frequency->InputOrder(word, word), kLineInputMask);
  uint32_t order = 0;
  for (int k = 0; k < parts.reading_count; ++k)
    order = std::max(order, frequency->InputOrder(word, text.substr(parts.readings[k].at,
                                                                    parts.readings[k].end - parts.readings[k].at)));
  return std::min(order, kLineInputMask);
}

// How far the line's headwords stand, at best, from the first of an
// English-Japanese dictionary's translations of the gloss key (its bytes
// at key_at, key_len in text), as posting bits: none when no such
// dictionary was read, so that every gloss then ranks as before.
uint32_t UntranslatedOf(const WordFrequency* frequency, std::string_view text, uint32_t key_at,
                        uint32_t key_len, const EntryParts& parts) {
  if (!frequency || !frequency->HasTranslations()) return 0;
  const std::string_view key = text.substr(key_at, key_len);
  uint32_t place = 0;
  for (int k = 0; k < parts.headword_count && place < kPostingUntranslatedMask; ++k)
    place = std::max(place, frequency->TranslationPlace(
                                key, text.substr(parts.headwords[k].at, parts.headwords[k].end - parts.headwords[k].at)));
  for (int k = 0; k < parts.reading_count && place < kPostingUntranslatedMask; ++k)
    place = std::max(place, frequency->TranslationPlace(
                                key, text.substr(parts.readings[k].at, parts.readings[k].end - parts.readings[k].at)));
  return (kPostingUntranslatedMask - std::min(place, kPostingUntranslatedMask)) << kPostingUntranslatedShift;
}

void ReadPart(std::string_view image, uint32_t from, uint32_t to, PartOut& out,
              const WordFrequency* frequency) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.data());
  out.records.reserve((to - from) / 6);
  std::vector<GlossPart> glosses;
  // Senses are told apart for their sizes further than a posting holds them.
  constexpr uint32_t kSensesSized = 31;
  uint32_t sense_size[kSensesSized + 1];
  uint32_t s = from;
  while (s < to) {
    const void* nl = std::memchr(bytes + s, '\n', to - s);
    const uint32_t e = nl ? static_cast<uint32_t>(static_cast<const uint8_t*>(nl) - bytes) : to;
    uint32_t end = e;
    if (end > s && bytes[end - 1] == '\r') --end;
    if (end > s) {
      const uint32_t line = static_cast<uint32_t>(out.lines.size() / 2);
      const std::string_view text = image.substr(s, end - s);
      EntryParts parts;
      glosses.clear();
      ReadEntry(text, parts, [&](const GlossPart& g) { glosses.push_back(g); });
      std::fill(std::begin(sense_size), std::end(sense_size), 0);
      for (const GlossPart& g : glosses) ++sense_size[std::min(g.sense, kSensesSized)];
      uint32_t previous_sense = 0;
      for (const GlossPart& g : glosses) {
        const uint32_t sense = std::min(g.sense, kPostingSenseMask);
        uint32_t posting = sense << kPostingSenseShift |
                           static_cast<uint32_t>(QueryField::kGloss) << kPostingFieldShift;
        if (sense_size[std::min(g.sense, kSensesSized)] >= kLooseSense) posting |= kPostingLoose;
        if (g.sense != previous_sense) posting |= kPostingFirst;
        previous_sense = g.sense;
        // A spelling tag speaks of a written form: not of a sense the
        // learner writes in kana.
        if (g.demoted || (parts.demoted && !g.kana)) posting |= kPostingDemoted;
        if (g.marked) posting |= kPostingMarked;
        auto translated = [&](uint32_t a, uint32_t e) { return UntranslatedOf(frequency, text, a, e - a, parts); };
        Add(out, bytes, s + g.body.at, g.body.end - g.body.at, KeyKind::kGloss, line,
            posting | translated(g.body.at, g.body.end));
        if (g.bare_end < g.body.end)
          Add(out, bytes, s + g.body.at, g.bare_end - g.body.at, KeyKind::kGloss, line,
              posting | translated(g.body.at, g.bare_end));
        const uint32_t head = (posting & ~(3u << kPostingFieldShift)) | kPostingFieldHead << kPostingFieldShift;
        HeadsOf(text, g.body.at, g.body.end, g.bare_end, [&](uint32_t a, uint32_t e) {
          Add(out, bytes, s + a, e - a, KeyKind::kGloss, line, head | translated(a, e));
        });
        for (uint32_t i = g.body.at; i < g.body.end;) {
          if (!IsGlossWordByte(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
          }
          uint32_t j = i;
          while (j < g.body.end && IsGlossWordByte(static_cast<unsigned char>(text[j]))) ++j;
          Add(out, bytes, s + i, j - i, KeyKind::kGlossWord, line, posting | translated(i, j));
          i = j;
        }
      }
      uint32_t jp = (parts.first_demoted ? kPostingDemoted : 0) |
                    (parts.first_marked ? kPostingMarked : 0);
      // A headword by its own spelling tag or one of the glosses' (which
      // speak of the headword); a reading by its own or a gloss's (ik) (ok).
      for (int k = 0; k < parts.headword_count; ++k)
        Add(out, bytes, s + parts.headwords[k].at, parts.headwords[k].end - parts.headwords[k].at,
            KeyKind::kJapanese, line,
            jp | (parts.headword_spelling[k] || parts.spelling ? kPostingDemoted : 0) |
                static_cast<uint32_t>(QueryField::kHeadword) << kPostingFieldShift);
      for (int k = 0; k < parts.reading_count; ++k)
        Add(out, bytes, s + parts.readings[k].at, parts.readings[k].end - parts.readings[k].at,
            KeyKind::kJapanese, line,
            jp | (parts.reading_spelling[k] || parts.kana_spelling ? kPostingDemoted : 0) |
                static_cast<uint32_t>(QueryField::kReading) << kPostingFieldShift);
      uint32_t marks = std::min<uint32_t>(parts.live_senses, kLineSensesMask) << kLineSensesShift |
                       std::min<uint32_t>(parts.glosses, kLineGlossesMask) << kLineGlossesShift;
      if (parts.common) marks |= kLineCommon;
      if (TakesSuru(text)) marks |= kLineVerbalNoun;
      marks |= FrequencyOf(frequency, text, parts) << kLineFrequencyShift;
      marks |= KanjiLevelOf(frequency, text, parts) << kLineKanjiShift;
      marks |= InputOrderOf(frequency, text, parts) << kLineInputShift;
      if (parts.headword_count > 0 &&
          KatakanaOnly(text.substr(parts.headwords[0].at, parts.headwords[0].end - parts.headwords[0].at)))
        marks |= kLineKatakana;
      out.lines.push_back(s);
      out.lines.push_back(marks);
    }
    s = e + 1;
  }
}

// What one sorted bucket gives: its keys (and of them, those of each
// kind) and its postings, one per key and line.
struct BucketCount {
  std::size_t keys = 0, postings = 0;
  std::size_t of_kind[3] = {0, 0, 0};
};

// The line whose bytes hold image offset at: the last one starting at or before it.
uint32_t LineAt(const uint32_t* line_table, uint32_t lines, uint32_t at) {
  uint32_t lo = 0, hi = lines;  // line lo starts at or before at
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (line_table[2 * mid] <= at) lo = mid;
    else hi = mid;
  }
  return lo;
}

// Whether a key is kana only (hiragana, katakana, the long vowel mark).
bool KanaOnly(std::string_view w) {
  if (w.size() % 2) return false;
  for (std::size_t i = 0; i < w.size(); i += 2) {
    const auto a = static_cast<unsigned char>(w[i]), b = static_cast<unsigned char>(w[i + 1]);
    if (!(a == 0xA4 || a == 0xA5 || (a == 0xA1 && b == 0xBC))) return false;
  }
  return true;
}

// A count of compounds as eight bits: 16 log2(count + 1), at most 255.
uint32_t CompoundsMark(uint32_t count) {
  return static_cast<uint32_t>(std::min(255.0, 16 * std::log2(count + 1.0)));
}

// The compounds of each headword: the Japanese keys that begin with it,
// in the marks of the lines it heads. Keys 0 to japanese - 1 are sorted, so
// the keys that begin with key k follow it; how far is found by galloping.
// The keys are shared out among workers threads.
// The folds table: of the lines the parts list, in order, those whose
// fold key (of the line as a search reads it: to its newline, without the
// carriage returns and NUL bytes at its end) another line shares, as pairs
// of line number and key. The keys of all lines are held only while it is
// made.
std::vector<uint32_t> SharedFoldKeys(std::string_view image, const std::vector<PartOut>& parts,
                                     std::size_t lines, unsigned workers) {
  std::vector<uint32_t> keys(lines);
  std::vector<std::size_t> first(parts.size() + 1, 0);
  for (std::size_t k = 0; k < parts.size(); ++k) first[k + 1] = first[k] + parts[k].lines.size() / 2;
  const auto threads = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(workers, parts.size())));
  RunParts(threads, [&](unsigned thread) {
    for (std::size_t k = thread; k < parts.size(); k += threads) {
      for (std::size_t i = 0; 2 * i < parts[k].lines.size(); ++i) {
        const uint32_t s = parts[k].lines[2 * i];
        const std::size_t e = image.find('\n', s);
        std::string_view line = image.substr(s, (e == std::string_view::npos ? image.size() : e) - s);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
        keys[first[k] + i] = FoldKeyOf(line);
      }
    }
  });
  std::vector<uint32_t> sorted(keys);
  std::sort(sorted.begin(), sorted.end());
  std::vector<uint32_t> table;
  for (std::size_t n = 0; n < lines; ++n) {
    if (keys[n] == 0) continue;
    const auto [lo, hi] = std::equal_range(sorted.begin(), sorted.end(), keys[n]);
    if (hi - lo < 2) continue;
    table.push_back(static_cast<uint32_t>(n));
    table.push_back(keys[n]);
  }
  return table;
}

void MarkCompounds(std::string_view image, const uint32_t* keys, uint32_t japanese,
                   const uint32_t* postings, uint32_t* lines, unsigned workers) {
  auto text = [&](uint32_t k) { return image.substr(keys[2 * k], keys[2 * k + 1] & 0xFF); };
  auto begins = [&](uint32_t k, std::string_view t) { return FoldedStartsWith(text(k), t); };
  std::atomic<uint32_t> next{0};
  constexpr uint32_t kChunk = 4096;
  RunParts(workers, [&](unsigned) {
    for (uint32_t from; (from = next.fetch_add(kChunk)) < japanese;) {
      const uint32_t to = std::min(japanese, from + kChunk);
      for (uint32_t k = from; k < to; ++k) {
        const std::string_view t = text(k);
        // The words that begin with kana are no compounds of that kana.
        if (KanaOnly(t)) continue;
        // The last key after k that begins with t: between k + step / 2 and k + step.
        uint32_t step = 1;
        while (k + step < japanese && begins(k + step, t)) step *= 2;
        uint32_t lo = k + step / 2, hi = std::min(japanese, k + step);  // lo begins with t (or is k)
        while (hi - lo > 1) {
          const uint32_t mid = lo + (hi - lo) / 2;
          if (begins(mid, t)) lo = mid;
          else hi = mid;
        }
        const uint32_t n = CompoundsMark(lo - k) << kLineCompoundsShift;
        if (n == 0) continue;
        for (uint32_t p = keys[2 * k + 1] >> 8; p < (keys[2 * k + 3] >> 8); ++p) {
          if ((postings[p] >> kPostingFieldShift & 3) != static_cast<uint32_t>(QueryField::kHeadword))
            continue;
          std::atomic_ref<uint32_t> marks(lines[2 * (postings[p] & kPostingLineMask) + 1]);
          uint32_t old = marks.load();
          while ((old >> kLineCompoundsShift) < (n >> kLineCompoundsShift) &&
                 !marks.compare_exchange_weak(old, (old & ~(0xFFu << kLineCompoundsShift)) | n)) {
          }
        }
      }
    }
  });
}

uint32_t HeaderCheckOf(const uint32_t* words) {
  uint32_t h = 2166136261u;
  for (std::size_t i = 0; i + 1 < kQueryHeaderWords; ++i) h = (h ^ words[i]) * 16777619u;
  return h;
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDu;
}

}  // namespace

uint32_t QueryHeaderCheck(const uint32_t* words) { return HeaderCheckOf(words); }

int FoldedCompare(std::string_view a, std::string_view b) {
  return FoldedCompareBytes(reinterpret_cast<const uint8_t*>(a.data()), a.size(),
                            reinterpret_cast<const uint8_t*>(b.data()), b.size());
}

bool FoldedStartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && FoldedCompare(text.substr(0, prefix.size()), prefix) == 0;
}

uint64_t ContentCheck(std::string_view bytes) {
  constexpr std::size_t kWhole = 1 << 18;   // files up to this size are read whole
  constexpr std::size_t kSamples = 32;      // else this many runs of kRun bytes, a page each
  constexpr std::size_t kRun = 64;
  uint64_t h = Mix(0, bytes.size());
  auto take = [&](std::size_t at, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 8) {
      uint64_t v = 0;
      std::memcpy(&v, bytes.data() + at + i, std::min<std::size_t>(8, n - i));
      h = Mix(h, v);
    }
  };
  if (bytes.size() <= kWhole) {
    take(0, bytes.size());
    return h;
  }
  // From the first byte to the last.
  for (std::size_t k = 0; k < kSamples; ++k)
    take(static_cast<std::size_t>(uint64_t{bytes.size() - kRun} * k / (kSamples - 1)), kRun);
  return h;
}

namespace {

// Gives back the whole pages of [from, from + bytes) of a block that is
// not read again: what is copied out of a large temporary array leaves it
// page by page, so that the copy and the array never both stand whole.
void ReleasePages(void* from, std::size_t bytes) {
  if (kSanitized) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto a = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
  const auto b = (reinterpret_cast<std::uintptr_t>(from) + bytes) & ~(page - 1);
  if (b > a) (void)::madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
}

// Asks for a large block that is filled here and there at once to be kept
// in small pages, so that what is not yet written takes no memory.
void UseSmallPages(void* block, std::size_t bytes) {
#ifdef MADV_NOHUGEPAGE
  if (!kSanitized && bytes > 0) (void)::madvise(block, bytes, MADV_NOHUGEPAGE);
#endif
}

}  // namespace

void BuildQueryIndex(std::string_view image, const DictionaryStamp& stamp, QueryIndex& index,
                     unsigned workers, const WordFrequency* frequency) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.data());
  // The file's bytes: image offsets 1 to the closing newline.
  const uint32_t first = image.size() > 1 ? 1 : static_cast<uint32_t>(image.size());
  uint32_t last = static_cast<uint32_t>(image.size());
  while (last > first && bytes[last - 1] == 0) --last;

  if (workers == 0) workers = std::clamp(UsableProcessors(), 1u, 8u);
  const uint32_t span = last - first;
  unsigned parts = std::max(1u, std::min<unsigned>(workers, span / (1u << 20) + 1));
  // Part boundaries on line starts.
  std::vector<uint32_t> cut(parts + 1, last);
  cut[0] = first;
  for (unsigned k = 1; k < parts; ++k) {
    uint32_t at = std::max(cut[k - 1], first + static_cast<uint32_t>(uint64_t{span} * k / parts));
    const void* nl = at < last ? std::memchr(bytes + at, '\n', last - at) : nullptr;
    cut[k] = nl ? static_cast<uint32_t>(static_cast<const uint8_t*>(nl) - bytes) + 1 : last;
  }
  std::vector<PartOut> out(parts);
  RunParts(parts, [&](unsigned k) {
    // Reserved, not written: a part's records take only the pages they fill.
    out[k].records.reserve((cut[k + 1] - cut[k]) / 2 + 64);
    UseSmallPages(out[k].records.data(), out[k].records.capacity() * sizeof(Record));
    ReadPart(image, cut[k], cut[k + 1], out[k], frequency);
  });

  std::size_t lines = 0, records = 0;
  for (const PartOut& p : out) {
    lines += p.lines.size() / 2;
    records += p.records.size();
  }
  if (lines > kQueryMaxLines)
    throw QueryError{"the dictionary has more than " + std::to_string(kQueryMaxLines) +
                     " lines, more than the query index can number"};

  // A sample sort: buckets cut at sampled prefixes (records of one prefix
  // always share a bucket), filled by each part side by side, then each
  // bucket sorted on its own.
  const std::size_t buckets = std::clamp<std::size_t>(records / 2048, 1, 4096);
  std::vector<Prefix> cuts;
  {
    std::vector<Prefix> sample;
    const std::size_t want = buckets * 8;
    const std::size_t step = std::max<std::size_t>(1, records / want);
    std::size_t i = 0;
    for (const PartOut& p : out)
      for (const Record r : p.records)
        if (i++ % step == 0) sample.push_back(PrefixOf(r, bytes));
    std::sort(sample.begin(), sample.end(), PrefixLess);
    for (std::size_t b = 1; b < buckets; ++b) cuts.push_back(sample[b * sample.size() / buckets]);
  }
  // The cuts a record's kind and first twelve bits may lie among, so that
  // its bucket is searched among a few cuts only.
  constexpr int kSlotBits = 12;
  auto slot_of = [](uint32_t kind, uint64_t p0) {
    return kind << kSlotBits | static_cast<uint32_t>(p0 >> (64 - kSlotBits));
  };
  std::vector<uint32_t> slot_first(3u << kSlotBits, 0), slot_last(3u << kSlotBits, 0);
  for (uint32_t slot = 0, i = 0; slot < (3u << kSlotBits); ++slot) {
    while (i < cuts.size() && slot_of(cuts[i].kind, cuts[i].p0) < slot) ++i;
    slot_first[slot] = i;
    uint32_t j = i;
    while (j < cuts.size() && slot_of(cuts[j].kind, cuts[j].p0) == slot) ++j;
    slot_last[slot] = j;
  }
  auto bucket_of_prefix = [&](const Prefix& p) {
    const uint32_t slot = slot_of(p.kind, p.p0);
    return static_cast<std::size_t>(std::upper_bound(cuts.begin() + slot_first[slot],
                                                     cuts.begin() + slot_last[slot], p, PrefixLess) -
                                    cuts.begin());
  };
  auto bucket_of = [&](Record r) { return bucket_of_prefix(PrefixOf(r, bytes)); };
  // count[k * buckets + b]: records of part k in bucket b.
  std::vector<std::size_t> count(std::size_t{parts} * buckets, 0);
  RunParts(parts, [&](unsigned k) {
    for (const Record r : out[k].records) ++count[k * buckets + bucket_of(r)];
  });
  std::vector<std::size_t> start(buckets + 1, 0);
  for (std::size_t b = 0; b < buckets; ++b) {
    start[b + 1] = start[b];
    for (unsigned k = 0; k < parts; ++k) start[b + 1] += count[k * buckets + b];
  }
  // The records are put in bucket order in two steps, each keeping their
  // order: into a few groups of buckets first, then each group on its own
  // into its buckets. Scattered straight into thousands of buckets from
  // every part at once, they would touch every page of the destination
  // while the parts still held them all; into a few groups, the
  // destination fills page by page as the parts give theirs back.
  constexpr std::size_t kGroups = 64;
  std::vector<std::size_t> group_first{0};  // the groups' first buckets
  std::vector<uint32_t> group_of(buckets);
  for (std::size_t b = 0, target = std::max<std::size_t>(1, records / kGroups); b < buckets; ++b) {
    if (start[b] - start[group_first.back()] >= target || b - group_first.back() > kInGroupMask)
      group_first.push_back(b);
    group_of[b] = static_cast<uint32_t>(group_first.size() - 1);
  }
  const std::size_t groups = group_first.size();
  group_first.push_back(buckets);
  std::vector<std::size_t> group_fill(parts * groups);  // where part k's next record of group g goes
  for (std::size_t g = 0; g < groups; ++g) {
    std::size_t at = start[group_first[g]];
    for (unsigned k = 0; k < parts; ++k) {
      group_fill[k * groups + g] = at;
      for (std::size_t b = group_first[g]; b < group_first[g + 1]; ++b) at += count[k * buckets + b];
    }
  }
  ZeroedVector<Record> all(records);
  UseSmallPages(all.data(), records * sizeof(Record));
  RunParts(parts, [&](unsigned k) {
    std::size_t* fill = group_fill.data() + k * groups;
    ZeroedVector<Record>& mine = out[k].records;
    constexpr std::size_t kRun = std::size_t{1} << 15;  // 256 KB of records
    for (std::size_t at = 0; at < mine.size(); at += kRun) {
      const std::size_t to = std::min(mine.size(), at + kRun);
      for (std::size_t i = at; i < to; ++i) {
        const std::size_t b = bucket_of(mine[i]);
        const uint32_t g = group_of[b];
        all[fill[g]++] = mine[i] | Record{b - group_first[g]} << kInGroupShift;
      }
      ReleasePages(mine.data() + at, (to - at) * sizeof(Record));
    }
    mine = ZeroedVector<Record>();
  });
  count = {};

  // Each group into its buckets, each bucket sorted, and what it gives counted.
  std::vector<BucketCount> given(buckets);
  std::atomic<std::size_t> next{0};
  RunParts(std::min<std::size_t>(workers, groups), [&](unsigned) {
    std::vector<Record> scratch;
    std::vector<Sorting> sorting;
    std::vector<std::size_t> fill;
    for (std::size_t g; (g = next.fetch_add(1)) < groups;) {
      const std::size_t bf = group_first[g], bl = group_first[g + 1];
      Record* const region = all.data() + start[bf];
      const std::size_t n = start[bl] - start[bf];
      scratch.resize(n);
      fill.assign(start.begin() + static_cast<std::ptrdiff_t>(bf), start.begin() + static_cast<std::ptrdiff_t>(bl));
      for (std::size_t i = 0; i < n; ++i)
        scratch[fill[region[i] >> kInGroupShift & kInGroupMask]++ - start[bf]] =
            region[i] & ~(Record{kInGroupMask} << kInGroupShift);
      for (std::size_t b = bf; b < bl; ++b) {
        const Record* from = scratch.data() + (start[b] - start[bf]);
        sorting.resize(start[b + 1] - start[b]);
        for (Sorting& s : sorting) {
          const Prefix p = PrefixOf(*from, bytes);
          s = Sorting{p.p0, p.p1, *from++};
        }
        std::sort(sorting.begin(), sorting.end(),
                  [&](const Sorting& x, const Sorting& y) { return SortingLess(x, y, bytes); });
        BucketCount& c = given[b];
        Record* into = all.data() + start[b];
        for (std::size_t i = 0; i < sorting.size(); ++i, ++into) {
          const Sorting& s = sorting[i];
          *into = s.r;
          const bool new_key = i == 0 || !SameKey(sorting[i - 1], s, bytes);
          if (!new_key && SameLine(sorting[i - 1].r, s.r, bytes)) {
            *into |= kLineHasIt;  // the line's best posting is in
            continue;
          }
          if (new_key) {
            *into |= kNewKey;
            ++c.keys;
            ++c.of_kind[KindOf(s.r)];
          }
          ++c.postings;
        }
      }
    }
  });
  std::size_t key_count = 0, posting_count = 0;
  std::vector<std::size_t> key_at(buckets + 1), posting_at(buckets + 1);
  for (std::size_t b = 0; b < buckets; ++b) {
    key_at[b] = key_count;
    posting_at[b] = posting_count;
    key_count += given[b].keys;
    posting_count += given[b].postings;
  }
  key_at[buckets] = key_count;
  posting_at[buckets] = posting_count;
  if (posting_count > kQueryMostPostings)
    throw QueryError{"the dictionary has more words than the query index can number"};
  // The first key of each kind; a kind without keys starts where the next one does.
  uint32_t kind_first[3] = {0, static_cast<uint32_t>(key_count), static_cast<uint32_t>(key_count)};
  for (uint32_t kind = 2; kind >= 1; --kind) {
    for (std::size_t b = 0; b < buckets; ++b) {
      std::size_t below = 0, from = 0;
      for (uint32_t j = 0; j < 3; ++j) (j < kind ? below : from) += given[b].of_kind[j];
      if (from > 0) {
        kind_first[kind] = static_cast<uint32_t>(key_at[b] + below);
        break;
      }
    }
  }

  // Made before the words, whose making beside the records is the peak.
  const std::vector<uint32_t> folds = SharedFoldKeys(image, out, lines, workers);

  // The words: header, lines, then each bucket's keys and postings written
  // into their place side by side, the bucket's records given back after.
  const std::size_t lines_at = kQueryHeaderWords, folds_at = lines_at + 2 * lines,
                    samples_at = folds_at + folds.size(), keys_at = samples_at + 2 * KeySamples(key_count),
                    postings_at = keys_at + 2 * (key_count + 1);
  ZeroedVector<uint32_t>& w = index.owned;
  w = ZeroedVector<uint32_t>(postings_at + posting_count);  // zero: the header is filled below
  UseSmallPages(w.data(), w.size() * sizeof(uint32_t));      // written in many places at once
  {
    std::size_t at = lines_at;
    for (PartOut& p : out) {
      std::copy(p.lines.begin(), p.lines.end(), w.begin() + static_cast<std::ptrdiff_t>(at));
      at += p.lines.size();
      p.lines = {};
    }
  }
  const uint32_t* line_table = w.data() + lines_at;
  // Runs of buckets, so that the pages a run's records fill are given back
  // whole once it is written (only those at a run's two ends wait).
  constexpr std::size_t kRunBuckets = 32;
  next = 0;
  RunParts(workers, [&](unsigned) {
    for (std::size_t from; (from = next.fetch_add(kRunBuckets)) < buckets;) {
      const std::size_t to = std::min(buckets, from + kRunBuckets);
      for (std::size_t b = from; b < to; ++b) {
        uint32_t* key = w.data() + keys_at + 2 * key_at[b];
        uint32_t* posting = w.data() + postings_at + posting_at[b];
        uint32_t at = static_cast<uint32_t>(posting_at[b]);
        for (std::size_t i = start[b]; i < start[b + 1]; ++i) {
          const Record r = all[i];
          if (r & kLineHasIt) continue;
          if (r & kNewKey) {
            *key++ = TextOf(r);
            *key++ = LenOf(r) | at << 8;
          }
          *posting++ = LineAt(line_table, static_cast<uint32_t>(lines), TextOf(r)) | MarksOf(r);
          ++at;
        }
      }
      ReleasePages(all.data() + start[from], (start[to] - start[from]) * sizeof(Record));
    }
  });
  all = ZeroedVector<Record>();
  std::copy(folds.begin(), folds.end(), w.begin() + static_cast<std::ptrdiff_t>(folds_at));
  for (std::size_t j = 0; j < KeySamples(key_count); ++j) {
    const uint32_t* key = w.data() + keys_at + 2 * kKeySampleEvery * j;
    uint64_t p0 = 0, p1 = 0;
    FoldedPrefix(bytes + key[0], key[1] & 0xFF, p0, p1);
    w[samples_at + 2 * j] = static_cast<uint32_t>(p0 >> 32);
    w[samples_at + 2 * j + 1] = static_cast<uint32_t>(p0);
  }
  w[keys_at + 2 * key_count] = 0;
  w[keys_at + 2 * key_count + 1] = static_cast<uint32_t>(posting_count) << 8;
  MarkCompounds(image, w.data() + keys_at, kind_first[1], w.data() + postings_at,
                w.data() + lines_at, workers);

  w[0] = kQueryIndexMagic;
  w[1] = kQueryIndexVersion;
  w[2] = static_cast<uint32_t>(stamp.size);
  w[3] = static_cast<uint32_t>(stamp.size >> 32);
  w[4] = static_cast<uint32_t>(static_cast<uint64_t>(stamp.mtime_sec));
  w[5] = static_cast<uint32_t>(static_cast<uint64_t>(stamp.mtime_sec) >> 32);
  w[6] = stamp.mtime_nsec;
  w[7] = static_cast<uint32_t>(stamp.content);
  w[8] = static_cast<uint32_t>(stamp.content >> 32);
  w[9] = static_cast<uint32_t>(lines);
  w[10] = static_cast<uint32_t>(key_count);
  w[11] = static_cast<uint32_t>(posting_count);
  w[12] = static_cast<uint32_t>(lines_at);
  w[13] = static_cast<uint32_t>(keys_at);
  w[14] = static_cast<uint32_t>(postings_at);
  w[15] = kind_first[1];
  w[16] = kind_first[2];
  w[17] = HeaderCheckOf(w.data());
  index.words = w.data();
  index.count = w.size();
  index.as_built = true;
}

bool QueryIndexFits(const uint32_t* w, std::size_t count, const DictionaryStamp& stamp) {
  if (count < kQueryHeaderWords || w[0] != kQueryIndexMagic || w[1] != kQueryIndexVersion ||
      w[17] != HeaderCheckOf(w))
    return false;
  DictionaryStamp got;
  got.size = uint64_t{w[2]} | uint64_t{w[3]} << 32;
  got.mtime_sec = static_cast<int64_t>(uint64_t{w[4]} | uint64_t{w[5]} << 32);
  got.mtime_nsec = w[6];
  got.content = uint64_t{w[7]} | uint64_t{w[8]} << 32;
  if (!(got == stamp)) return false;
  const uint64_t lines = w[9], keys = w[10], postings = w[11];
  // Between the lines and the key samples: the folds table's pairs, at most one a line.
  const uint64_t folds_at = kQueryHeaderWords + 2 * lines, samples_at = w[13] - 2 * KeySamples(keys);
  return lines <= kQueryMaxLines && w[12] == kQueryHeaderWords && w[13] >= 2 * KeySamples(keys) &&
         samples_at >= folds_at && (samples_at - folds_at) % 2 == 0 && samples_at - folds_at <= 2 * lines &&
         uint64_t{w[14]} == w[13] + 2 * (keys + 1) &&
         w[15] <= w[16] && w[16] <= keys && uint64_t{w[14]} + postings == count;
}

namespace {

// Key k's text, bounded by the image; empty when out of it.
std::string_view KeyText(const QueryIndex& index, std::string_view image, uint32_t k) {
  const uint32_t* e = index.key_table() + 2 * std::size_t{k};
  const uint32_t at = e[0], len = e[1] & 0xFF;
  return at < image.size() && len <= image.size() - at ? image.substr(at, len) : std::string_view();
}

// Lines first to last - 1 strictly ascending (after the line before
// first), each starting right after a newline of the image.
bool LinesSound(const QueryIndex& index, std::string_view image, uint32_t first, uint32_t last) {
  const uint32_t* line = index.line_table();
  uint32_t before = first > 0 ? line[2 * (first - 1)] : 0;
  for (uint32_t n = first; n < last; ++n) {
    const uint32_t at = line[2 * n];
    if (at <= before || at >= image.size() || image[at - 1] != '\n') return false;
    before = at;
  }
  return true;
}

// Keys first to last - 1: their postings consecutive ranges within the
// table, the lines of each range strictly ascending and numbered below
// the line count.
bool KeysSound(const QueryIndex& index, uint32_t first, uint32_t last) {
  const uint32_t* keys = index.key_table();
  const uint32_t* postings = index.posting_table();
  const uint32_t lines = index.lines();
  for (uint32_t k = first; k < last; ++k) {
    const uint32_t a = keys[2 * std::size_t{k} + 1] >> 8, b = keys[2 * std::size_t{k} + 3] >> 8;
    if (b < a || b > index.postings()) return false;
    uint32_t next_line = 0;  // the least line number the next posting may have
    for (uint32_t p = a; p < b; ++p) {
      const uint32_t line = postings[p] & kPostingLineMask;
      if (line < next_line || line >= lines) return false;
      next_line = line + 1;
    }
  }
  return true;
}

// Postings below which the check is done faster on one thread.
constexpr uint32_t kSoundPostingsPerPart = 1u << 20;
constexpr unsigned kSoundMostParts = 4;

}  // namespace

bool QueryIndexBounded(const QueryIndex& index, std::string_view image) {
  // Every posting is of a key's word in a line: no more of them than bytes.
  const uint32_t* keys = index.key_table();
  return index.postings() <= kPostingsPerByte * uint64_t{image.size()} && (keys[1] >> 8) == 0 &&
         (keys[2 * std::size_t{index.keys()} + 1] >> 8) == index.postings();
}

bool QueryIndexSound(const QueryIndex& index, std::string_view image) {
  if (!QueryIndexBounded(index, image)) return false;
  const unsigned parts = std::clamp<unsigned>(index.postings() / kSoundPostingsPerPart, 1,
                                              std::min(kSoundMostParts, UsableProcessors()));
  std::atomic<bool> sound{true};
  // Each part checks its share of the keys and of the lines; the ranges
  // tile the table when each key's range ends where the next begins,
  // which the ranges' own bounds and the parts' shared edges give.
  RunParts(parts, [&](unsigned part) {
    const auto kf = static_cast<uint32_t>(uint64_t{index.keys()} * part / parts);
    const auto kl = static_cast<uint32_t>(uint64_t{index.keys()} * (part + 1) / parts);
    const auto lf = static_cast<uint32_t>(uint64_t{index.lines()} * part / parts);
    const auto ll = static_cast<uint32_t>(uint64_t{index.lines()} * (part + 1) / parts);
    if (!KeysSound(index, kf, kl) || !LinesSound(index, image, lf, ll))
      sound.store(false, std::memory_order_relaxed);
  });
  return sound.load();
}

namespace {
thread_local uint64_t postings_handed_out = 0;
}  // namespace

void KeyPostings(const QueryIndex& index, uint32_t k, const uint32_t*& begin,
                 const uint32_t*& end) {
  const uint32_t* keys = index.key_table();
  const uint32_t total = index.postings();
  uint32_t a = k < index.keys() ? keys[2 * k + 1] >> 8 : total;
  uint32_t b = k < index.keys() ? keys[2 * k + 3] >> 8 : total;
  a = std::min(a, total);
  b = std::clamp(b, a, total);
  begin = index.posting_table() + a;
  end = index.posting_table() + b;
  postings_handed_out += b - a;
}

uint64_t PostingsHandedOut() { return postings_handed_out; }

namespace {

// Negative when key k sorts before key; prefix: a key that begins with it
// counts as equal.
int CompareKeyTo(const QueryIndex& index, std::string_view image, uint32_t k,
                 std::string_view key, bool prefix) {
  std::string_view text = KeyText(index, image, k);
  if (prefix && text.size() > key.size()) text = text.substr(0, key.size());
  return FoldedCompare(text, key);
}

}  // namespace

namespace {

// Narrows the keys [lo, hi) that may equal key (or begin with it) by the
// samples: a sampled key whose folded first bytes (as many as key has,
// for a prefix) sort before key's sorts before key, one whose bytes sort
// after it sorts after it. Of a hostile table the range is only other
// keys, never outside [lo, hi).
void NarrowBySamples(const QueryIndex& index, std::string_view key, bool prefix, uint32_t& lo,
                     uint32_t& hi) {
  if (lo >= hi) return;
  const uint32_t* samples = index.key_samples();
  uint64_t want = 0, unused = 0;
  FoldedPrefix(reinterpret_cast<const uint8_t*>(key.data()),
               static_cast<uint32_t>(std::min<std::size_t>(key.size(), 16)), want, unused);
  const uint64_t mask = prefix && key.size() < 8 ? ~uint64_t{0} << (8 * (8 - key.size())) : ~uint64_t{0};
  want &= mask;
  auto sample = [&](uint32_t j) { return (uint64_t{samples[2 * j]} << 32 | samples[2 * j + 1]) & mask; };
  // The samples of keys within [lo, hi).
  const uint32_t from = (lo + kKeySampleEvery - 1) / kKeySampleEvery;
  const uint32_t to = (hi - 1) / kKeySampleEvery + 1;
  if (from >= to) return;
  uint32_t a = from, b = to;  // the first sample not before key
  while (a < b) {
    const uint32_t mid = a + (b - a) / 2;
    if (sample(mid) < want) a = mid + 1;
    else b = mid;
  }
  uint32_t c = a, d = to;  // the first sample after key
  while (c < d) {
    const uint32_t mid = c + (d - c) / 2;
    if (sample(mid) <= want) c = mid + 1;
    else d = mid;
  }
  if (a > from) lo = std::max(lo, (a - 1) * kKeySampleEvery + 1);
  if (c < to) hi = std::min(hi, c * kKeySampleEvery);
  if (lo > hi) lo = hi;
}

}  // namespace

void FindKeys(const QueryIndex& index, std::string_view image, KeyKind kind, std::string_view key,
              bool prefix, uint32_t& first, uint32_t& last) {
  uint32_t end = std::min(index.kind_last(kind), index.keys());
  uint32_t lo = std::min(index.kind_first(kind), end), hi = end;
  NarrowBySamples(index, key, prefix, lo, hi);
  end = hi;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (CompareKeyTo(index, image, mid, key, prefix) < 0) lo = mid + 1;
    else hi = mid;
  }
  first = lo;
  // Keys are distinct: one equal to the text is all there is, whatever a
  // hostile table repeats (the order is not checked at open: it costs a
  // read of every key's text). So an exact key needs no second search,
  // whose every step would read another key's text.
  if (!prefix) {
    last = first < end && CompareKeyTo(index, image, first, key, false) == 0 ? first + 1 : first;
    return;
  }
  hi = end;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (CompareKeyTo(index, image, mid, key, prefix) <= 0) lo = mid + 1;
    else hi = mid;
  }
  last = lo;
}

std::string QueryIndexName(const std::string& dictionary) {
  std::string name = IndexName(dictionary);
  return name.substr(0, name.size() - 4) + ".zkq";
}

LineFields FieldsOf(std::string_view line) {
  LineFields f;
  const std::size_t space = line.find(' ');
  const std::size_t slash = line.find('/');
  if (space == std::string_view::npos || slash == std::string_view::npos || slash < space) return f;
  f.headword = line.substr(0, space);
  f.glosses = line.substr(slash);
  const std::size_t open = line.find('[', space);
  const std::size_t close = line.find(']', space);
  if (open != std::string_view::npos && close != std::string_view::npos && open < close && close < slash) {
    f.readings = line.substr(open + 1, close - open - 1);
    f.readings_at = open + 1;
  }
  return f;
}

uint32_t FoldKeyOfLine(const QueryIndex& index, uint32_t line_no) {
  const uint32_t* table = index.fold_table();
  std::size_t lo = 0, hi = index.fold_count();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (table[2 * mid] < line_no) lo = mid + 1;
    else hi = mid;
  }
  return lo < index.fold_count() && table[2 * lo] == line_no ? table[2 * lo + 1] : 0;
}

uint32_t FoldKeyOf(std::string_view line) {
  const LineFields f = FieldsOf(line);
  if (f.readings.empty()) return 0;
  uint32_t h = 2166136261u;
  auto mix = [&h](std::string_view bytes) {
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  };
  mix(f.headword);
  h = (h ^ 0x100u) * 16777619u;  // apart from any byte, so that the two fields cannot run together
  mix(f.glosses);
  return h | 1;
}

}  // namespace zelk
