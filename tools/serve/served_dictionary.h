// The dictionary zelk-serve serves: its own copy in memory, searched by the
// query engine, with the conversions between the page's UTF-8 and the
// dictionary's EUC-JP.
//
// The dictionary and its query index are read whole at the start, not
// mapped: whatever happens to the files while the server runs (a change in
// place, a new file renamed over them, a cut), the server goes on with what
// it read. A restart takes the new files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "query/kanjidic.h"
#include "query/query.h"
#include "query/text_reader.h"

namespace zelk {

// A failure to open the served files: one line naming the file and the reason.
struct ServeError {
  std::string message;
};

class ServedDictionary {
 public:
  // Reads the dictionary and its query index (QueryIndexName: the stem +
  // .zkq); with build, an index that is missing or does not fit is built in
  // memory instead. Throws ServeError.
  ServedDictionary(const std::string& dictionary, bool build);
  ~ServedDictionary();

  QueryResult Search(const QueryRequest& request) const { return engine_->Search(request); }
  // The words of one UTF-8 line (query/text_reader.h); throws TextError.
  std::vector<TextWord> ReadText(std::string_view line) const {
    TextOptions options;
    options.other_entries = 4;
    return reader_->Read(line, options);
  }
  static std::string ToUtf8(std::string_view euc);
  // False when the text has a character without an EUC-JP form (or is not UTF-8).
  static bool ToEuc(std::string_view utf8, std::string& euc);
  bool index_built() const { return built_; }
  // Whether the served dictionary is KANJIDIC: its lines are kanji, not words.
  bool is_kanjidic() const { return IsKanjidic(image_); }
  // The dictionary's bytes as read, a newline before and after them.
  std::string_view image() const { return image_; }

 private:
  std::string image_;  // a newline, the file's bytes, a newline
  QueryIndex index_;
  bool built_ = false;
  std::unique_ptr<QueryEngine> engine_;
  std::unique_ptr<TextReader> reader_;
};

}  // namespace zelk
