// WordNet's morphology and derivational links, read in place.
#include "query/english_forms.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "dict/mapped_file.h"

namespace zelk {

namespace {

// Finds a typed English word's base forms and related nouns by searching WordNet's text files in
// place. FormsOf lowercases the word, takes bases for each part of speech from the exception lists
// or the ending rules, then follows the verbs among them from index.verb through data.verb to
// nouns in data.noun. The search helpers return views into the mapped files, valid only while
// Files lives; the results are owned strings.
enum Pos { kNoun = 0, kVerb = 1, kAdj = 2, kPosCount = 3 };
constexpr const char* kPosName[kPosCount] = {"noun", "verb", "adj"};

// A file that did not open, or is empty, gives an empty view, so searches in it find nothing.
std::string_view View(const MappedFile& f) {
  return f.IsOpen() && f.size() > 0
             ? std::string_view(reinterpret_cast<const char*>(f.data()), f.size())
             : std::string_view();
}

// The line of a sorted file whose first field is key; empty when none. The
// licence lines at the top of an index file begin with a space and sort
// before every word.
std::string_view FindLine(std::string_view file, std::string_view key) {
  // lo and hi are byte offsets: mid lands anywhere and is widened to a whole line, then lo moves
  // past that line or hi back to its start. This needs the file sorted by the bytes of its first
  // field.
  std::size_t lo = 0, hi = file.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::size_t start = file.rfind('\n', mid);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::size_t end = file.find('\n', start);
    if (end == std::string_view::npos) end = file.size();
    const std::string_view line = file.substr(start, end - start);
    const std::string_view first = line.substr(0, line.find(' '));
    if (!line.empty() && line[0] == ' ') {
      lo = end + 1;
      continue;
    }
    if (first == key) return line;
    if (first < key) lo = end + 1;
    else hi = start;
  }
  return {};
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Returns 0 for a bad digit or a value over 32 bits as well as for a real zero, so callers cannot
// tell these apart. "1f" in base 16 gives 1 * 16 + 15 = 31.
unsigned long Number(std::string_view t, int base) {
  unsigned long v = 0;
  for (char c : t) {
    int d = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
    if (d < 0 || d >= base) return 0;
    v = v * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
    if (v > 0xFFFFFFFFul) return 0;
  }
  return v;
}

// A WordNet lemma as the dictionary writes it: underscores as spaces, and
// a marker such as "(a)" after an adjective left out.
std::string Lemma(std::string_view w) {
  std::string out(w.substr(0, w.find('(')));
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

void AddOnce(std::vector<std::string>& v, std::string s) {
  if (!s.empty() && std::find(v.begin(), v.end(), s) == v.end()) v.push_back(std::move(s));
}

}  // namespace

struct WordNet::Files {
  MappedFile index[kPosCount], exc[kPosCount], data_noun, data_verb;
};

WordNet::WordNet(std::string dir) : dir_(std::move(dir)) {}
WordNet::~WordNet() = default;

// One mutex serves all WordNet objects and covers the check as well as the opening, so concurrent
// first calls map the files once. files_ is never replaced afterwards, so the reference holds for
// the object's life.
const WordNet::Files& WordNet::files() const {
  static std::mutex opening;
  std::lock_guard<std::mutex> hold(opening);
  if (!files_) {
    auto f = std::make_unique<Files>();
    for (int p = 0; p < kPosCount; ++p) {
      f->index[p].Open(dir_ + "/index." + kPosName[p]);
      f->exc[p].Open(dir_ + "/" + kPosName[p] + ".exc");
    }
    f->data_noun.Open(dir_ + "/data.noun");
    f->data_verb.Open(dir_ + "/data.verb");
    files_ = std::move(f);
  }
  return *files_;
}

EnglishForms WordNet::FormsOf(std::string_view typed) const {
  EnglishForms out;
  std::string word;
  for (char c : typed) {
    const char l = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (!((l >= 'a' && l <= 'z') || l == '-' || l == '\'')) return out;
    word += l;
  }
  if (word.size() < 2) return out;
  const Files& f = files();

  // The base forms, by part of speech: an exception list's, else WordNet's
  // rules of endings, each checked against the index of that part.
  struct Rule {
    const char* from;
    const char* to;
  };
  static constexpr Rule kNounRules[] = {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"},
                                        {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}};
  static constexpr Rule kVerbRules[] = {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""},
                                        {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}};
  static constexpr Rule kAdjRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};
  struct Rules {
    const Rule* begin;
    const Rule* end;
  };
  const Rules rules[kPosCount] = {{std::begin(kNounRules), std::end(kNounRules)},
                                  {std::begin(kVerbRules), std::end(kVerbRules)},
                                  {std::begin(kAdjRules), std::end(kAdjRules)}};
  std::vector<std::string> verbs;  // the word and its bases that are verbs
  if (!FindLine(View(f.index[kVerb]), word).empty()) verbs.push_back(word);
  out.noun = !FindLine(View(f.index[kNoun]), word).empty();
  for (int p = 0; p < kPosCount; ++p) {
    const std::string_view exc = FindLine(View(f.exc[p]), word);
    std::vector<std::string> found;
    const std::vector<std::string_view> fields = Fields(exc);
    for (std::size_t i = 1; i < fields.size(); ++i) found.emplace_back(fields[i]);
    // The rules run only when the exception list gives nothing for this part of speech; none of
    // them ends the loop, so a word may gain several bases.
    if (found.empty()) {
      for (const Rule* r = rules[p].begin; r < rules[p].end; ++r) {
        const std::string_view from = r->from;
        // At least two letters must remain before the ending, so "sing" is not cut to "s". The
        // test also keeps the position passed to compare from wrapping below zero.
        if (word.size() <= from.size() + 1 || word.compare(word.size() - from.size(), from.size(), from) != 0)
          continue;
        // "stopped" less "ed" gives "stopp", which the verb index lacks, so one p is dropped and
        // "stop" is looked up. "falling" stays "fall", because the index is asked before a letter
        // is dropped.
        std::string base = word.substr(0, word.size() - from.size()) + r->to;
        // A doubled last consonant: stopped, stopping.
        if (FindLine(View(f.index[p]), base).empty() && p == kVerb && r->to[0] == 0 &&
            base.size() >= 3 && base.back() == base[base.size() - 2])
          base.pop_back();
        if (!FindLine(View(f.index[p]), base).empty()) found.push_back(base);
      }
    }
    for (std::string& b : found) {
      if (b == word) continue;
      // verbs keeps the file's spelling, underscores included, as the key for index.verb; only the
      // returned base goes through Lemma.
      if (p == kVerb) AddOnce(verbs, b);
      AddOnce(out.bases, Lemma(b));
    }
  }

  // The nouns a verb's derivational links ("+") lead to, of that very word.
  const std::string_view data_verb = View(f.data_verb), data_noun = View(f.data_noun);
  for (const std::string& verb : verbs) {
    std::vector<std::string>& nouns = verb == word ? out.nouns : out.base_nouns;
    const std::vector<std::string_view> index = Fields(FindLine(View(f.index[kVerb]), verb));
    if (index.size() < 4) continue;
    const unsigned long synsets = Number(index[2], 10);
    // The synset offsets end the index line, so they are counted from its end: 10 fields and 3
    // synsets give fields 7, 8 and 9. The min keeps an oversized count from wrapping.
    for (std::size_t i = index.size() - std::min<std::size_t>(synsets, index.size()); i < index.size(); ++i) {
      const unsigned long offset = Number(index[i], 10);
      if (offset >= data_verb.size()) continue;
      const std::size_t end = data_verb.find('\n', offset);
      const std::vector<std::string_view> d = Fields(data_verb.substr(offset, end - offset));
      if (d.size() < 4) continue;
      const unsigned long words = Number(d[3], 16);
      std::size_t at = 4;
      unsigned long own = 0;  // the verb's number among the synset's words, from 1
      // Each word takes two fields, so the loop also leaves at on the pointer count: 2 words put
      // it at 4 + 2 * 2 = 8.
      for (unsigned long w = 1; w <= words && at + 1 < d.size(); ++w, at += 2)
        if (Lemma(d[at]) == Lemma(verb)) own = w;
      if (at >= d.size()) continue;
      const unsigned long pointers = Number(d[at], 10);
      ++at;
      for (unsigned long k = 0; k < pointers && at + 3 < d.size(); ++k, at += 4) {
        if (d[at] != "+" || d[at + 2] != "n" || d[at + 3].size() != 4) continue;
        // The four hex digits are source word, then target word. With own 1, "0102" leads to word
        // 2 of the noun synset, at field 4 + 2 * 1 = 6, while "0201" belongs to another word of
        // the verb's synset and is skipped.
        if (Number(d[at + 3].substr(0, 2), 16) != own) continue;
        const unsigned long target = Number(d[at + 3].substr(2, 2), 16);
        const unsigned long noun_at = Number(d[at + 1], 10);
        if (noun_at >= data_noun.size()) continue;
        const std::size_t noun_end = data_noun.find('\n', noun_at);
        const std::vector<std::string_view> n = Fields(data_noun.substr(noun_at, noun_end - noun_at));
        const std::size_t word_field = 4 + 2 * (target - 1);
        if (target >= 1 && word_field < n.size()) AddOnce(nouns, Lemma(n[word_field]));
      }
    }
  }
  return out;
}

const WordNet& PackagedWordNet() {
  // Built on the first call and never deleted, so the reference stays valid until the process
  // ends, and later changes to the variable have no effect.
  static const WordNet* packaged = [] {
    const char* dir = std::getenv("ZELK_WORDNET");
    return new WordNet(dir && *dir ? dir : kPackagedWordNet);
  }();
  return *packaged;
}

}  // namespace zelk
