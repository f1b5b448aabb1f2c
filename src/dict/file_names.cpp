// The resource file "murv.rc" and the command-line argument, which name the data files.
//
// The resource file is text, read line by line; a line is read whole
// however long it is, so a long directory path is never cut. A line whose first word
// begins with "kanjipath" in any letter case is the directory line: its
// second word, with a separator appended, becomes kanjidir, and nothing
// after that line is read. All names are held in strings, so no value is
// ever cut or refused for its length; a path the system cannot open simply
// fails to open later.
#include "dict/file_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zelk {
namespace {

constexpr char kKey[] = "kanjipath";
constexpr int kKeyLength = 9;  // only this many characters of the first word count
constexpr char kFirstWordEnds[] = " \t";
constexpr char kSecondWordEnds[] = " \t\f\r\n";
constexpr char kIndexSuffix[] = ".zkx";

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithKey(const char* word, std::size_t length) {
  if (length < static_cast<std::size_t>(kKeyLength)) return false;
  for (int i = 0; i < kKeyLength; ++i) {
    if (Fold(word[i]) != kKey[i]) return false;
  }
  return true;
}

// Looks at one line of the file. Returns true at the directory line, having
// set kanjidir when the line has a second word.
bool DirectoryLine(const char* rcstr, std::string& kanjidir) {
  const char* word = rcstr + std::strspn(rcstr, kFirstWordEnds);
  std::size_t length = std::strcspn(word, kFirstWordEnds);
  if (length == 0) return false;
  if (!StartsWithKey(word, length)) return false;
  const char* rest = word + length;
  const char* value = rest + std::strspn(rest, kSecondWordEnds);
  std::size_t value_length = std::strcspn(value, kSecondWordEnds);
  if (value_length > 0) kanjidir = std::string(value, value_length) + kPathSeparator;
  return true;
}

void ReadResourceFile(std::FILE* rc, std::string& kanjidir) {
  char* rcstr = nullptr;
  std::size_t capacity = 0;
  while (getline(&rcstr, &capacity, rc) != -1) {
    if (DirectoryLine(rcstr, kanjidir)) break;
  }
  std::free(rcstr);
}

}  // namespace

// The index that belongs to a dictionary path: the path with the extension
// of its last component cut off, and ".zkx". The extension starts at the
// first full stop after the component's leading full stops, so a directory
// with a full stop in its name or a leading "../" stays as it is. A last
// component with no name in it (empty, or only full stops) has nothing to
// cut: the whole path is kept.
std::string IndexName(const std::string& dictionary) {
  std::size_t slash = dictionary.rfind(kPathSeparator);
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t name = dictionary.find_first_not_of('.', start);
  if (name == std::string::npos) return dictionary + kIndexSuffix;
  std::size_t stop = dictionary.find('.', name);
  return dictionary.substr(0, stop) + kIndexSuffix;
}

void Murvrc(FileNames& names, const Environment& env) {
  std::string murvdir;
  if (const char* dir = env.get("MURVRC")) {
    murvdir = dir;
    murvdir += kPathSeparator;
  }
  murvdir += kResourceFile;
  if (std::FILE* rc = std::fopen(murvdir.c_str(), "r")) {
    ReadResourceFile(rc, names.kanjidir);
    std::fclose(rc);
  }
  if (names.kanjidir.size() >= 2) {
    names.Dname = names.kanjidir + kDefaultDname;
    names.ZKXname = names.kanjidir + kDefaultZKXname;
  }
}

void CommandLine(FileNames& names, int argc, const char* const* argv, Console& con) {
  if (argc < 2 || !argv[1]) return;
  names.Dname = argv[1];
  names.ZKXname = IndexName(names.Dname);
  std::fprintf(con.out, "Commandline request to use files %s and %s \n", names.Dname.c_str(),
               names.ZKXname.c_str());
  std::fflush(con.out);
}

}  // namespace zelk
