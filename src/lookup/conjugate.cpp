// The table of forms, and the rules of the deinflection table run forward to fill it.
#include "lookup/conjugate.h"

#include <bit>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "lookup/deinflect_rules.h"

namespace zelk {

namespace {

using namespace word_class;

// A cell: alternatives separated by '|', tried in turn until one makes a
// form; each a sequence of steps separated by '>', run one after another;
// each step the names of the rules it may run, separated by '/', the
// first name that fits taken. An empty alternative is the word itself.
struct RowSpec {
  std::string_view name;
  std::array<std::string_view, 4> cells;  // by kFormColumns
  bool needs_plain = false;  // the other cells only beside a plain form (no imperative of 高い)
};

constexpr std::array kRows = {
    RowSpec{"non-past", {"copula|", "negative", "polite", "polite>negative|polite negative"}},
    RowSpec{"past",
            {"past", "negative>past", "polite>past|polite past",
             "polite>negative past|polite negative past"}},
    RowSpec{"te-form", {"te-form", "negative>te-form", "polite>te-form", ""}},
    RowSpec{"potential",
            {"passive or potential/potential/potential (dekiru)", "passive or potential/potential/potential (dekiru)>negative",
             "passive or potential/potential/potential (dekiru)>polite",
             "passive or potential/potential/potential (dekiru)>polite>negative"}},
    RowSpec{"passive",
            {"passive/passive or potential", "passive/passive or potential>negative",
             "passive/passive or potential>polite", "passive/passive or potential>polite>negative"}},
    RowSpec{"causative",
            {"causative", "causative>negative", "causative>polite", "causative>polite>negative"}},
    RowSpec{"volitional", {"volitional", "negative volitional", "polite>volitional", ""}},
    RowSpec{"imperative",
            {"imperative", "negative imperative", "imperative -nasai",
             "negative>te-form -naide>-te kudasai (please)"},
            true},
    RowSpec{"conditional", {"conditional -ba", "negative>conditional -ba", "", ""}},
    RowSpec{"if/when", {"conditional -tara", "negative>conditional -tara", "", ""}},
};

// The suru-verb rule makes the verb of a noun that takes する.
constexpr std::string_view kSuruVerb = "suru verb";

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  while (true) {
    size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

size_t EucCharLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  return lead == 0x8F ? 3 : 2;
}

// Whether a character of EUC-JP text begins at byte pos.
bool StartsCharacter(std::string_view s, size_t pos) {
  size_t i = 0;
  while (i < pos) i += EucCharLength(static_cast<unsigned char>(s[i]));
  return i == pos;
}

// A form being made: its text, the classes it has, and what it took.
struct Made {
  std::string text;
  WordClasses classes = 0;
  int cost = 0;
  int rules = 0;
  int breadth = 0;   // classes the step's first rule is written for: fewer, more its own
  size_t order = 0;  // the table position of the step's last rule, for ties
};

// The form that running rule forward on made gives, if the rule fits it.
std::optional<Made> RunForward(const DeinflectRule& rule, const Made& made) {
  if ((rule.out & made.classes) == 0 || !made.text.ends_with(rule.to)) return std::nullopt;
  const size_t stem = made.text.size() - rule.to.size();
  if (!StartsCharacter(made.text, stem) || stem + rule.from.size() == 0) return std::nullopt;
  Made next;
  next.text = made.text.substr(0, stem) + rule.from;
  next.classes = rule.in;
  next.cost = made.cost + rule.cost;
  next.rules = made.rules + 1;
  next.breadth = std::popcount(rule.out);
  next.order = static_cast<size_t>(&rule - DeinflectRules().data());
  return next;
}

bool Better(const Made& a, const Made& b) {
  if (a.cost != b.cost) return a.cost < b.cost;
  if (a.rules != b.rules) return a.rules < b.rules;
  if (a.breadth != b.breadth) return a.breadth < b.breadth;
  return a.order < b.order;
}

// The rules of the table by name, in table order, and its stem rows.
struct RulesByName {
  std::map<std::string, std::vector<const DeinflectRule*>, std::less<>> named;
  std::vector<const DeinflectRule*> stems;
};

const RulesByName& Named() {
  static const RulesByName rules = [] {
    RulesByName r;
    for (const DeinflectRule& rule : DeinflectRules()) {
      r.named[rule.name].push_back(&rule);
      if (IsStemRule(rule)) r.stems.push_back(&rule);
    }
    return r;
  }();
  return rules;
}

// One step: a rule of one of the names, on the form or on a stem of it.
std::optional<Made> RunStep(std::string_view names, const Made& made) {
  const RulesByName& rules = Named();
  for (std::string_view name : Split(names, '/')) {
    const auto found = rules.named.find(name);
    if (found == rules.named.end()) continue;
    std::optional<Made> best;
    auto consider = [&](std::optional<Made> m) {
      if (m && (!best || Better(*m, *best))) best = std::move(m);
    };
    for (const DeinflectRule* rule : found->second) consider(RunForward(*rule, made));
    for (const DeinflectRule* stem_row : rules.stems) {
      if (stem_row->name == name) continue;  // taken above as a rule of the name
      std::optional<Made> stem = RunForward(*stem_row, made);
      if (!stem) continue;
      for (const DeinflectRule* rule : found->second) {
        std::optional<Made> m = RunForward(*rule, *stem);
        if (m) m->breadth = stem->breadth;
        consider(std::move(m));
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

// The form of one cell (empty when none of its alternatives fits).
std::string MakeCell(std::string_view cell, const Made& word) {
  if (cell.empty()) return {};
  for (std::string_view alternative : Split(cell, '|')) {
    if (alternative.empty()) return word.text;
    std::optional<Made> made = word;
    for (std::string_view step : Split(alternative, '>')) {
      made = RunStep(step, *made);
      if (!made) break;
    }
    // A form the word as typed could not be (a bare stem) is no form.
    if (made && (made->classes & kTyped) != 0) return made->text;
  }
  return {};
}

// The verb that a noun taking する makes, by the table's own rule.
std::optional<Made> SuruVerbOf(std::string_view noun) {
  return RunStep(kSuruVerb, Made{std::string(noun), kVs});
}

constexpr std::string_view kIi = "\xA4\xA4\xA4\xA4";  // いい
constexpr std::string_view kYo = "\xA4\xE8";          // よ

}  // namespace

std::vector<WordClasses> ConjugableKinds(WordClasses classes) {
  std::vector<WordClasses> kinds;
  for (WordClasses bit = 1; bit != 0 && bit <= kDictionary; bit <<= 1)
    if (classes & bit & kDictionary) kinds.push_back(bit);
  return kinds;
}

std::string InflectingSpelling(std::string_view word, WordClasses kind) {
  std::string spelling(word);
  if (kind == kAdjIx && spelling.ends_with(kIi))
    spelling.replace(spelling.size() - kIi.size(), kYo.size(), kYo);
  return spelling;
}

Conjugation Conjugate(std::string_view word, WordClasses kind) {
  Conjugation c;
  c.word = word;
  c.kind = kind;
  if (word.empty() || (kind & kDictionary) == 0 || (kind & (kind - 1)) != 0) return c;
  Made base{std::string(word), kind};
  if (kind == kVs) {
    std::optional<Made> verb = SuruVerbOf(word);
    if (!verb) return c;
    base = Made{verb->text, verb->classes};
  }
  // いい has forms of its own only where the table gives adj-ix a rule;
  // the others are those of よい.
  std::optional<Made> fallback;
  if (kind == kAdjIx) fallback = Made{InflectingSpelling(word, kind), kAdjI};
  for (const RowSpec& spec : kRows) {
    FormRow row{spec.name, {}};
    bool any = false;
    for (size_t i = 0; i < spec.cells.size(); ++i) {
      row.cells[i] = MakeCell(spec.cells[i], base);
      if (row.cells[i].empty() && fallback) row.cells[i] = MakeCell(spec.cells[i], *fallback);
      any = any || !row.cells[i].empty();
    }
    if (spec.needs_plain && row.cells[0].empty()) any = false;
    if (any) c.rows.push_back(std::move(row));
  }
  return c;
}

}  // namespace zelk
