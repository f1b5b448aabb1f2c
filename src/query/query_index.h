// The query engine's own word index: every headword and reading, every
// gloss as a whole, every gloss word, each with the lines that hold it.
//
// It is one array of 32-bit little-endian words, the same in memory (built
// from an image) and in its file (`DICTIONARY` with the extension replaced
// by .zkq, beside the viewer's .zkx), which is mapped and used as it lies.
//
// File format (word offsets):
//   0      magic 0x31514B5A ("ZKQ1")
//   1      kQueryIndexVersion
//   2, 3   the dictionary's size in bytes, low and high word
//   4, 5   its modification time, seconds, low and high word
//   6      its modification time, nanoseconds
//   7, 8   the content check of the dictionary's bytes (ContentCheck: a hash
//          of all of them up to 256 KiB, else of 32 runs of 64 bytes spread
//          evenly, the first and the last among them), low, high
//   9      L, the lines      10  K, the keys       11  P, the postings
//   12     the offset of the lines   13  of the keys   14  of the postings
//   15, 16 the first key of kind kGloss, of kind kGlossWord (the keys of
//          kind kJapanese come first)
//   17     a check of words 0 to 16 (QueryHeaderCheck, FNV-1a of the words)
// then
//   lines     L pairs: the image offset of the line's first byte; its marks
//             (bit 0 common "(P)", bit 1 a headword of katakana only, bit 2
//             a noun used with suru "(vs)", bits 3-7 how common the word is
//             in running text (WordFrequency: 0 unknown, 31 the most), bits
//             8-13 the senses not (arch) (obs) (rare) (at most 63), bits
//             14-17 the glosses (at most 15), bits 18-21 how common the
//             headword's rarest kanji is (WordFrequency::KanjiLevel), bits
//             22-23 its place among an input method's candidates
//             (WordFrequency::InputOrder), bits 24-31 the compounds: the
//             Japanese keys that begin with its headword, as
//             16 log2(count + 1), none for a headword of kana only, at
//             most 255)
//   folds     F pairs, by line number: a line and FoldKeyOf its text, of
//             each line whose fold key another line shares (only such lines
//             may fold into one entry; every other line's key is 0, which
//             never folds), so that the lines that may fold are told from
//             the table alone; F is what the offsets leave between the
//             lines and the samples
//   samples   S = ceil(K / 64) pairs, of keys 0, 64, 128...: the first 8
//             bytes of the key's text folded, big-endian, zeros after a
//             shorter text (high word, low word); a search narrows its range
//             by them before it reads any key's text
//   keys      K + 1 pairs, sorted by kind then folded text (FoldedCompare):
//             the image offset of the key's text (in the first line that
//             has it); its length (bits 0-7: a key is at most 255 bytes,
//             a longer gloss is found by its words) | its first posting
//             << 8. The last pair only closes the postings of key K - 1.
//   postings  P words, by line within each key: line number (bits 0-20) |
//             sense (bits 21-23, 0 for a headword or reading, at most 7) |
//             of a gloss, how far its headwords stand from the first of an
//             English-Japanese dictionary's translations of the key (bits
//             24-25: 0 the first of a sense, or no such dictionary read; 1
//             second; 2 later; 3 not among them) |
//             field (bits 26-27: QueryField, or 3 for a gloss with its
//             qualifiers set aside: "park" of "(public) park", "to arrive"
//             of "to arrive at", "station" of "railway station") | demoted (bit 28: the sense
//             is (arch) (obs) (rare); or a spelling tag (iK) (ik) (oK) (ok):
//             of a gloss, anywhere in the line unless its sense is (uk); of
//             a headword, its own or a gloss's; of a reading, its own or a
//             gloss's (ik) (ok))
//             | marked (bit 29: the sense is of a register, (hon) (hum)
//             (col) (sl) and the like, or of an affix only, (suf) (n-pref))
//             | loose (bit 30: the sense has more than three glosses) |
//             first (bit 31: the gloss is its sense's first). A headword or
//             reading takes the marks of the first sense.
// The lines, keys and postings follow one another, and the file ends with
// the postings: its length is exactly (offset of the postings + P) words.
//
// A gloss with its qualifiers set aside is a kGloss key of field 3.
// Key kinds: kJapanese (a headword or reading; each part of a headword list
// split at ";"), kGloss (a gloss without its leading tags and sense number,
// and again without a trailing note), kGlossWord (a run of letters, digits
// and high bytes in a gloss, of any length). Folding: ASCII capitals as
// small letters, a katakana character as its hiragana.
//
// The file follows the viewer's index's rules: it is written to a
// temporary beside it, synced and renamed into place, only over an
// ordinary file (or through a link to one), never over the dictionary, and
// a failed write leaves the old file. It is trusted only when the header
// fits the dictionary (size, modification time and the content check), the
// header check holds and the sections fit the file's length; every word
// read from the sections is bounded before it is followed, so a hostile
// file gives wrong lines at worst, never a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dict/zeroed_vector.h"

namespace zelk {

constexpr uint32_t kQueryIndexMagic = 0x31514B5A;
// Raised whenever the index says something else of the same line: a format
// change, or a tag that the entry reader now knows (entry_tags.cpp).
constexpr uint32_t kQueryIndexVersion = 8;
constexpr std::size_t kQueryHeaderWords = 18;
constexpr uint32_t kQueryMaxLines = (1u << 21) - 1;

enum class KeyKind : uint8_t { kJapanese = 0, kGloss = 1, kGlossWord = 2 };

// Posting fields.
constexpr uint32_t kPostingLineMask = (1u << 21) - 1;
constexpr int kPostingSenseShift = 21;
constexpr uint32_t kPostingSenseMask = 7;
constexpr int kPostingUntranslatedShift = 24;
constexpr uint32_t kPostingUntranslatedMask = 3;
constexpr int kPostingFieldShift = 26;
constexpr uint32_t kPostingDemoted = 1u << 28;
constexpr uint32_t kPostingMarked = 1u << 29;
constexpr uint32_t kPostingLoose = 1u << 30;
constexpr uint32_t kPostingFirst = 1u << 31;
constexpr uint32_t kLooseSense = 4;  // glosses that make a sense loose
// Line marks.
constexpr uint32_t kLineCommon = 1;
constexpr uint32_t kLineKatakana = 2;
constexpr uint32_t kLineVerbalNoun = 4;
constexpr int kLineFrequencyShift = 3;
constexpr uint32_t kLineFrequencyMask = 31;
constexpr uint32_t kPostingFieldHead = 3;  // the field of a gloss with its qualifiers set aside
constexpr int kLineSensesShift = 8;
constexpr uint32_t kLineSensesMask = 63;
constexpr int kLineGlossesShift = 14;
constexpr uint32_t kLineGlossesMask = 15;
constexpr int kLineKanjiShift = 18;
constexpr uint32_t kLineKanjiMask = 15;
constexpr int kLineInputShift = 22;
constexpr uint32_t kLineInputMask = 3;
constexpr int kLineCompoundsShift = 24;
// Keys.
constexpr uint32_t kKeyMostBytes = 255;
constexpr uint32_t kKeySampleEvery = 64;
constexpr uint64_t KeySamples(uint64_t keys) { return (keys + kKeySampleEvery - 1) / kKeySampleEvery; }
constexpr uint32_t kQueryMostPostings = (1u << 24) - 1;

// What the header records of the dictionary it was built from.
struct DictionaryStamp {
  uint64_t size = 0;
  int64_t mtime_sec = 0;
  uint32_t mtime_nsec = 0;
  uint64_t content = 0;
  bool operator==(const DictionaryStamp&) const = default;
};

// The content check of a dictionary's bytes: all of them for a small file,
// else an even spread of samples (a few hundred microseconds at most).
uint64_t ContentCheck(std::string_view bytes);

struct QueryIndex {
  const uint32_t* words = nullptr;  // the file's words (mapped, or owned below)
  std::size_t count = 0;
  ZeroedVector<uint32_t> owned;     // the words of an index built or read in memory
  // The sections are as a build of the image gives them: built here, or
  // taken from a file the build record vouches for or that passed the
  // whole check against a build. Then every listed line starts a line of
  // text, which a search need not read to know.
  bool as_built = false;

  uint32_t lines() const { return words[9]; }
  uint32_t keys() const { return words[10]; }
  uint32_t postings() const { return words[11]; }
  const uint32_t* line_table() const { return words + words[12]; }
  const uint32_t* fold_table() const { return words + words[12] + 2 * std::size_t{lines()}; }
  std::size_t fold_count() const {
    return (words[13] - words[12] - 2 * std::size_t{lines()} - 2 * KeySamples(keys())) / 2;
  }
  const uint32_t* key_samples() const { return words + words[13] - 2 * KeySamples(keys()); }
  const uint32_t* key_table() const { return words + words[13]; }
  const uint32_t* posting_table() const { return words + words[14]; }
  // The keys of kind: [first, last).
  uint32_t kind_first(KeyKind kind) const {
    return kind == KeyKind::kJapanese ? 0 : words[kind == KeyKind::kGloss ? 15 : 16];
  }
  uint32_t kind_last(KeyKind kind) const {
    return kind == KeyKind::kGlossWord ? keys() : words[kind == KeyKind::kJapanese ? 15 : 16];
  }
};

// The index of an image in the viewer's layout (a newline at offset 0, the
// file's bytes from offset 1, a newline after them), stamped with stamp.
// Built on up to workers threads (0: as many as are worth it). Throws
// QueryError when the dictionary has more lines than the index can number.
// frequency, when given, marks each line with how common its word is.
class WordFrequency;  // query/word_frequency.h
void BuildQueryIndex(std::string_view image, const DictionaryStamp& stamp, QueryIndex& index,
                     unsigned workers = 0, const WordFrequency* frequency = nullptr);

// Whether words (count of them) are a query index of the dictionary whose
// stamp this is: the header, its check, and the sections against count.
bool QueryIndexFits(const uint32_t* words, std::size_t count, const DictionaryStamp& stamp);

// The bound on postings: each is of a key's text in a line, and a line's
// bytes hold no more than a few keys each (a word, the gloss it begins).
constexpr uint64_t kPostingsPerByte = 2;

// Whether the sections of an index that fits (QueryIndexFits) keep the
// rules that bound a query's work by the dictionary's size: the lines
// ascending, each at a line start of image; each key's postings a range of
// its own (the ranges tile the table in key order), its lines strictly
// ascending and below the line count; no more postings than
// kPostingsPerByte per byte of the image. Linear in the file, reading the
// tables in order. A query then reads each line at most once per key, and
// an exact key is one key (FindKeys), so at most the lines for each form
// and kind it looks up.
bool QueryIndexSound(const QueryIndex& index, std::string_view image);

// The part of QueryIndexSound that reads only the header and the key
// table's two ends: the postings' bound and the ranges' two ends.
bool QueryIndexBounded(const QueryIndex& index, std::string_view image);

// The check of header words 0 to 16, word 17 of a whole index.
uint32_t QueryHeaderCheck(const uint32_t* words);

// Byte comparison under the index's folding; the fold of a byte depends on
// its place in its character, so both texts are read from their starts.
int FoldedCompare(std::string_view a, std::string_view b);
// Whether text begins with prefix under the folding.
bool FoldedStartsWith(std::string_view text, std::string_view prefix);

// The range [first, last) of key numbers of kind whose text equals key
// (prefix false: at most one) or begins with it (prefix true).
void FindKeys(const QueryIndex& index, std::string_view image, KeyKind kind, std::string_view key,
              bool prefix, uint32_t& first, uint32_t& last);

// The postings of key k, bounded by the table: [begin, end).
void KeyPostings(const QueryIndex& index, uint32_t k, const uint32_t*& begin, const uint32_t*& end);

// The postings KeyPostings has handed out on this thread so far: what the
// checks that bound a query's work count.
uint64_t PostingsHandedOut();

// The headword field, the readings and the glosses of a dictionary line:
// "HEADWORD [READINGS] /GLOSSES/"; all empty when the line has no space
// before its first slash, readings empty when it has none.
struct LineFields {
  std::string_view headword, readings, glosses;
  std::size_t readings_at = 0;  // where the readings begin in the line
};
LineFields FieldsOf(std::string_view line);

// A key of a line's headword and glosses, 0 for a line without readings:
// two lines that differ only in their readings (行く [いく], 行く [ゆく])
// have one key, which is all the engine reads of the lines that do not.
uint32_t FoldKeyOf(std::string_view line);

// The fold key of line line_no of index (its folds table), 0 for a line
// that never folds.
uint32_t FoldKeyOfLine(const QueryIndex& index, uint32_t line_no);

// The .zkq file name of a dictionary.
std::string QueryIndexName(const std::string& dictionary);

}  // namespace zelk
