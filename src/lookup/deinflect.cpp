// Deinflection: a breadth-first search over the rule table, and the part-of-speech classes of a dictionary line.
#include "lookup/deinflect.h"

#include <set>
#include <utility>

#include "lookup/deinflect_rules.h"

namespace zelk {

namespace {

// A form reached by the search, with the classes it has and how it was reached.
struct Form {
  std::string text;
  WordClasses classes = 0;
  std::vector<std::string> chain;
};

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

// The form that undoing rule on form gives; false when the rule does not apply.
bool Undo(const DeinflectRule& rule, const Form& form, Form* result) {
  const std::string& text = form.text;
  if ((rule.in & form.classes) == 0 || !text.ends_with(rule.from)) return false;
  size_t stem = text.size() - rule.from.size();
  if (!StartsCharacter(text, stem) || stem + rule.to.size() == 0) return false;
  result->text = text.substr(0, stem) + rule.to;
  result->classes = rule.out;
  result->chain = form.chain;
  result->chain.push_back(rule.name);
  return true;
}

// Every form reachable from word, breadth first, each (text, classes) once; the first is word itself.
std::vector<Form> Reach(std::string_view word) {
  std::vector<Form> forms{{std::string(word), word_class::kAny, {}}};
  std::set<std::pair<std::string, WordClasses>> seen{{forms[0].text, forms[0].classes}};
  for (size_t next = 0; next < forms.size(); ++next) {
    if (forms[next].chain.size() >= kMaxDeinflectDepth) break;  // the rest are as deep
    const Form current = forms[next];  // forms grows below
    for (const DeinflectRule& rule : DeinflectRules()) {
      Form result;
      if (!Undo(rule, current, &result)) continue;
      if (!seen.emplace(result.text, result.classes).second) continue;
      if (forms.size() >= kMaxDeinflectForms) return forms;
      forms.push_back(std::move(result));
    }
  }
  return forms;
}

// The classes of one parenthesised group such as "v1,vt".
WordClasses GroupClasses(std::string_view group) {
  WordClasses classes = 0;
  while (true) {
    size_t comma = group.find(',');
    classes |= TagClass(group.substr(0, comma));
    if (comma == std::string_view::npos) return classes;
    group.remove_prefix(comma + 1);
  }
}

}  // namespace

std::vector<Deinflection> Deinflect(std::string_view word) {
  std::vector<Deinflection> candidates;
  if (word.empty() || word.size() > kMaxDeinflectWordBytes) return candidates;
  std::vector<Form> forms = Reach(word);
  std::set<std::pair<std::string, WordClasses>> given;
  for (size_t i = 1; i < forms.size(); ++i) {
    WordClasses classes = forms[i].classes & word_class::kDictionary;
    if (classes == 0 || forms[i].text == word) continue;  // an internal step, or back where it began
    if (!given.emplace(forms[i].text, classes).second) continue;
    candidates.push_back({std::move(forms[i].text), classes, std::move(forms[i].chain)});
  }
  return candidates;
}

WordClasses LineClasses(std::string_view line) {
  // '(' and ')' are ASCII, never a byte of an EUC-JP character.
  WordClasses classes = 0;
  size_t open = line.find('(');
  while (open != std::string_view::npos) {
    size_t close = line.find(')', open + 1);
    if (close == std::string_view::npos) break;
    classes |= GroupClasses(line.substr(open + 1, close - open - 1));
    open = line.find('(', close + 1);
  }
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
