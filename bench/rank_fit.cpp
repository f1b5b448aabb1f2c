// Fits the ranking's weights on development tables of learner queries and
// reports them, with the share of first lines right, on held-out tables
// that took no part in the fit.
//
//   rank_fit DICTIONARY --dev TABLE... --held TABLE... [--rounds N] [--set NAME=VALUE...]
//
// --set starts from other weights than the engine's (how1 and how2: the
// weights of a qualifier set aside and of a word inside a gloss); with
// --rounds 0 it only reports.
// The dictionary must have its query index beside it (zelk-mkindex). The
// tables are those of bench/learner_eval.sh (QUERY, HEADWORDS, KIND); a row
// passes when the first line's headword is one of HEADWORDS. The fit is a
// coordinate search: each weight in turn is scaled, and a change that
// passes more development rows is kept (ties keep the weight as it was).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dict/file_names.h"
#include "query/euc_utf8.h"
#include "query/entry_parts.h"
#include "query/query.h"

namespace {

using zelk::RankWeights;

struct Row {
  std::string query;  // EUC-JP, or ASCII
  std::vector<std::string> expected;  // EUC-JP headwords
  std::string kind;
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = s.find(sep, at);
    out.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

std::vector<Row> ReadTable(const std::string& name) {
  std::vector<Row> rows;
  std::ifstream in(name);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() != 3) continue;
    Row r;
    r.query = zelk::Utf8ToEuc(f[0]);
    for (const std::string& h : Split(f[1], '|')) r.expected.push_back(zelk::Utf8ToEuc(h));
    r.kind = f[2];
    rows.push_back(std::move(r));
  }
  if (rows.empty()) std::fprintf(stderr, "rank_fit: no rows in %s\n", name.c_str());
  return rows;
}

// Whether one of the first `within` lines has an expected headword.
bool Passes(const zelk::QueryEngine& engine, const Row& row, std::size_t within = 1) {
  zelk::QueryRequest request;
  request.text = row.query;
  request.limit = within;
  const zelk::QueryResult result = engine.Search(request);
  for (std::size_t i = 0; i < result.hits.size() && i < within; ++i) {
    zelk::EntryParts parts;
    const std::string_view text = result.hits[i].text;
    zelk::ReadEntry(text, parts, [](const zelk::GlossPart&) {});
    for (int k = 0; k < parts.headword_count; ++k) {
      const std::string_view h = text.substr(parts.headwords[k].at, parts.headwords[k].end - parts.headwords[k].at);
      for (const std::string& e : row.expected)
        if (h == e) return true;
    }
  }
  return false;
}

int Passed(const zelk::QueryEngine& engine, const std::vector<Row>& rows) {
  int n = 0;
  for (const Row& r : rows) n += Passes(engine, r);
  return n;
}

void Report(const zelk::QueryEngine& engine, const std::string& name, const std::vector<Row>& rows) {
  for (const char* kind : {"en", "kana", "romaji", "all"}) {
    int passed = 0, three = 0, total = 0;
    for (const Row& r : rows) {
      if (std::string(kind) != "all" && r.kind != kind) continue;
      ++total;
      passed += Passes(engine, r);
      three += Passes(engine, r, 3);
    }
    if (total)
      std::printf("  %-28s %-7s %4d/%-4d %5.1f%%  first three %5.1f%%\n", name.c_str(), kind, passed, total,
                  100.0 * passed / total, 100.0 * three / total);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rank_fit DICTIONARY --dev TABLE... --held TABLE... [--rounds N]\n");
    return 2;
  }
  std::vector<std::string> dev, held, sets;
  int rounds = 2;
  bool failures = false;  // list the development rows that fail, with what came first
  std::vector<std::string>* into = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dev") into = &dev;
    else if (a == "--held") into = &held;
    else if (a == "--rounds" && i + 1 < argc) rounds = std::stoi(argv[++i]);
    else if (a == "--set") into = &sets;
    else if (a == "--failures") failures = true;
    else if (into) into->push_back(a);
  }
  zelk::FileNames names;
  names.Dname = argv[1];
  names.ZKXname = zelk::IndexName(names.Dname);
  std::unique_ptr<zelk::QueryFiles> files;
  try {
    files = zelk::OpenQueryFiles(names, false);
  } catch (const zelk::QueryError& e) {
    std::fprintf(stderr, "rank_fit: %s\n", e.message.c_str());
    return 2;
  }
  zelk::QueryEngine& engine = *files->engine;
  std::vector<Row> dev_rows;
  std::vector<std::pair<std::string, std::vector<Row>>> held_tables, dev_tables;
  for (const std::string& t : dev) {
    dev_tables.push_back({t, ReadTable(t)});
    for (const Row& r : dev_tables.back().second) dev_rows.push_back(r);
  }
  for (const std::string& t : held) held_tables.push_back({t, ReadTable(t)});

  RankWeights w;
  struct Knob {
    const char* name;
    uint32_t RankWeights::*field;
  };
  const Knob knobs[] = {
      {"uncommon", &RankWeights::uncommon},       {"romaji_exact", &RankWeights::romaji_exact},
      {"romaji_other", &RankWeights::romaji_other}, {"loanword", &RankWeights::loanword},
      {"minor", &RankWeights::minor},             {"derived", &RankWeights::derived},
      {"demoted", &RankWeights::demoted},         {"marked", &RankWeights::marked},
      {"candidate", &RankWeights::candidate},     {"sense", &RankWeights::sense},
      {"variant", &RankWeights::variant},         {"later_gloss", &RankWeights::later_gloss},
      {"loose_sense", &RankWeights::loose_sense}, {"katakana", &RankWeights::katakana},
      {"rarity", &RankWeights::rarity},           {"fewer_senses", &RankWeights::fewer_senses},
      {"fewer_compounds", &RankWeights::fewer_compounds}, {"rare_kanji", &RankWeights::rare_kanji},
      {"input_order", &RankWeights::input_order}, {"input_order_gloss", &RankWeights::input_order_gloss},
      {"untranslated", &RankWeights::untranslated}};
  for (const std::string& set : sets) {
    const std::size_t eq = set.find('=');
    const std::string name = set.substr(0, eq);
    const uint32_t value = eq == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(set.substr(eq + 1)));
    bool known = false;
    for (const Knob& k : knobs)
      if (name == k.name) w.*k.field = value, known = true;
    if (name == "how1") w.how[1] = value, known = true;
    if (name == "how2") w.how[2] = value, known = true;
    if (!known) {
      std::fprintf(stderr, "rank_fit: no weight %s\n", name.c_str());
      return 2;
    }
  }
  auto score = [&](const RankWeights& x) {
    engine.SetWeights(x);
    return Passed(engine, dev_rows);
  };
  int best = score(w);
  std::printf("before the fit: %d/%zu development rows\n", best, dev_rows.size());
  const double factors[] = {0.0, 0.5, 0.75, 1.25, 1.5, 2.0, 3.0};
  const uint32_t starts[] = {5, 10, 20, 40, 80};  // for a weight at 0
  for (int round = 0; round < rounds; ++round) {
    for (const Knob& k : knobs) {
      std::vector<uint32_t> tries;
      if (w.*k.field == 0)
        tries.assign(std::begin(starts), std::end(starts));
      else
        for (double f : factors) tries.push_back(static_cast<uint32_t>(w.*k.field * f));
      for (int h = 1; h <= 2; ++h) {  // the match kinds between equal and beginning
        for (double f : factors) {
          RankWeights x = w;
          x.how[h] = static_cast<uint32_t>(w.how[h] * f);
          if (x.how[h] < x.how[h - 1] || (h < 4 && x.how[h] > x.how[h + 1])) continue;
          const int s = score(x);
          if (s > best) best = s, w = x;
        }
      }
      for (uint32_t v : tries) {
        RankWeights x = w;
        x.*k.field = v;
        const int s = score(x);
        if (s > best) best = s, w = x;
      }
    }
    std::printf("round %d: %d/%zu development rows\n", round + 1, best, dev_rows.size());
  }
  engine.SetWeights(w);
  std::printf("weights: how %u %u %u %u %u", w.how[0], w.how[1], w.how[2], w.how[3], w.how[4]);
  for (const Knob& k : knobs) std::printf(" %s %u", k.name, w.*k.field);
  std::printf("\ndevelopment tables:\n");
  for (const auto& [name, rows] : dev_tables) Report(engine, name, rows);
  if (failures) {
    std::printf("failing development rows: query, expected, first line\n");
    for (const Row& r : dev_rows) {
      if (Passes(engine, r)) continue;
      zelk::QueryRequest request;
      request.text = r.query;
      request.limit = 1;
      const zelk::QueryResult result = engine.Search(request);
      const std::string_view first = result.hits.empty() ? std::string_view("(none)") : result.hits[0].text;
      std::printf("  %s\t%s\t%s\t%s\n", r.kind.c_str(), zelk::Utf8FromEuc(r.query).c_str(),
                  zelk::Utf8FromEuc(r.expected[0]).c_str(), zelk::Utf8FromEuc(first.substr(0, 60)).c_str());
    }
  }
  std::printf("held-out tables:\n");
  for (const auto& [name, rows] : held_tables) Report(engine, name, rows);
  return 0;
}
