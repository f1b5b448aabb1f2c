// EDICT's tags, "(v1,vt)", "(uk)", "(comp)", "(ksb:)": the one table of what
// each means, of what kind it is, how it weighs in the ranking and which
// word class of the deinflection rules it names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelk {

// Word classes, as bits; a dictionary line's part-of-speech tags map onto them.
using WordClasses = uint32_t;

// The word classes that part-of-speech tags name. The deinflection rules add
// classes of their own above kDictionary (lookup/deinflect_rules.h).
namespace word_class {
inline constexpr WordClasses kV1 = 1u << 0;     // v1, v1-s
inline constexpr WordClasses kV5k = 1u << 1;
inline constexpr WordClasses kV5kS = 1u << 2;   // 行く
inline constexpr WordClasses kV5g = 1u << 3;
inline constexpr WordClasses kV5s = 1u << 4;
inline constexpr WordClasses kV5t = 1u << 5;
inline constexpr WordClasses kV5n = 1u << 6;
inline constexpr WordClasses kV5b = 1u << 7;
inline constexpr WordClasses kV5m = 1u << 8;
inline constexpr WordClasses kV5r = 1u << 9;
inline constexpr WordClasses kV5rI = 1u << 10;  // ある
inline constexpr WordClasses kV5u = 1u << 11;
inline constexpr WordClasses kV5uS = 1u << 12;  // 問う
inline constexpr WordClasses kV5aru = 1u << 13; // いらっしゃる
inline constexpr WordClasses kVk = 1u << 14;    // 来る
inline constexpr WordClasses kVs = 1u << 15;    // a noun that takes する
inline constexpr WordClasses kVsI = 1u << 16;   // する
inline constexpr WordClasses kVsS = 1u << 17;   // 愛する
inline constexpr WordClasses kVz = 1u << 18;    // 信ずる
inline constexpr WordClasses kAdjI = 1u << 19;  // adj-i, and the older plain adj
inline constexpr WordClasses kAdjNa = 1u << 20; // 静か: takes な before a noun
inline constexpr WordClasses kAdjIx = 1u << 21; // いい, whose other forms are those of よい
inline constexpr WordClasses kDictionary = (1u << 22) - 1;
}  // namespace word_class

enum class TagKind : uint8_t {
  kPartOfSpeech,  // (n) (v5k) (adj-i) (vi)
  kField,         // (comp) (med) (sumo)
  kRegister,      // (hon) (col) (sl) (arch): who says it, and when
  kDialect,       // (ksb:)
  kSpelling,      // (iK) (ok) (uk) (ateji): of the written form
  kNote,          // (yoji) (id) (on-mim) (quote) and other notes on the word
};

// What a tag says for the ranking of its entry or sense.
namespace tag_flag {
inline constexpr uint8_t kSpelling = 2;      // (iK) (ik) (oK) (ok): an irregular or out-dated spelling
inline constexpr uint8_t kDemoting = 4;      // (arch) (obs) (rare)
inline constexpr uint8_t kRegister = 8;      // a register other than the plain one: (hon) (col) (sl) (abbr) ...
inline constexpr uint8_t kAffix = 16;        // a part of speech of affixes: (suf) (n-pref) (ctr)
inline constexpr uint8_t kKanaSpelling = 32; // (ik) (ok): of the reading, not the kanji
inline constexpr uint8_t kKana = 64;         // (uk): usually written in kana
}  // namespace tag_flag

struct EntryTag {
  std::string_view tag;      // as the dictionary writes it, dialects with their colon: "ksb:"
  std::string_view words;    // short, for a heading: "godan verb", "intransitive"
  std::string_view meaning;  // in full, for a reader who asks
  TagKind kind;
  uint8_t flags;             // tag_flag bits
  WordClasses word_class;    // the deinflection class it names, 0 for none
};

// The tag's entry in the table, or null for a word that is not a tag
// ("(esp. ...)" and other remarks that open a gloss are text).
const EntryTag* FindEntryTag(std::string_view tag);

// Every tag, sorted by tag in byte order.
std::span<const EntryTag> EntryTags();

// "pos", "field", "register", "dialect", "spelling", "note".
std::string_view TagKindName(TagKind kind);

// The words of the part-of-speech tags among tags, each once, joined by ", "
// and begun with a capital: (v5k-s,vi) gives "Godan verb, intransitive".
// Empty when none is a part of speech.
std::string PartOfSpeechWords(std::span<const EntryTag* const> tags);

}  // namespace zelk
