// The index build: the stop-word list, the word scan and the sort.
//
// A word is a maximal run of word bytes (Latin letters, bytes 0x80 and
// above). Its first byte's image position becomes an entry unless the word
// is one or two bytes starting with a Latin letter, or a stop word (Latin
// words only, case ignored). A word still open at the end of the scanned
// bytes is never counted.
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "dict/dict_state.h"
#include "platform/exit_request.h"

namespace zelk {
namespace {

constexpr std::array<uint8_t, 256> MakeWordBytes() {
  std::array<uint8_t, 256> word{};
  for (int c = 0; c < 256; ++c) word[c] = IsWordByte(static_cast<unsigned char>(c));
  return word;
}

constexpr std::array<uint8_t, 256> kWordBytes = MakeWordBytes();

constexpr uint8_t FoldCase(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }

bool IsStopWord(const DictState& dict, const uint8_t* word, int len) {
  for (int i = 0; i <= dict.excount; ++i) {
    if (dict.exlens[i] != len) continue;
    const uint8_t* stop = reinterpret_cast<const uint8_t*>(dict.exlist[i]);
    int k = 0;
    while (k < len && FoldCase(word[k]) == FoldCase(stop[k])) ++k;
    if (k == len) return true;
  }
  return false;
}

}  // namespace

void ExSet(DictState& dict) {
  std::memcpy(dict.exbuf, kStopWordText, sizeof(kStopWordText));
  int slot = 0;
  char* word = dict.exbuf;
  for (char* p = dict.exbuf;; ++p) {
    if (*p == ' ' || *p == '\0') {
      bool last = *p == '\0';
      *p = '\0';
      dict.exlist[slot] = word;
      dict.exlens[slot] = static_cast<int>(p - word);
      ++slot;
      word = p + 1;
      if (last || slot == kStopWordSlots) break;
    }
  }
  dict.excount = slot - 1;
}

int alphaoreuc(unsigned char x) { return kWordBytes[x]; }

bool ScanWords(const DictState& dict, ScanState& st, const uint8_t* text, std::size_t n,
               uint32_t first, uint32_t* table, std::size_t capacity) {
  uint32_t indptr = st.indptr;
  std::size_t k = 0;

  // Judges a complete word of len bytes whose first bytes are at w (at most
  // kWordBuffer - 1 of them are looked at). False when it overflows.
  auto judge = [&](const uint8_t* w, std::size_t len) {
    if (len <= 2 && w[0] < 0x7F) return true;  // one or two Latin bytes
    ++indptr;
    if (indptr > capacity) return false;
    if (w[0] < 0x80 && IsStopWord(dict, w, static_cast<int>(len < kWordBuffer ? len : kWordBuffer)))
      --indptr;  // the recorded start is given up
    return true;
  };

  // A word left open by the previous bytes continues in the buffer.
  if (st.inword) {
    for (; k < n && kWordBytes[text[k]]; ++k) {
      if (st.len < kWordBuffer - 1) st.word[st.len] = text[k];
      if (st.len < kWordBuffer) ++st.len;
    }
    if (k == n) return true;
    st.inword = false;
    if (!judge(st.word, static_cast<std::size_t>(st.len))) {
      st.indptr = indptr;
      return false;
    }
  }

  while (k < n) {
    while (k < n && !kWordBytes[text[k]]) ++k;
    if (k == n) break;
    const std::size_t start = k;
    if (table && indptr < capacity) table[indptr] = first + static_cast<uint32_t>(start);
    while (k < n && kWordBytes[text[k]]) ++k;
    const std::size_t len = k - start;
    if (k == n) {
      // Open at the end of these bytes: keep what the tests need.
      const std::size_t kept = len < kWordBuffer - 1 ? len : kWordBuffer - 1;
      std::memcpy(st.word, text + start, kept);
      st.len = static_cast<int>(len < kWordBuffer ? len : kWordBuffer);
      st.inword = true;
      break;
    }
    if (!judge(text + start, len)) {
      st.indptr = indptr;
      return false;
    }
  }
  st.indptr = indptr;
  return true;
}

void BuildIndex(DictState& dict, Console& con) {
  const std::size_t slots = dict.capacity > 0 ? dict.capacity : 1;
  if (!MakeZeroed(dict.jindex, slots))
    EndProcess(0, "farcalloc() for index table failed.\n", Stream::kErr);
  std::fputs("Parsing.... ", con.out);
  std::fflush(con.out);

  ScanState st;
  if (!ScanWords(dict, st, dict.db.data(), dict.dbyte, 0, dict.jindex.data(), dict.capacity))
    EndProcess(0, "Index table overflow. Dictionary too large?\n", Stream::kOut, OverflowHint(dict));
  dict.indptr = st.indptr - 1;

  std::fprintf(con.out, "Index entries: %d  \nSorting ......", static_cast<int>(dict.indptr));
  std::fflush(con.out);
  JqsortParallel(dict, static_cast<int32_t>(dict.lone), static_cast<int32_t>(dict.indptr));
  std::fputs("Sorted\n", con.out);
  std::fflush(con.out);
}

}  // namespace zelk
