// zelk-find --text: lines of Japanese read word by word through the core's
// text reader, printed as words with their entries, as TSV rows or as the
// text with furigana.
#pragma once

#include <string>
#include <vector>

#include "find.h"
#include "query/query.h"
#include "text_out.h"

namespace zelk {

enum class TextLayout { kWords, kTsv, kFurigana };

// Reads each line of lines (an argument may hold several, split at its
// newlines) and prints it to out. Throws FindError for a line that is not
// UTF-8, naming its number. Returns whether any word was found.
bool PrintTextLines(const QueryFiles& files, const std::vector<std::string>& lines,
                    TextLayout layout, Writer& out);

// The same for standard input, one line at a time as it comes.
bool PrintTextInput(const QueryFiles& files, TextLayout layout, Writer& out);

}  // namespace zelk
