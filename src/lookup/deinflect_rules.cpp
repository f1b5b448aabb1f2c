// The deinflection rule table: class names, the parser of the rule file, and the compiled-in table.
#include "lookup/deinflect_rules.h"

#include <array>
#include <utility>

namespace zelk {

namespace {

using namespace word_class;

struct NamedClass {
  std::string_view name;
  WordClasses bit;
};

// The class names of the rule file that are no EDICT tag: the tags' own
// classes come from the tag table.
constexpr std::array kInternalClasses = {
    NamedClass{"masu", kMasu},     NamedClass{"final", kFinal}, NamedClass{"a-stem", kAStem},
    NamedClass{"godan-a", kGodanA},
    NamedClass{"i-stem", kIStem},  NamedClass{"te", kTe},
};

template <size_t N>
WordClasses Find(const std::array<NamedClass, N>& table, std::string_view name) {
  for (const NamedClass& c : table)
    if (c.name == name) return c.bit;
  return 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits off the next blank-separated field of *rest; empty when none is left.
std::string_view NextField(std::string_view* rest) {
  size_t start = 0;
  while (start < rest->size() && IsBlank((*rest)[start])) ++start;
  size_t end = start;
  while (end < rest->size() && !IsBlank((*rest)[end])) ++end;
  std::string_view field = rest->substr(start, end - start);
  rest->remove_prefix(end);
  return field;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The classes of a comma-separated list; 0 if the list is empty or names an unknown class.
WordClasses ClassList(std::string_view list) {
  WordClasses classes = 0;
  while (true) {
    size_t comma = list.find(',');
    WordClasses bit = RuleClassNamed(list.substr(0, comma));
    if (bit == 0) return 0;
    classes |= bit;
    if (comma == std::string_view::npos) return classes;
    list.remove_prefix(comma + 1);
  }
}

// The cost field: a number from 0 to kMaxRuleCost; -1 when it is not one.
int Cost(std::string_view field) {
  if (field.empty() || field.size() > 3) return -1;
  int cost = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    cost = cost * 10 + (c - '0');
  }
  return cost <= kMaxRuleCost ? cost : -1;
}

// Parses one rule line; returns the reason when it is malformed.
std::string ParseRule(std::string_view line, DeinflectRule* rule) {
  std::string_view from = NextField(&line);
  std::string_view to = NextField(&line);
  std::string_view in = NextField(&line);
  std::string_view out = NextField(&line);
  std::string_view cost = NextField(&line);
  std::string_view name = Trimmed(line);
  if (name.empty()) return "expected FROM TO IN OUT COST NAME";
  rule->from = from == "-" ? std::string() : std::string(from);
  rule->to = to == "-" ? std::string() : std::string(to);
  rule->in = ClassList(in);
  rule->out = ClassList(out);
  rule->cost = Cost(cost);
  rule->name = name;
  if (rule->in == 0) return "unknown class in IN: " + std::string(in);
  if (rule->out == 0) return "unknown class in OUT: " + std::string(out);
  if (rule->cost < 0)
    return "COST is not a number from 0 to " + std::to_string(kMaxRuleCost) + ": " +
           std::string(cost);
  if (rule->from == rule->to) return "FROM and TO are the same";
  return {};
}

struct Table {
  std::vector<DeinflectRule> rules;
  std::string error;
};

Table LoadTable() {
  Table table;
  if (!ParseDeinflectRules(DeinflectRulesText(), &table.rules, &table.error)) table.rules.clear();
  return table;
}

const Table& CompiledTable() {
  static const Table table = LoadTable();
  return table;
}

}  // namespace

WordClasses RuleClassNamed(std::string_view name) {
  WordClasses bit = TagClass(name);
  return bit != 0 ? bit : Find(kInternalClasses, name);
}

WordClasses TagClass(std::string_view tag) {
  const EntryTag* t = FindEntryTag(tag);
  return t ? t->word_class : 0;
}

std::string_view ClassTagName(WordClasses bit) {
  for (const EntryTag& t : EntryTags())
    if (t.word_class == bit) return t.tag;
  return {};
}

bool ParseDeinflectRules(std::string_view text, std::vector<DeinflectRule>* rules,
                         std::string* error) {
  int line_number = 0;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    ++line_number;
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    DeinflectRule rule;
    std::string reason = ParseRule(line, &rule);
    if (!reason.empty()) {
      *error = "line " + std::to_string(line_number) + ": " + reason;
      return false;
    }
    rules->push_back(std::move(rule));
  }
  return true;
}

const std::vector<DeinflectRule>& DeinflectRules() { return CompiledTable().rules; }

const std::string& DeinflectRulesError() { return CompiledTable().error; }

}  // namespace zelk
