// zelk-find --components: the component search of the core, printed.
#include "components_out.h"

#include "file_source.h"
#include "kanji_out.h"

namespace zelk {

namespace {

constexpr std::size_t kMeaningsShown = 3;

std::string Utf8(std::string_view euc) {
  std::string out;
  EucToUtf8().Append(euc, out);
  return out;
}

// The bound most counts items, not characters. The separator goes before each item but the first,
// so none trails: three meanings with most 2 give "a; b".
std::string Joined(const std::vector<std::string_view>& list, const char* separator, std::size_t most) {
  std::string out;
  for (std::size_t i = 0; i < list.size() && i < most; ++i) {
    if (i > 0) out += separator;
    out += Utf8(list[i]);
  }
  return out;
}

}  // namespace

std::string ComponentKanjiLine(const KanjiEntry& e, bool tsv) {
  // The order here is the order of the columns. A stroke count of 0 becomes an empty field, shown
  // as "-" in the plain layout and left empty between tabs.
  const std::string fields[] = {
      Utf8(e.kanji), e.strokes ? std::to_string(e.strokes) : std::string(),
      Joined(e.on, tsv ? " " : "\xE3\x80\x81", SIZE_MAX), Joined(e.kun, tsv ? " " : "\xE3\x80\x81", SIZE_MAX),
      Joined(e.meanings, "; ", tsv ? SIZE_MAX : kMeaningsShown)};
  std::string b;
  for (const std::string& f : fields) {
    // The fields lie in one array, so comparing addresses finds the first one without a counter.
    if (&f != &fields[0]) b += tsv ? "\t" : "  ";
    if (!tsv && f.empty()) b += '-';
    // A tab inside a field would add a column, so it becomes a space.
    for (char c : f) b += c == '\t' ? ' ' : c;
  }
  b += '\n';
  return b;
}

bool ShowComponentKanji(const FindOptions& opt, const std::string& dictionary, Writer& out) {
  ComponentQuery query;
  std::string error;
  for (const std::string& w : opt.words)
    if (!SplitComponents(w, query.components, error)) throw FindError{error};
  if (!opt.strokes.empty() && !ParseStrokeRange(opt.strokes, query.strokes, error)) throw FindError{error};
  Kanjidic kanjidic;
  LoadKanjidicFor(opt, dictionary, kanjidic);
  KanjiComponents components;
  if (!components.Read(KanjiComponentsText(), kanjidic, error)) throw FindError{error};
  ComponentAnswer answer;
  if (!components.Search(query, answer, error)) throw FindError{error};
  long shown = 0;
  for (const KanjiEntry* e : answer.kanji) {
    // A negative limit sets no bound. With limit 0 nothing is printed, but the result is still
    // true when kanji were found.
    if (opt.limit >= 0 && shown >= opt.limit) break;
    if (!opt.count) out.Put(ComponentKanjiLine(*e, opt.tsv));
    ++shown;
  }
  // The count is that of the whole answer, whatever the limit.
  if (opt.count) out.Put(std::to_string(answer.kanji.size()) + "\n");
  return !answer.kanji.empty();
}

}  // namespace zelk
