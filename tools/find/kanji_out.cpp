// zelk-find --kanji: finding KANJIDIC, and each kanji's fields as a block for a learner or as tabs.
#include "kanji_out.h"

#include <algorithm>
#include <cstdio>

#include "find_error.h"
#include "query/file_source.h"

namespace zelk {

namespace {

constexpr char kBold[] = "\x1b[1m";
constexpr char kPlain[] = "\x1b[0m";

std::string Utf8(std::string_view euc) {
  std::string out;
  EucToUtf8().Append(euc, out);
  return out;
}

std::string Joined(const std::vector<std::string_view>& list, const char* separator) {
  std::string out;
  for (std::string_view s : list) {
    if (!out.empty()) out += separator;
    out += Utf8(s);
  }
  return out;
}

std::string Number(int n) { return n == 0 ? std::string() : std::to_string(n); }

}  // namespace

std::string KanjiBlock(const KanjiEntry& e, bool tsv, bool color) {
  std::string radical =
      e.radical == 0 ? std::string() : std::to_string(e.radical) + " " + std::string(RadicalOf(e.radical));
  if (e.nelson_radical != e.radical && e.nelson_radical != 0)
    radical += " (Nelson: " + std::to_string(e.nelson_radical) + " " +
               std::string(RadicalOf(e.nelson_radical)) + ")";
  std::string b;
  if (tsv) {
    const std::string fields[] = {
        Utf8(e.kanji),        Joined(e.meanings, "; "), Joined(e.on, " "),  Joined(e.kun, " "),
        Number(e.strokes),    Number(e.grade),          Number(e.jlpt),     Number(e.frequency),
        Number(e.radical),    std::string(RadicalOf(e.radical)),            Joined(e.nanori, " "),
        Number(e.nelson_radical)};
    for (const std::string& f : fields) {
      if (&f != &fields[0]) b += '\t';
      for (char c : f) b += c == '\t' ? ' ' : c;
    }
    b += '\n';
    return b;
  }
  if (color) b += kBold;
  b += Utf8(e.kanji);
  if (color) b += kPlain;
  b += '\n';
  auto line = [&](const char* label, const std::string& value) {
    char head[16];
    std::snprintf(head, sizeof head, "  %-11s", label);
    b += head;
    b += value.empty() ? "-" : value;
    b += '\n';
  };
  line("meanings", Joined(e.meanings, "; "));
  line("on", Joined(e.on, ", "));
  line("kun", Joined(e.kun, ", "));
  if (!e.nanori.empty()) line("names", Joined(e.nanori, ", "));
  line("strokes", Number(e.strokes));
  line("grade", GradeText(e.grade));
  line("JLPT", Number(e.jlpt));
  line("frequency", Number(e.frequency));
  line("radical", radical);
  return b;
}

bool ShowKanji(const FindOptions& opt, const std::string& dictionary, bool color, Writer& out) {
  // The words first, so that a word without an EUC-JP form fails before any output.
  std::vector<std::string> words;
  try {
    for (const std::string& w : opt.words) words.push_back(Utf8ToEuc(w));
  } catch (const QueryError& e) {
    throw FindError{e.message};
  }
  const std::string path = KanjidicPath(opt.kanjidic, dictionary);
  if (path.empty())
    throw FindError{"no KANJIDIC: none beside " + dictionary +
                    "; give --kanjidic FILE or install the kanjidic package"};
  Kanjidic kanjidic;
  std::string error;
  if (!kanjidic.Load(path, error)) throw FindError{error};

  std::vector<std::string> seen;
  long shown = 0;
  for (const std::string& word : words) {
    for (std::string_view c : KanjiOfWord(word)) {
      if (opt.limit >= 0 && shown >= opt.limit) break;
      if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
      seen.emplace_back(c);
      const KanjiEntry* e = kanjidic.Find(c);
      if (!e) {
        std::fprintf(stderr, "%s: %s is not in %s\n", kProgram, Utf8(c).c_str(), path.c_str());
        continue;
      }
      if (!opt.count) {
        if (shown > 0 && !opt.tsv) out.Put("\n");
        out.Put(KanjiBlock(*e, opt.tsv, color));
      }
      ++shown;
    }
  }
  if (opt.count) out.Put(std::to_string(shown) + "\n");
  return shown > 0;
}

}  // namespace zelk
