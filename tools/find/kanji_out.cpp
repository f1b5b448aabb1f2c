// zelk-find --kanji: finding KANJIDIC, and each kanji's fields as a block for a learner or as tabs.
#include "kanji_out.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "file_source.h"
#include "platform/ordinary_file.h"
#include "query/entry_parts.h"
#include "query/kanji_words.h"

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

// Zero stands for a value the entry does not have: it becomes an empty string, which KanjiBlock
// prints as "-" in the block and leaves as an empty field with tsv.
std::string Number(int n) { return n == 0 ? std::string() : std::to_string(n); }

// The components of a kanji as shown, separated by spaces.
std::string ComponentsText(const KanjiComponents& components, std::string_view kanji) {
  std::string out;
  for (int i : components.ComponentsOf(kanji)) {
    if (!out.empty()) out += ' ';
    // The shown form is appended as it is, while the fields of a KanjiEntry go through Utf8 first.
    out += components.components()[static_cast<std::size_t>(i)].shown;
  }
  return out;
}

// The lines of the dictionary that hold one of the kanji's bytes, each
// with its newline: what the words of those kanji are found in. Empty when
// the dictionary cannot be read (the words are then left out) or is
// KANJIDIC itself.
std::string LinesWithKanji(const std::string& dictionary, const std::vector<std::string>& kanji) {
  // The unique_ptr closes the stream on every return below, the early one for KANJIDIC included.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenOrdinaryStream(dictionary, "rb"), std::fclose);
  if (!f) return {};
  std::string text, out;
  char buf[1 << 16];
  // The whole file is gathered before it is split, since a line may straddle two reads.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) text.append(buf, n);
  if (IsKanjidic(text)) return {};
  std::size_t at = 0;
  while (at < text.size()) {
    // A last line without a newline is kept too: find gives npos, min cuts it to the size, and at
    // then passes the end and stops the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    for (const std::string& k : kanji) {
      // This compares bytes, not characters, so it can also match the second byte of one character
      // and the first of the next. The result may hold lines without the kanji, but it misses none
      // that have it.
      if (line.find(k) != std::string_view::npos) {
        out.append(line);
        out += '\n';
        // One match is enough: a line holding several of the kanji is copied once.
        break;
      }
    }
    at = end + 1;
  }
  return out;
}

// The commonest words of a kanji, a line each: "猫 (ねこ) cat".
std::string WordsText(const KanjiWords& words, std::string_view kanji) {
  std::string out;
  for (std::string_view line : words.Commonest(kanji, kKanjiWordsShown)) {
    EntryParts parts;
    std::string_view gloss;
    ReadEntry(line, parts, [&](const GlossPart& g) {
      // Keeps the first gloss that is not empty; later ones leave it alone.
      if (gloss.empty()) gloss = line.substr(g.body.at, g.body.end - g.body.at);
    });
    if (!out.empty()) out += '\n';
    const Span h = parts.headwords[0];
    out += Utf8(line.substr(h.at, h.end - h.at));
    if (parts.reading_count > 0)
      out += " (" + Utf8(line.substr(parts.readings[0].at, parts.readings[0].end - parts.readings[0].at)) + ")";
    if (!gloss.empty()) out += " " + Utf8(gloss);
  }
  return out;
}

}  // namespace

std::string KanjiBlock(const KanjiEntry& e, bool tsv, bool color, const std::string& components,
                       const std::string& words) {
  std::string radical = RadicalText(e.radical);
  // The Nelson radical is named only when there is one and it differs from the main radical.
  if (e.nelson_radical != e.radical && e.nelson_radical != 0)
    radical += " (Nelson: " + RadicalText(e.nelson_radical) + ")";
  std::string b;
  if (tsv) {
    // The order here is the order of the columns. A missing value stays as an empty field, so each
    // line has the same number of tabs.
    const std::string fields[] = {
        Utf8(e.kanji),        Joined(e.meanings, "; "), Joined(e.on, " "),  Joined(e.kun, " "),
        Number(e.strokes),    Number(e.grade),          Number(e.jlpt),     Number(e.frequency),
        Number(e.radical),    std::string(RadicalOf(e.radical)),            Joined(e.nanori, " "),
        Number(e.nelson_radical), components};
    (void)words;  // the words are for a reader, not for the fields
    for (const std::string& f : fields) {
      // f refers to the array element itself, so comparing addresses tells the first field, which
      // takes no tab before it.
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
    // Two spaces and a label padded to 11 make 13 columns, the same as the indent of continued
    // lines below; a longer label would break that alignment.
    std::snprintf(head, sizeof head, "  %-11s", label);
    b += head;
    // A value of several lines goes on under the first, aligned with it.
    for (char c : value.empty() ? std::string("-") : value) {
      b += c;
      if (c == '\n') b += "             ";
    }
    b += '\n';
  };
  line("meanings", Joined(e.meanings, "; "));
  line("on", Joined(e.on, ", "));
  line("kun", Joined(e.kun, ", "));
  if (!e.nanori.empty()) line("in names", Joined(e.nanori, ", "));
  line("strokes", Number(e.strokes));
  line("grade", GradeText(e.grade));
  line("JLPT", JlptText(e.jlpt));
  line("frequency", FrequencyText(e.frequency));
  line("radical", radical);
  line("components", components);
  if (!words.empty()) line("words", words);
  return b;
}

// Finds and loads KANJIDIC, throwing FindError when there is none or it does not load. The path is
// returned for use in messages.
std::string LoadKanjidicFor(const FindOptions& opt, const std::string& dictionary, Kanjidic& kanjidic) {
  const std::string path = KanjidicPath(opt.kanjidic, dictionary);
  if (path.empty())
    throw FindError{"no KANJIDIC: none beside " + dictionary +
                    "; give --kanjidic FILE or install the kanjidic package"};
  std::string error;
  if (!kanjidic.Load(path, error)) throw FindError{error};
  return path;
}

bool ShowKanji(const FindOptions& opt, const std::string& dictionary, bool color, Writer& out) {
  // The words first, so that a word without an EUC-JP form fails before any output.
  std::vector<std::string> words;
  try {
    for (const std::string& w : opt.words) words.push_back(Utf8ToEuc(w));
  } catch (const QueryError& e) {
    throw FindError{e.message};
  }
  Kanjidic kanjidic;
  const std::string path = LoadKanjidicFor(opt, dictionary, kanjidic);
  std::string error;
  KanjiComponents components;
  // The components are read against the loaded KANJIDIC, so this must follow LoadKanjidicFor.
  if (!components.Read(KanjiComponentsText(), kanjidic, error)) throw FindError{error};
  std::vector<std::string> all_kanji;
  for (const std::string& word : words)
    for (std::string_view c : KanjiOfWord(word)) all_kanji.emplace_back(c);
  // Neither a count nor tabbed fields show words, so the dictionary is not read for them.
  const std::string lines = opt.count || opt.tsv ? std::string() : LinesWithKanji(dictionary, all_kanji);
  const KanjiWords kanji_words(lines);

  // Shared by all the words, so a kanji that comes back in a later word is shown and counted once.
  std::vector<std::string> seen;
  long shown = 0;
  for (const std::string& word : words) {
    for (std::string_view c : KanjiOfWord(word)) {
      // shown runs over all the words together. The break leaves only the inner loop, but each
      // later word then stops at its first kanji. A negative limit means none.
      if (opt.limit >= 0 && shown >= opt.limit) break;
      if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
      // Marked before the lookup, so a kanji missing from KANJIDIC is reported once and, as shown
      // is not raised, takes nothing from the limit.
      seen.emplace_back(c);
      const KanjiEntry* e = kanjidic.Find(c);
      if (!e) {
        std::fprintf(stderr, "%s: %s is not in %s\n", kProgram, Utf8(c).c_str(), path.c_str());
        continue;
      }
      if (!opt.count) {
        // A blank line goes between blocks, not before the first; tabbed lines follow each other
        // directly.
        if (shown > 0 && !opt.tsv) out.Put("\n");
        out.Put(KanjiBlock(*e, opt.tsv, color, ComponentsText(components, c), WordsText(kanji_words, c)));
      }
      ++shown;
    }
  }
  // With a count, the loop only counts, still within the limit, and the total is printed even when
  // it is 0.
  if (opt.count) out.Put(std::to_string(shown) + "\n");
  return shown > 0;
}

}  // namespace zelk
