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
// A gloss is taken without its leading tags and sense number, and also
// without a trailing note in parentheses ("cat (esp. the domestic cat)").
// Each line comes once, at its best rank. Within a rank, in this order:
//   of the first rank, common entries ((P)) first, then English before
//     romaji (kuru: 来る before the rare gloss クールー; go: 行く, 碁, then 五);
//   of the other ranks, English before romaji (a romaji match never ranks
//     above an English match of its rank), then common entries first;
//   of the whole glosses "QUERY" and "to QUERY", the kind more common lines
//     have (else more lines) first, so fish gives the noun and go the verb;
//     of Japanese matches a headword as typed first, unless all hiragana was
//     typed (かね gives 金 as readily as the line of かね); of deinflected forms
//     the nearest (Deinflect's order) first;
//   an earlier sense first; (arch) (obs) (rare) (iK) (ik) (oK) (ok) after
//     the others (a spelling tag speaks of a spelling: not of a sense
//     marked (uk), nor of a match through the reading, where only (ik) (ok)
//     count; a headword's own tag demotes that headword); senses of a
//     register ((hon) (col) (abbr) ...) or of affixes only ((suf) (pref))
//     after the plain ones;
//   a gloss that is its sense's first before one further on; a headword of
//     katakana only after the others;
//   more senses first (not counting (arch) (obs) (rare) ones: 馬 before
//     午 for うま), then a sense of at most three glosses before a
//     longer one (after more senses: the everyday word's first sense is a
//     long list, flower gives 花 before 草花), then a headword that begins
//     more other headwords first (frequency as the dictionary shows it),
//     then a shorter gloss list, then dictionary order.
// The shorter gloss list comes last: ahead of the rules before it, it would
// put ブック before 本 for book and 幾 before 行く for いく.
//
// KANJIDIC (one kanji a line) ranks by its own fields instead, in the same
// tiers: see SearchKanjidic in query/kanjidic.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/deinflect.h"
#include "dict/file_names.h"
#include "dict/mapped_file.h"
#include "query/query_error.h"
#include "query/query_index.h"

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
  std::string chain_text;  // the chain as rule names ("past of polite"), empty when none
  std::vector<ChainStep> chain_steps;  // the chain as a learner reads it (ChainLine shows it)
};

struct QueryRequest {
  std::string text;        // as typed, in EUC-JP (front ends convert from UTF-8)
  int romaji = 0;          // 0: letters are English, and romaji too when every letter
                           // converts; 1: romaji for hiragana only (-r); 2: katakana (-k)
  bool all = false;        // prefix matches always, after the others
  std::size_t limit = SIZE_MAX;  // hits returned at most
};

// The text of a request for a word typed in UTF-8: ASCII as it is, else its
// EUC-JP form (Utf8ToEuc). Throws QueryError naming the word when it is not
// UTF-8, holds a character without an EUC-JP form, or gives no search key
// (nothing is left of it once half-width kana are folded).
std::string RequestTextOf(const std::string& word);

struct QueryResult {
  std::vector<QueryHit> hits;   // in rank order
  std::size_t total = 0;        // hits found, before the limit
  std::string kana;             // EUC-JP: the kana the letters converted to, when tried
  bool prefix_only = false;     // nothing ranked better: hits are the prefix matches
};

class Kanjidic;  // query/kanjidic.h

class QueryEngine {
 public:
  // image: a dictionary image in the viewer's layout (a newline at offset 0,
  // the file's bytes from offset 1, a newline after them); index: built from
  // that same image. Both must outlive the engine.
  QueryEngine(std::string_view image, const QueryIndex& index);
  QueryResult Search(const QueryRequest& request) const;
  std::string_view image() const { return image_; }

 private:
  std::string_view image_;
  const QueryIndex& index_;
  // Set when the image is KANJIDIC, whose lines rank by their own fields
  // (query/kanjidic.h: SearchKanjidic).
  std::shared_ptr<const Kanjidic> kanjidic_;
};

// The engine over its files or over an image in memory, with what it needs.
struct QueryFiles {
  MappedFile dictionary;  // mapped with a newline before it (unused over an image in memory)
  MappedFile index_file;  // the .zkq file, when it was taken
  QueryIndex index;
  std::string_view image;
  std::string Dname, ZKQname;
  bool built = false;     // the index was built in memory for this run
  std::unique_ptr<QueryEngine> engine;

  // Throws QueryError when a file changed since it was opened.
  void CheckUnchanged() const;
};

// Maps names.Dname and takes its query index from the .zkq file beside it
// (QueryIndexName), or with build, when that is missing or does not fit,
// builds it in memory (nothing is written). Throws QueryError with one line
// naming the file: a dictionary that cannot be opened, or an index that is
// missing or stale without build ("FILE.zkq: stale index of FILE; run
// zelk-mkindex FILE (or use --build)").
std::unique_ptr<QueryFiles> OpenQueryFiles(const FileNames& names, bool build);

// The engine over an image already in memory (the viewer's DictState::db,
// from offset 0 up to and including its closing newline) of the dictionary
// Dname: the index is read from ZKQname when it fits Dname as it is on
// disk, else built from the image when build is set, else QueryError.
std::unique_ptr<QueryFiles> OpenQueryImage(std::string_view image, const std::string& Dname,
                                           const std::string& ZKQname, bool build);

// Builds the index of an image in memory (as OpenQueryImage takes it) of the
// dictionary Dname, stamped with Dname as it is on disk; throws QueryError.
void BuildQueryIndexOfImage(std::string_view image, const std::string& Dname, QueryIndex& index);

// The stamp of a dictionary file as it is on disk (size, modification
// time, content check); false when it cannot be read.
bool StampOf(const std::string& Dname, DictionaryStamp& stamp);

// Writes index to ZKQname with the viewer's index file rules (see
// query_index.h). Throws QueryError naming the file when it cannot, and
// then leaves any old file as it was; refuses to write over Dname.
void WriteQueryIndexFile(const QueryIndex& index, const std::string& ZKQname,
                         const std::string& Dname);

}  // namespace zelk
