// The chain of a deinflection as a learner reads it: its labels and its one-line form.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/deinflect.h"

namespace zelk {

namespace {

// The names whose English is all in their romaji: what the ending does.
struct NamedLabel {
  std::string_view name;
  std::string_view label;
};
constexpr std::array kSpelledOut = {
    NamedLabel{"-te iku", "going on"},
    NamedLabel{"-te ku (-te iku)", "going on"},
    NamedLabel{"-te kuru", "coming to"},
    NamedLabel{"-te kureru", "done for me"},
    NamedLabel{"-te ageru", "done for someone"},
    NamedLabel{"-te morau", "have it done"},
    NamedLabel{"-te itadaku", "have it done (humble)"},
    NamedLabel{"-te kudasaru", "done for me (honorific)"},
    NamedLabel{"-cha (-te wa)", "if it is done (contracted)"},
    NamedLabel{"suru verb", "verb with \xA4\xB9\xA4\xEB"},  // する in EUC-JP
};

// Whether a word of a name is romaji: an ending written "-te", or a
// prefix written "o-".
bool IsRomajiWord(std::string_view word) {
  return !word.empty() && (word.front() == '-' || word.back() == '-');
}

// The words of text before its first romaji one (the romaji of an ending
// runs to the end: "progressive -te oru"), joined by single spaces.
std::string EnglishWords(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    size_t end = text.find(' ');
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    if (IsRomajiWord(word)) break;
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

}  // namespace

std::string ChainLabel(std::string_view rule_name) {
  for (const NamedLabel& n : kSpelledOut)
    if (n.name == rule_name) return std::string(n.label);
  // "MAIN (NOTE)": a note that holds romaji only names the ending again.
  std::string_view main = rule_name, note;
  if (size_t open = rule_name.find(" ("); open != std::string_view::npos && rule_name.back() == ')') {
    main = rule_name.substr(0, open);
    note = rule_name.substr(open + 2, rule_name.size() - open - 3);
  }
  std::string english = EnglishWords(main);
  std::string note_english = EnglishWords(note);
  if (note_english != note) note_english.clear();  // a note with romaji in it: "(-neba naranai)"
  if (english.empty()) return note_english.empty() ? std::string(rule_name) : note_english;
  if (!note_english.empty()) english += " (" + note_english + ")";
  return english;
}

std::string ChainLine(std::string_view word, const std::vector<ChainStep>& steps) {
  if (steps.empty()) return {};
  static constexpr std::string_view kArrow = " \xA2\xAB ";  // ← in EUC-JP
  std::string line(word);
  for (const ChainStep& step : steps) {
    line += kArrow;
    line += step.form;
    line += " (";
    line += step.label;
    line += ')';
  }
  return line;
}

}  // namespace zelk
