// The learner query engine: typed text in, ranked dictionary lines out.
//
// Every front end (the viewer's learner search, zelk-find, zelk-serve)
// hands the engine what the user typed and presents what it returns; the
// ranking, the romaji fallback and the deinflection live here only.
//
// Ranks, best first (QueryTier):
//   kExact        a headword or reading equal to the query, or a whole gloss
//                 equal to it (or to "to QUERY")
//   kWord         the query as a whole word or phrase inside a gloss; or a
//                 gloss equal to it once its qualifiers are set aside
//                 ("(public) park", "to arrive at", "railway station")
//   kDeinflected  a dictionary form of the query, found by deinflection
//   kPrefix       an entry beginning with the query (the viewer's index walk)
// A gloss is taken without its leading tags and sense number, and also
// without a trailing note in parentheses ("cat (esp. the domestic cat)").
// An English word also finds, through WordNet (query/english_forms.h), the
// glosses of its base forms (explained, went) and the nouns with suru whose
// gloss is a noun derived from it as a verb (explain: 説明 "explanation");
// romaji also finds the kana of the spellings a learner may have meant
// (input/romaji_variants.h).
// Each line comes once, at its best rank; lines of one headword and the
// same glosses that differ only in their reading are one hit (its text has
// all the readings). The hits are ordered by a score, the sum of the
// weights (RankWeights) of their features: how the line matched (the
// tiers above, a qualifier set aside between equal and inside), not common
// ((P)), through romaji, a katakana headword found by a gloss (a loanword),
// the rarer of "QUERY" and "to QUERY" or a headword not as typed, a noun
// with suru found through a derived noun, (arch) (obs) (rare) or a spelling
// tag, a register or affix sense, the deinflection candidate's place, the
// sense's place, another romaji spelling, a gloss not its sense's first;
// of a line found by its headword or reading, its place among an input
// method's candidates and how common its rarest kanji is. A
// spelling tag speaks of a spelling: not of a sense marked (uk), nor of a
// match through the reading, where only (ik) (ok) count; a headword's own
// tag demotes that headword. Lines of equal score go by more senses (not
// counting (arch) (obs) (rare) ones), of a line found by its gloss the
// input method's place, a sense of at most three glosses,
// more other headwords that begin with the headword, the word's frequency
// level in running text (query/word_frequency.h), a shorter gloss list,
// then dictionary order.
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

#include "dict/check_record.h"
#include "lookup/deinflect.h"
#include "dict/file_names.h"
#include "dict/mapped_file.h"
#include "dict/safe_write.h"
#include "query/query_error.h"
#include "query/query_index.h"

namespace zelk {

enum class QueryTier : uint8_t { kExact = 0, kWord = 1, kDeinflected = 2, kPrefix = 3 };
enum class QueryField : uint8_t { kHeadword, kReading, kGloss };

// One ranked line and why it matched.
struct QueryHit {
  uint32_t line = 0;       // image offset of the line's first byte
  std::string_view text;   // the line in EUC-JP, without newline or carriage return;
                           // valid while the engine's image lives; of a line that
                           // folds others in, the line with all their readings,
                           // held by folded_text
  std::shared_ptr<const std::string> folded_text;  // text of a folding hit; shared by its copies
  std::vector<uint32_t> folded;  // image offsets of the lines of the same headword and
                                 // glosses, other readings only, folded into this one
  QueryTier tier = QueryTier::kPrefix;
  QueryField field = QueryField::kHeadword;
  uint32_t match_at = 0;   // the matched bytes within text
  uint32_t match_len = 0;
  uint32_t line_match_at = 0;  // match_at within the line as the image has it (the
                               // same but for a hit that folds other lines in)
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
  std::size_t total = 0;        // entries found, folded, before the limit
  std::string kana;             // EUC-JP: the kana the letters converted to, when tried;
                                // of another spelling when the first hit came through it
  bool variant = false;         // kana is of another spelling than the letters as typed
  bool prefix_only = false;     // nothing ranked better: hits are the prefix matches
};

class Kanjidic;  // query/kanjidic.h
struct DictState;  // dict/dict_state.h

// The weights of the ranking's score, lower better: a line's score is the
// sum of the weights of its features. They were fitted on development
// tables of learner queries (bench/rank_fit.cpp) and checked on held-out
// ones.
struct RankWeights {
  // How the line matched: equal, with qualifiers set aside (or through an
  // English base form), a word inside a gloss, a dictionary form of an
  // inflected word, a beginning.
  uint32_t how[5] = {0, 300, 600, 900, 100000};
  uint32_t uncommon = 400;       // no (P)
  uint32_t romaji_exact = 200;   // found through romaji, of the first rank
  uint32_t romaji_other = 500;   // of the other ranks: never above English of its rank
  uint32_t loanword = 350;       // katakana only, found by its gloss: seldom the everyday word
  uint32_t minor = 100;          // the rarer of the glosses "QUERY" and "to QUERY"
  uint32_t derived = 20;         // a noun with suru found through the verb's derived noun
  uint32_t demoted = 60;         // (arch) (obs) (rare), or a spelling tag
  uint32_t marked = 50;          // a register or an affix
  uint32_t candidate = 40;       // each deinflection candidate nearer than this one (8 at most)
  uint32_t sense = 30;           // each sense before the matched one (three at most)
  uint32_t variant = 30;         // through another spelling of the romaji (a long vowel added...)
  uint32_t later_gloss = 20;     // not its sense's first gloss
  uint32_t loose_sense = 0;      // the matched sense has more than three glosses
  // Of a line found by its gloss, each step its headword stands from the
  // first of an English-Japanese dictionary's translations of that gloss
  // (second, later, not among them).
  uint32_t untranslated = 300;
  uint32_t katakana = 15;        // katakana only, found by its headword or reading
  uint32_t rarity = 0;           // each frequency level below the top (IPAdic)
  // Of a line found by its headword or reading (homophones, mostly):
  uint32_t input_order = 40;     // each step below an input method's first candidate (SKK)
  uint32_t rare_kanji = 5;       // each step the rarest kanji is below the top (KANJIDIC)
  uint32_t input_order_gloss = 0;  // the input method's place, of a line found by its gloss
  uint32_t fewer_senses = 0;     // each sense fewer than eight (not (arch) (obs) (rare))
  uint32_t fewer_compounds = 0;  // each halving of the headwords that begin with this one
};

// The pairs of lines the engine has compared on this thread so far to fold
// one word's lines into one entry: what the checks that bound a query's
// work count.
uint64_t FoldComparisonsMade();

class QueryEngine {
 public:
  // image: a dictionary image in the viewer's layout (a newline at offset 0,
  // the file's bytes from offset 1, a newline after them); index: built from
  // that same image. Both must outlive the engine.
  QueryEngine(std::string_view image, const QueryIndex& index);
  QueryResult Search(const QueryRequest& request) const;
  std::string_view image() const { return image_; }
  // Other weights than the fitted ones, for fitting them.
  void SetWeights(const RankWeights& weights) { weights_ = weights; }

 private:
  QueryResult SearchAsGiven(const QueryRequest& request) const;

  std::string_view image_;
  RankWeights weights_;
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
  bool read_whole = false;  // both files read into memory (OpenQueryFilesWhole)
  std::string owned_image;  // the image read whole
  // Set when the index was built though not asked to, because only the
  // viewer's index is there: the one line for the user (LearnerIndexNote).
  std::string note;
  std::unique_ptr<QueryEngine> engine;

  // Throws QueryError when a file changed since it was opened.
  void CheckUnchanged() const;
};

// What trusting a query index file goes by: the record beside the viewer's
// index record_of (check_record.h), the files as they were opened, and the
// time taken before they were.
struct QueryTrust {
  std::string record_of;
  FileIdentity dictionary, query;
  struct timespec checked{};
};

// Whether the index (which fits stamp and is sound) of image may be
// trusted: the record vouches for exactly these files, or else the full
// check, a build of image, gives the same words (then recorded, when the
// files are old enough for it). rebuilt holds that build when one was made.
bool QueryIndexTrusted(const QueryIndex& index, std::string_view image, const DictionaryStamp& stamp,
                       const QueryTrust& trust, QueryIndex& rebuilt);

// The line that says a missing query index was built in memory for this
// run, and how to keep one: "FILE.zkq: no query index of FILE; built in
// memory for this run (zelk-mkindex FILE keeps it)".
std::string LearnerIndexNote(const std::string& ZKQname, const std::string& Dname);

// Whether the viewer's index ZKXname is there and the query index ZKQname
// is not: then the query index is built in memory, with the note above.
bool LearnerIndexMissingBesideViewers(const std::string& ZKXname, const std::string& ZKQname);

// Maps names.Dname and takes its query index from the .zkq file beside it
// (QueryIndexName), or with build, when that is missing or does not fit,
// builds it in memory (nothing is written); without build too when it is
// missing but the viewer's index names.ZKXname is there (then with note). Throws QueryError with one line
// naming the file: a dictionary that cannot be opened, or an index that is
// missing or stale without build ("FILE.zkq: stale index of FILE; run
// zelk-mkindex FILE (or use --build)").
std::unique_ptr<QueryFiles> OpenQueryFiles(const FileNames& names, bool build);

// The same, with both files read whole into memory rather than mapped, so
// that whatever happens to the files later (a change in place, a new file
// renamed over them, a cut) the engine goes on with what was read; a file
// changed while it was read is refused. Its errors say "query index"
// ("FILE.zkq: stale query index of FILE; ...").
std::unique_ptr<QueryFiles> OpenQueryFilesWhole(const FileNames& names, bool build);

// The engine over an image already in memory (the viewer's DictState::db,
// from offset 0 up to and including its closing newline) of the dictionary
// Dname: the index is read from ZKQname when it fits Dname as it is on
// disk and is trusted (trust: the dictionary as the image was read from
// it), else built from the image when build is set, else QueryError.
std::unique_ptr<QueryFiles> OpenQueryImage(std::string_view image, const std::string& Dname,
                                           const std::string& ZKQname, bool build,
                                           const QueryTrust& trust = {});

// Builds the index of an image in memory (as OpenQueryImage takes it) of the
// dictionary Dname, stamped with Dname as it is on disk; throws QueryError.
void BuildQueryIndexOfImage(std::string_view image, const std::string& Dname, QueryIndex& index);

// The stamp of a dictionary file as it is on disk (size, modification
// time, content check); false when it cannot be read.
bool StampOf(const std::string& Dname, DictionaryStamp& stamp);

// Writes index to ZKQname with the viewer's index file rules (see
// query_index.h). Throws QueryError naming the file when it cannot, and
// then leaves any old file as it was; refuses to write over Dname.
// After both indexes of names.Dname were written from dict and query (and
// renamed into place), the record that lets the next start take both
// without the full check (check_record.h): written once the clock has
// passed every time of the three files, and only when both still hold what
// was written, read back after that moment, and the dictionary is the file
// that was read, settled before it was read (AwaitSettled). A change
// before that moment shows in the bytes, one after it in a change time the
// record does not name. Best effort and silent.
void LeaveBuildRecord(const DictState& dict, const FileNames& names, const QueryIndex& query,
                      const std::string& ZKQname);

// The write of WriteQueryIndexFile up to its rename (PreparedWrite).
SafeWriteResult PrepareQueryIndexFile(const QueryIndex& index, const std::string& ZKQname,
                                      const std::string& Dname, PreparedWrite& write);

void WriteQueryIndexFile(const QueryIndex& index, const std::string& ZKQname,
                         const std::string& Dname);

}  // namespace zelk
