// The dictionary image, the word index and the operations on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dict/check_record.h"
#include "dict/zeroed_vector.h"
#include "dict/file_names.h"
#include "dict/safe_write.h"
#include "platform/console.h"
#include "platform/graphics.h"

#ifndef ZELK_INDEX_SLOTS
#define ZELK_INDEX_SLOTS 25000
#endif

namespace zelk {

constexpr uint32_t kIver = 14;                  // index version, part of the stamp
constexpr std::size_t kIndexSlots = ZELK_INDEX_SLOTS;  // build table slots, stamp included
constexpr int kKeyBytes = 20;                   // bytes a key comparison reads at most
constexpr std::size_t kImageTail = 100;         // bytes added to the file's length
constexpr std::size_t kIndexTail = 100;         // bytes added to a loaded index file's length
constexpr std::size_t kIndexWordBytes = 4;      // one little-endian 32-bit word per slot
constexpr int kStopWordSlots = 100;
constexpr int kWordBuffer = 40;                 // word bytes kept for the tests, plus a zero

// The stop words, split at single spaces by ExSet.
constexpr char kStopWordText[] =
    "the it an and to conj int pron pref suf syn ant from vi vt adv adj by of "
    "hon hum pol pl be jap japanese id";

// The image and the index table: arrays whose unused storage reads as zero,
// filled by reading straight into fresh memory.
using ImageBytes = ZeroedVector<uint8_t>;
using IndexSlots = ZeroedVector<uint32_t>;

struct DictState {
  ImageBytes db;                  // dictionary image: LF, the file, LF, zeros
  uint32_t dbyte = 0;             // file length + 1, the closing LF's position
  IndexSlots jindex;              // slot 0 the stamp, then offsets in collation order
  uint32_t indptr = 0;            // number of entries
  uint32_t lone = 1;              // first entry's slot, lower bound of the sort
  std::size_t capacity = kIndexSlots;  // build table slots; tests may lower it
  std::function<void()> index_write_probe;  // called after each block written; tests hold the write

  // The files the image and the index were loaded from, and when the
  // loading began: what a record of a full check keeps.
  FileIdentity dict_file, index_file;
  struct timespec loaded_at{};

  // The stop-word list made by ExSet.
  char exbuf[128] = {};
  const char* exlist[kStopWordSlots] = {};
  int exlens[kStopWordSlots] = {};
  int excount = -1;
};

static_assert(sizeof(kStopWordText) <= sizeof(DictState{}.exbuf));

// Builds the stop-word list.
void ExSet(DictState& dict);

// 1 for a word byte (a Latin letter or a byte of 0x80 and above), else 0.
int alphaoreuc(unsigned char x);

// A byte as the key collation compares it: A-Z as a-z, and the katakana
// row 0xA5 as the hiragana row 0xA4, wherever the byte stands.
constexpr uint8_t KeyFold(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + ('a' - 'A'));
  return c == 0xA5 ? 0xA4 : c;
}

// The same test as alphaoreuc, for loops that cannot afford a call.
constexpr bool IsWordByte(unsigned char x) {
  return x >= 0x80 || ((x | 0x20) >= 'a' && (x | 0x20) <= 'z');
}

// Printed after the failure message when a built index cannot be written.
constexpr char kIndexKeptInMemory[] = "The index is kept in memory for this run only.\n";

// Loads the image of names.Dname, then the index of names.ZKXname, asking
// on the console (keys) to build a missing or stale one. Ends the process
// through EndProcess on every failure but a failed write of a built index,
// which is reported, followed by kIndexKeptInMemory, and then searched.
void DicLoad(DictState& dict, const FileNames& names, Keyboard& keys, Console& con);

// Compares the keys at two dictionary offsets; negative, zero or positive.
// Bytes past the end of the image read as zero, so any offset is safe.
int Kstrcmp(const DictState& dict, uint32_t lhs, uint32_t rhs);

// Compares the search key sch with the key of the entry at index slot it.
// A slot outside jindex counts as an entry of no text (result 0).
int Kstrcmp2(const DictState& dict, const char* sch, uint32_t it);

// The comparison of Kstrcmp2 over text that stands anywhere: reach bytes
// of text may be read (at most kKeyBytes are), and the image past them
// reads as zero.
int CompareKey(const char* sch, const uint8_t* text, int reach);

// Sorts index slots lhs to rhs, inclusive, under Kstrcmp. Pending ranges
// are kept on a fixed stack of their own, so equal keys cost no depth.
// A range reaching outside jindex is left alone.
void jqsort(DictState& dict, int32_t lhs, int32_t rhs);

// Ranges of more entries than this are worth handing to another thread.
constexpr int32_t kSortSharedRange = 1 << 15;

// The same sort, leaving the same slots, with the ranges that partitions
// leave sorted side by side on up to workers threads (this one included);
// ranges of more than shared_above entries are offered to the others.
// workers 0: one thread for a small range, else as many as the processors
// the process may run on.
void JqsortParallel(DictState& dict, int32_t lhs, int32_t rhs, unsigned workers = 0,
                    int32_t shared_above = kSortSharedRange);

// ---- The steps of DicLoad, callable on their own.

// The stamp of the loaded image: dbyte + kIver.
uint32_t IndexStamp(const DictState& dict);

// One word of the index file: four bytes, little-endian whatever the host.
inline uint32_t DecodeIndexWord(const uint8_t* b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Whether an index file of file_bytes bytes whose first word is stamp may
// belong to the image whose closing newline is at dbyte, before anything
// else of it is read: it holds the stamp dbyte + kIver, and no more entries
// than the dictionary has bytes (entries are word starts).
bool IndexHeadFits(uint64_t file_bytes, uint32_t stamp, uint32_t dbyte);

// Prints the loading line, loads Dname into db and sets dbyte; prints the
// size. Ends the process when the file cannot be opened or held. The file
// is mapped where MapsDataFiles() (mapped_file.h), else read.
void LoadImage(DictState& dict, const std::string& Dname, Console& con);

enum class IndexRead { kMissing, kStale, kLoaded };

// Reads ZKXname into jindex and indptr. kMissing when it cannot be opened or
// is not an ordinary file. kStale, with nothing read past word 0, when word
// 0 is not the stamp or the file's size gives more entries than the image
// has file bytes. kLoaded when the record of a full check vouches for
// this index and this image's file (see check_record.h), or else when
// IndexEntriesValid and IndexEntriesComplete hold, which is then recorded;
// otherwise kStale. The table is released (indptr 0) unless kLoaded. Ends
// the process when the table cannot be held.
IndexRead ReadIndexFile(DictState& dict, const std::string& ZKXname);

// Whether DicLoad would take an index of these bytes for a dictionary of
// text, both held by the caller (as it opened them at opened, with these
// identities): when the record of ZKXname vouches for exactly these files
// (check_record.h), or else when the full check passes over copies of the
// bytes, which is then recorded. The files are never opened again by
// name, so a file renamed over either name since changes nothing. Prints
// nothing and ends nothing; memory that cannot be had throws
// std::bad_alloc (the check is undecided), any other failure is false.
bool IndexWouldBeTaken(const std::string& ZKXname, std::string_view text, std::string_view index,
                       const FileIdentity& dictionary, const FileIdentity& index_file,
                       const struct timespec& opened);

// True when slots 1 to indptr are all word starts inside 1 to dbyte - 1
// (a word byte whose predecessor is not one), with built_words each also a
// word the build counts (not of one or two Latin letters, not a stop word,
// not left open at the file's end), and each slot's key collates
// at or after the key of the slot before it (Kstrcmp). The slots are checked in parts,
// one thread each: workers parts, or with workers 0 as many as the size of
// the index and the processors the process may run on make worth it.
bool IndexEntriesValid(const DictState& dict, unsigned workers = 0, bool built_words = false);

// For slots that pass IndexEntriesValid with built_words: true when they
// are exactly the entries the build makes of the image, in any order, that
// is, each once and none missing (the build counts every word start but
// those of one or two Latin letters, the stop words of ExSet and a word
// left open at the file's end). Checked in parts, one thread each: workers
// parts, or with workers 0 as many as the image's size and the processors
// the process may run on make worth it.
bool IndexEntriesComplete(const DictState& dict, unsigned workers = 0);

// The build: allocates capacity slots as jindex, scans the image, sorts the
// entries and leaves indptr = N, printing the progress lines. Ends the
// process when the table cannot be held or the words overflow it.
void BuildIndex(DictState& dict, Console& con);

// Stamps slot 0 and writes slots 0 to indptr to ZKXname through SafeWrite
// (dict/safe_write.h): a locked temporary file in the same folder that
// replaces ZKXname only when complete. Only an ordinary file or a new one
// is written, keeping a replaced file's mode; through symbolic links the
// kernel would follow, the ordinary file they name. SIGTERM, SIGINT or
// SIGHUP during the write removes the temporary before taking its course;
// the file-size limit fails the write as a full disk does. Ends the
// process, with nothing left behind: "Cannot open" when the file cannot be
// created, "Cannot write" when it cannot be written, and the message of
// RefuseIndexOverDictionary when ZKXname has become the file Dname.
void WriteIndexFile(DictState& dict, const std::string& ZKXname, const std::string& Dname = {});

// The write of WriteIndexFile up to its rename (PreparedWrite, safe_write.h),
// so that another file can be written before either is in place.
SafeWriteResult PrepareIndexFile(DictState& dict, const std::string& ZKXname,
                                 const std::string& Dname, PreparedWrite& write);

// The slots a build table needs for every entry of the image, the stamp's
// slot included (one scan, nothing stored).
std::size_t IndexSlotsNeeded(const DictState& dict);

// The line on standard error after the overflow message: the slots this
// table has, the slots the image needs and the two ways to get them.
std::string OverflowHint(const DictState& dict);

// Removes the temporaries of ZKXname's file that an earlier run left behind
// when it ended during the write (RemoveStaleTemporaries): only files of
// the temporaries' exact form, unlocked, a minute old and beginning with
// the stamp of an index of Dname as it is now; never the index itself or
// the dictionary Dname.
void RemoveLeftoverTemporaries(const std::string& ZKXname, const std::string& Dname = {});

// ---- The word scan, shared by the build and by tools that must predict it.

// Where a scan stands between two bytes; a fresh one is outside any word.
struct ScanState {
  uint32_t indptr = 1;         // slot the next entry takes
  bool inword = false;
  int len = 0;                 // the word's length so far (bytes past the buffer counted)
  uint8_t word[kWordBuffer] = {};
};

// Scans the bytes text[0] to text[n - 1], which stand at image positions
// first onward, recording word starts in table (capacity slots; starts at
// slot capacity or beyond are not recorded). Returns false when a counted
// word would overflow the table; st then stands at that word.
bool ScanWords(const DictState& dict, ScanState& st, const uint8_t* text, std::size_t n,
               uint32_t first, uint32_t* table, std::size_t capacity);

// Image bytes below which a part is scanned faster than a thread starts,
// the fewest parts that beat one thread, and the most parts a scan is cut into.
constexpr uint32_t kScanBytesPerWorker = 1 << 20;
constexpr unsigned kScanMinWorkers = 3;
constexpr unsigned kScanMaxWorkers = 16;

// The scan of the whole image, positions 0 to dbyte - 1, from a fresh
// state: the same table slots, st and result as one ScanWords call, made in
// parts on up to workers threads (this one included; workers 0: as many as
// the image's size and the processors the process may run on make worth it).
bool ScanImage(const DictState& dict, ScanState& st, uint32_t* table, std::size_t capacity,
               unsigned workers = 0);

}  // namespace zelk
