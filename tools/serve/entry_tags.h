// The tags of EDICT glosses, "(v1,vt)", "(uk)", "(comp)": what each means.
#pragma once

#include <string_view>

namespace zelk {

enum class TagKind { kPartOfSpeech, kUsage, kField, kDialect };

struct EntryTag {
  std::string_view tag;      // as the dictionary writes it
  std::string_view meaning;  // in words, for a reader
  TagKind kind;
};

// The tag's entry in the table, or null for a word that is not a tag
// ("(esp. ...)" and other remarks that open a gloss are text).
const EntryTag* FindEntryTag(std::string_view tag);

std::string_view TagKindName(TagKind kind);

}  // namespace zelk
