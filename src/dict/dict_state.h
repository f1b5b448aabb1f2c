// The dictionary image, the word index and the operations on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/file_names.h"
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
constexpr int kStopWordSlots = 100;

struct DictState {
  std::vector<uint8_t> db;        // dictionary image: LF, the file, LF, zeros
  uint32_t dbyte = 0;             // file length + 1, the closing LF's position
  std::vector<uint32_t> jindex;   // slot 0 the stamp, then offsets in collation order
  uint32_t indptr = 0;            // number of entries
  uint32_t lone = 1;              // first entry's slot, lower bound of the sort
  std::size_t capacity = kIndexSlots;  // build table slots; tests may lower it

  // The stop-word list made by ExSet.
  char exbuf[128] = {};
  const char* exlist[kStopWordSlots] = {};
  int exlens[kStopWordSlots] = {};
  int excount = -1;
};

// Builds the stop-word list.
void ExSet(DictState& dict);

// 1 for a word byte (a Latin letter or a byte of 0x80 and above), else 0.
int alphaoreuc(unsigned char x);

// Loads the image of names.Dname, then the index of names.ZKXname, asking
// on the console (keys) to build a missing or stale one. Ends the process
// through EndProcess on every failure.
void DicLoad(DictState& dict, const FileNames& names, Keyboard& keys, Console& con);

// Compares the keys at two dictionary offsets; negative, zero or positive.
int Kstrcmp(const DictState& dict, uint32_t lhs, uint32_t rhs);

// Compares the search key sch with the key of the entry at index slot it.
int Kstrcmp2(const DictState& dict, const char* sch, uint32_t it);

// Sorts index slots lhs to rhs, inclusive, under Kstrcmp.
void jqsort(DictState& dict, int32_t lhs, int32_t rhs);

}  // namespace zelk
