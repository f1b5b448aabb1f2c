// The dictionary zelk-serve serves: its own copy in memory, searched by the
// query engine, with the conversions between the page's UTF-8 and the
// dictionary's EUC-JP.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "query/query.h"

namespace zelk {

// A failure to open the served files: one line naming the file and the reason.
struct ServeError {
  std::string message;
};

class ServedDictionary {
 public:
  // Reads the dictionary and its index whole; throws ServeError.
  ServedDictionary(const std::string& dictionary, const std::string& index);
  ~ServedDictionary();

  QueryResult Search(const QueryRequest& request) const;
  std::string ToUtf8(std::string_view euc) const;
  bool ToEuc(std::string_view utf8, std::string& euc) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelk
