// The learner query engine: typed text in, ranked dictionary lines out.
//
// Every front end (the viewer's learner search, zelk-find, zelk-serve)
// hands the engine what the user typed and presents what it returns; the
// ranking, the romaji fallback and the deinflection live here only.
//
// Ranks, best first (QueryTier):
//   kExact        a headword or reading equal to the query, or a whole gloss
//                 equal to it (or to "to QUERY")
//   kWord         the query as a whole word or phrase inside a gloss
//   kDeinflected  a dictionary form of the query, found by deinflection
//   kPrefix       an entry beginning with the query (the viewer's index walk)
// Within a rank: common entries ((P)) first, an earlier sense before a later
// one, entries tagged (arch) (obs) (rare) (iK) (ik) (oK) (ok) after the
// others, a shorter gloss list first, then dictionary order. Each line comes
// once, at its best rank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

enum class QueryTier : uint8_t { kExact = 0, kWord = 1, kDeinflected = 2, kPrefix = 3 };
enum class QueryField : uint8_t { kHeadword, kReading, kGloss };

// One ranked line and why it matched.
struct QueryHit {
  uint32_t line = 0;       // image offset of the line's first byte
  std::string_view text;   // the line in EUC-JP, without newline or carriage return;
                           // valid while the engine's image lives
  QueryTier tier = QueryTier::kPrefix;
  QueryField field = QueryField::kHeadword;
  uint32_t match_at = 0;   // the matched bytes within text
  uint32_t match_len = 0;
  std::string form;        // EUC-JP: what was looked up (the key, its kana, a dictionary form)
  bool romaji = false;     // form is the kana of letters typed as romaji
  bool common = false;     // the line carries EDICT's (P)
  std::vector<std::string> chain;  // deinflection rule names, outermost first; empty: none
  std::string chain_text;  // the chain as words ("past of polite"), empty when none
};

struct QueryRequest {
  std::string text;        // as typed, in EUC-JP (front ends convert from UTF-8)
  int romaji = 0;          // 0: letters are English, and romaji too when every letter
                           // converts; 1: romaji for hiragana only (-r); 2: katakana (-k)
  bool deinflect = false;  // look for dictionary forms even when the word itself is found (-i)
  bool all = false;        // prefix matches always, after the others
  std::size_t limit = SIZE_MAX;  // hits returned at most
};

struct QueryResult {
  std::vector<QueryHit> hits;   // in rank order
  std::size_t total = 0;        // hits found, before the limit
  std::string kana;             // EUC-JP: the kana the letters converted to, when tried
  bool prefix_only = false;     // nothing ranked better: hits are the prefix matches
};

// A failure to open or trust a file: one line naming the file and what to do.
struct QueryError {
  std::string message;
};

struct QueryIndex;  // the engine's own word index (query_index.h)

class QueryEngine {
 public:
  // image: a dictionary image in the viewer's layout (a newline at offset 0,
  // the file's bytes from offset 1, a newline after them); index: built from
  // that same image. Both must outlive the engine.
  QueryEngine(std::string_view image, const QueryIndex& index);
  QueryResult Search(const QueryRequest& request) const;

 private:
  std::string_view image_;
  const QueryIndex& index_;
};

}  // namespace zelk
