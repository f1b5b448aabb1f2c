// The served files, read whole and trusted by the core.
#include "served_dictionary.h"

#include "dict/file_names.h"
#include "query/euc_utf8.h"

namespace zelk {

ServedDictionary::ServedDictionary(const std::string& dictionary, bool build) {
  FileNames names;
  names.Dname = dictionary;
  names.ZKXname = IndexName(dictionary);
  try {
    files_ = OpenQueryFilesWhole(names, build);
  } catch (const QueryError& e) {
    throw ServeError{e.message};
  }
  reader_ = std::make_unique<TextReader>(files_->image, files_->index, *files_->engine);
}

ServedDictionary::~ServedDictionary() = default;

std::string ServedDictionary::ToUtf8(std::string_view euc) { return Utf8FromEuc(euc); }

bool ServedDictionary::ToEuc(std::string_view utf8, std::string& euc) {
  try {
    euc = Utf8ToEuc(utf8);
    return true;
  } catch (const QueryError&) {
    return false;
  }
}

}  // namespace zelk
