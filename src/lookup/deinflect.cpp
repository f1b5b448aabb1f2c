// Deinflection: a cheapest-first search over the rule table, and the part-of-speech classes of a dictionary line.
#include "lookup/deinflect.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "lookup/deinflect_rules.h"
#include "query/entry_parts.h"

namespace zelk {

namespace {

size_t EucCharLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  return lead == 0x8F ? 3 : 2;  // JIS X 0212 takes three bytes, the rest two
}

// Whether a character of the EUC-JP text s begins at byte pos; an ending
// that matches bytes from the middle of a character is no ending.
bool StartsCharacter(std::string_view s, size_t pos) {
  size_t i = 0;
  while (i < pos) i += EucCharLength(static_cast<unsigned char>(s[i]));
  return i == pos;
}

// The last character of s as a number (its bytes, at most three); 0 for none.
uint32_t LastCharacter(std::string_view s) {
  size_t i = 0, last = 0;
  while (i < s.size()) {
    last = i;
    i += EucCharLength(static_cast<unsigned char>(s[i]));
  }
  if (i != s.size() || s.empty()) return 0;  // cut short: no whole last character
  uint32_t code = 0;
  for (size_t k = last; k < s.size(); ++k) code = code << 8 | static_cast<unsigned char>(s[k]);
  return code;
}

// The rules by the last character of their FROM, each list in table order
// and holding the rules without an ending too, so that only the rules that
// can match a form's ending are tried; and each rule's label, by its place
// in the table.
struct RuleIndex {
  std::unordered_map<uint32_t, std::vector<const DeinflectRule*>> by_last;
  std::vector<const DeinflectRule*> without_ending;
  std::vector<std::string> labels;
  std::vector<uint8_t> short_causative;  // by place: the rule is the short causative
  std::vector<uint8_t> passive;          // by place: the rule is the passive
  const DeinflectRule* first = nullptr;

  const std::vector<const DeinflectRule*>& Candidates(std::string_view text) const {
    auto bucket = by_last.find(LastCharacter(text));
    return bucket != by_last.end() ? bucket->second : without_ending;
  }
  const std::string& Label(const DeinflectRule& rule) const { return labels[&rule - first]; }
  uint32_t Place(const DeinflectRule& rule) const { return static_cast<uint32_t>(&rule - first); }
};

// The rule names of the short causative and of the passive of a godan
// verb: a short causative has no passive of its own (書かされる is the
// causative-passive's own rule; 話さされる and 食べさされる are no forms).
constexpr std::string_view kShortCausative = "causative (short)";
constexpr std::string_view kPassive = "passive";

const RuleIndex& Rules() {
  static const RuleIndex index = [] {
    RuleIndex r;
    const std::vector<DeinflectRule>& table = DeinflectRules();
    r.first = table.data();
    r.labels.reserve(table.size());
    for (const DeinflectRule& rule : table) {
      r.labels.push_back(ChainLabel(rule.name));
      r.short_causative.push_back(rule.name == kShortCausative);
      r.passive.push_back(rule.name == kPassive);
      if (rule.from.empty())
        r.without_ending.push_back(&rule);
      else
        r.by_last[LastCharacter(rule.from)].push_back(&rule);
    }
    for (auto& [last, rules] : r.by_last) {
      rules.insert(rules.end(), r.without_ending.begin(), r.without_ending.end());
      std::sort(rules.begin(), rules.end());  // the table is one array: its order
    }
    return r;
  }();
  return index;
}

// Whether text ends with end, compared from the back: the rules tried on a
// form share its last character, so they differ soonest before it, and
// these endings are too short for a call to pay.
bool EndsWith(std::string_view text, std::string_view end) {
  if (end.size() > text.size()) return false;
  const char* t = text.data() + (text.size() - end.size());
  for (size_t k = end.size(); k > 0; --k)
    if (t[k - 1] != end[k - 1]) return false;
  return true;
}

// The stem left when rule is undone on form (its text before rule.from);
// npos when the rule does not apply.
size_t UndoneStem(const RuleIndex& index, const DeinflectRule& rule, const ReachedForm& form) {
  const std::string& text = form.text;
  if ((rule.in & form.classes) == 0 || !EndsWith(text, rule.from)) return std::string::npos;
  // Whether form was reached by undoing a passive: its last named rule is
  // one, and only a stem row (which is silent) came after it.
  if (index.short_causative[index.Place(rule)] && form.from_passive) return std::string::npos;
  if (rule.from.empty() && form.steps == 0) return std::string::npos;  // never to the word as typed
  size_t stem = text.size() - rule.from.size();
  if (!StartsCharacter(text, stem) || stem + rule.to.size() == 0) return std::string::npos;
  return stem;
}

// The form that undoing rule on the form at parent gives, its text already
// in result. A stem row is named only as the outermost rule (see
// IsStemRule), where it is a step of its own.
void Undo(const RuleIndex& index, const DeinflectRule& rule, const ReachedForm& form,
          uint32_t parent, ReachedForm* result) {
  const bool stem_row = IsStemRule(rule);
  const bool named = form.steps == 0 || !stem_row;
  result->classes = rule.out;
  result->cost = form.cost + rule.cost + (form.steps == 0 && stem_row ? kOutermostStemCost : 0);
  result->parent = parent;
  result->rule = index.Place(rule);
  result->outermost = form.steps == 0 ? result->rule : form.outermost;
  result->steps = static_cast<uint8_t>(form.steps + 1);
  result->from_passive = named ? index.passive[result->rule] != 0 : form.from_passive;
  // A stem that is no word of its own (the irrealis and continuative
  // stems, and a te-form that an ending replaced) takes no step: the stem
  // row after it carries the step on to the form it comes from.
  const bool to_stem = (rule.out & ~word_class::kStems) == 0;
  const bool kept_te = (rule.out & word_class::kTe) && rule.to.empty();
  result->stem_hidden = to_stem && !kept_te;
}

// Forms found but not yet taken, at most this many times the forms taken.
constexpr size_t kPoolPerForm = 24;

// The order of the waiting heap: cheapest first, then first found.
bool WaitsLonger(const std::pair<int, size_t>& a, const std::pair<int, size_t>& b) {
  return a.first != b.first ? a.first > b.first : a.second > b.second;
}

uint32_t FormHash(std::string_view text, WordClasses classes) {
  uint32_t h = 2166136261u ^ classes;  // FNV-1a
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// The slot of (text, classes) in s.taken: the one that holds it, or the
// empty one where it would go.
size_t TakenSlot(const DeinflectSearch& s, std::string_view text, WordClasses classes) {
  const size_t mask = s.taken.size() - 1;
  for (size_t at = FormHash(text, classes) & mask;; at = (at + 1) & mask) {
    const uint32_t k = s.taken[at];
    if (k == 0) return at;
    const ReachedForm& f = s.reached[k - 1];
    if (f.classes == classes && f.text == text) return at;
  }
}

bool Taken(const DeinflectSearch& s, std::string_view text, WordClasses classes) {
  return s.taken[TakenSlot(s, text, classes)] != 0;
}

// Enters s.reached's last form in s.taken (it is not there yet), with room
// made first.
void EnterTaken(DeinflectSearch& s) {
  if (2 * s.reached.size() > s.taken.size()) {
    s.taken.assign(2 * s.taken.size(), 0);
    for (size_t k = 0; k + 1 < s.reached.size(); ++k)
      s.taken[TakenSlot(s, s.reached[k].text, s.reached[k].classes)] = static_cast<uint32_t>(k + 1);
  }
  const ReachedForm& f = s.reached.back();
  s.taken[TakenSlot(s, f.text, f.classes)] = static_cast<uint32_t>(s.reached.size());
}

// Takes the next form of the search, if any, and finds the forms one rule
// away from it; the taken form's place in reached, or npos at the end.
size_t TakeForm(DeinflectSearch& s) {
  const RuleIndex& index = Rules();
  while (!s.waiting.empty() && s.reached.size() < kMaxDeinflectForms) {
    std::pop_heap(s.waiting.begin(), s.waiting.end(), WaitsLonger);
    const size_t next = s.waiting.back().second;
    s.waiting.pop_back();
    if (Taken(s, s.pool[next].text, s.pool[next].classes)) continue;
    s.reached.push_back(std::move(s.pool[next]));
    EnterTaken(s);
    const uint32_t at = static_cast<uint32_t>(s.reached.size() - 1);
    const ReachedForm& current = s.reached.back();
    if (current.steps >= kMaxDeinflectDepth) return at;
    // The rules that may match, in table order.
    std::pair<std::string, WordClasses> key;  // a form's (text, classes), before it is made
    for (const DeinflectRule* rule : index.Candidates(current.text)) {
      const size_t stem = UndoneStem(index, *rule, current);
      if (stem == std::string::npos) continue;
      key.first.assign(current.text, 0, stem);
      key.first += rule->to;
      key.second = rule->out;
      if (Taken(s, key.first, key.second)) continue;
      if (s.pool.size() >= kPoolPerForm * kMaxDeinflectForms) break;
      ReachedForm result;
      result.text = std::move(key.first);
      Undo(index, *rule, current, at, &result);
      s.waiting.push_back({result.cost, s.pool.size()});
      std::push_heap(s.waiting.begin(), s.waiting.end(), WaitsLonger);
      s.pool.push_back(std::move(result));
    }
    return at;
  }
  return std::string::npos;
}

// The forms from the typed word to search.reached[at], the typed word first.
std::vector<const ReachedForm*> PathTo(const DeinflectSearch& search, uint32_t at) {
  std::vector<const ReachedForm*> path;
  for (;;) {
    path.push_back(&search.reached[at]);
    if (at == 0) break;
    at = search.reached[at].parent;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

DeinflectSearch StartDeinflections(std::string_view word) {
  DeinflectSearch search;
  StartDeinflections(word, search);
  return search;
}

void StartDeinflections(std::string_view word, DeinflectSearch& search) {
  search.word.clear();
  search.reached.clear();
  search.candidates.clear();
  search.pool.clear();
  search.waiting.clear();
  search.taken.assign(32, 0);
  if (word.empty() || word.size() > kMaxDeinflectWordBytes) return;
  search.word = std::string(word);
  ReachedForm typed;
  typed.text = search.word;
  typed.classes = word_class::kTyped;
  search.pool.push_back(std::move(typed));
  search.waiting.push_back({0, 0});
}

namespace {

// Whether a candidate of text and classes is among search's candidates.
// They are few (a search takes a few forms for most words and at most
// kMaxDeinflectForms), so they are looked through.
bool AlreadyGiven(const DeinflectSearch& search, std::string_view text, WordClasses classes) {
  for (const DeinflectCandidate& c : search.candidates)
    if (c.classes == classes && search.reached[c.form].text == text) return true;
  return false;
}

}  // namespace

bool NextDeinflection(DeinflectSearch& search) {
  for (;;) {
    const size_t at = TakeForm(search);
    if (at == std::string::npos) return false;
    if (at == 0) continue;
    const ReachedForm& f = search.reached[at];
    WordClasses classes = f.classes & word_class::kDictionary;
    if (classes == 0 || f.text == search.word) continue;  // an internal step, or back where it began
    if (AlreadyGiven(search, f.text, classes)) continue;
    search.candidates.push_back({static_cast<uint32_t>(at), classes});
    return true;
  }
}

Deinflection SpelledDeinflection(const DeinflectSearch& search, const DeinflectCandidate& c) {
  const RuleIndex& index = Rules();
  const std::vector<DeinflectRule>& table = DeinflectRules();
  const ReachedForm& form = search.reached[c.form];
  Deinflection d;
  d.form = form.text;
  d.classes = c.classes;
  d.cost = form.cost;
  const std::vector<const ReachedForm*> path = PathTo(search, c.form);
  d.chain.reserve(path.size() - 1);
  d.steps.reserve(path.size() - 1);
  for (size_t k = 1; k < path.size(); ++k) {
    const ReachedForm& before = *path[k - 1];
    const ReachedForm& now = *path[k];
    const DeinflectRule& rule = table[now.rule];
    const bool stem_row = IsStemRule(rule);
    if (before.steps == 0 || !stem_row) d.chain.push_back(rule.name);
    if (stem_row && before.stem_hidden && !d.steps.empty())
      d.steps.back().form = now.text;
    else
      d.steps.push_back({now.text, index.Label(rule)});
  }
  return d;
}

std::string_view OutermostRuleName(const DeinflectSearch& search, const DeinflectCandidate& c) {
  return DeinflectRules()[search.reached[c.form].outermost].name;
}

std::vector<Deinflection> Deinflect(std::string_view word) {
  DeinflectSearch search = StartDeinflections(word);
  while (NextDeinflection(search)) {
  }
  std::vector<Deinflection> candidates;
  candidates.reserve(search.candidates.size());
  for (const DeinflectCandidate& c : search.candidates)
    candidates.push_back(SpelledDeinflection(search, c));
  return candidates;
}

bool InflectsFrom(std::string_view word, std::string_view form, WordClasses classes) {
  for (const Deinflection& d : Deinflect(word))
    if (d.form == form && (d.classes & classes) != 0) return true;
  return false;
}

WordClasses LineClasses(std::string_view line) {
  WordClasses classes = 0;
  EntryParts parts;
  ReadEntry(line, parts, [&](const GlossPart& g) {
    ForEachTagOf(line, g, [&](const EntryTag& tag) { classes |= tag.word_class; });
  });
  return classes;
}

std::string ChainText(const Deinflection& d) {
  std::string text;
  for (const std::string& name : d.chain) {
    if (!text.empty()) text += " of ";
    text += name;
  }
  return text;
}

}  // namespace zelk
