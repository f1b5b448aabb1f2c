// The resource file "murv.rc" and the command-line argument, which name the data files.
//
// The resource file is text, read line by line; only an ordinary file (or
// a link to one) is read, so a FIFO or a device never holds the start. A
// line longer than kLineBytes is cut there and the rest of it ignored,
// which keeps any directory path the system can open whole. A line whose first word
// begins with "kanjipath" in any letter case is the directory line: its
// second word, with a separator appended, becomes kanjidir, and nothing
// after that line is taken for it. A line "order best" (or "order index",
// words in any letter case; the last such line counts) says how the
// viewer starts searching. Only the first kResourceBytes of the file are
// read at all. All names are held in strings, so no value is
// cut or refused for its length; a path the system cannot open simply
// fails to open later.
#include "dict/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dict/index_cache.h"
#include "platform/exit_request.h"
#include "platform/ordinary_file.h"

namespace zelk {
namespace {

constexpr char kKey[] = "kanjipath";
constexpr int kKeyLength = 9;  // only this many characters of the first word count
constexpr char kFirstWordEnds[] = " \t";
constexpr char kSecondWordEnds[] = " \t\f\r\n";
constexpr char kIndexSuffix[] = ".zkx";
constexpr int kLineBytes = 4096;  // of a resource file line, the rest of it ignored
// Of the whole resource file, far more than any real one holds; the rest is
// ignored, so that a huge file (a sparse one of gigabytes) cannot hold the start.
constexpr long kResourceBytes = 1 << 20;

constexpr char kOrderKey[] = "order";
constexpr char kOrderBest[] = "best";
constexpr char kOrderIndex[] = "index";
constexpr char kOrderWordEnds[] = " \t\f\r\n";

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

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Looks at one line for the order key; sets order_best by its value.
void OrderLine(const char* line, bool& order_best) {
  const char* a = line + std::strspn(line, kOrderWordEnds);
  const std::size_t alen = std::strcspn(a, kOrderWordEnds);
  if (!SameIgnoringCase(std::string_view(a, alen), kOrderKey)) return;
  const char* b = a + alen + std::strspn(a + alen, kOrderWordEnds);
  const std::string_view value(b, std::strcspn(b, kOrderWordEnds));
  if (SameIgnoringCase(value, kOrderBest)) order_best = true;
  if (SameIgnoringCase(value, kOrderIndex)) order_best = false;
}

// One line, cut at kLineBytes, into rcstr (kLineBytes + 1 bytes) with a zero
// after it; the rest of a longer line is passed over. False at the end, or
// once budget bytes of the file have been read.
bool ReadLine(std::FILE* rc, char* rcstr, long& budget) {
  auto next = [&] { return budget-- > 0 ? std::getc(rc) : EOF; };
  int c = next();
  if (c == EOF) return false;
  int length = 0;
  for (; c != EOF; c = next()) {
    if (length < kLineBytes) rcstr[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  rcstr[length] = '\0';
  return true;
}

void ReadResourceFile(std::FILE* rc, FileNames& names) {
  char rcstr[kLineBytes + 1];
  long budget = kResourceBytes;
  bool directory_seen = false;
  while (ReadLine(rc, rcstr, budget)) {
    if (!directory_seen) directory_seen = DirectoryLine(rcstr, names.kanjidir);
    OrderLine(rcstr, names.order_best);
  }
}

// The resource file, when it is an ordinary file that can be opened.
std::FILE* OpenResourceFile(const std::string& path) { return OpenOrdinaryStream(path, "r"); }

}  // namespace

// The index that belongs to a dictionary path: the path with the extension
// of its last component cut off, and ".zkx". The extension starts at the
// first full stop after the component's leading full stops, so a directory
// with a full stop in its name or a leading "../" stays as it is. A last
// component with no name in it (empty, or only full stops) has nothing to
// cut: the whole path is kept.
// When that folder cannot be written, the index may lie in a cache folder
// instead (dict/index_cache.h).
std::string IndexName(const std::string& dictionary) {
  std::size_t slash = dictionary.rfind(kPathSeparator);
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t name = dictionary.find_first_not_of('.', start);
  const std::string beside = name == std::string::npos
                                 ? dictionary + kIndexSuffix
                                 : dictionary.substr(0, dictionary.find('.', name)) + kIndexSuffix;
  const std::string cached = CachedIndexName(dictionary, beside);
  return cached.empty() ? beside : cached;
}

void Murvrc(FileNames& names, const Environment& env) {
  std::string murvdir;
  if (const char* dir = env.get("MURVRC")) {
    murvdir = dir;
    murvdir += kPathSeparator;
  }
  murvdir += kResourceFile;
  if (std::FILE* rc = OpenResourceFile(murvdir)) {
    ReadResourceFile(rc, names);
    std::fclose(rc);
  }
  if (names.kanjidir.size() >= 2) {
    names.Dname = names.kanjidir + kDefaultDname;
    names.ZKXname = names.kanjidir + kDefaultZKXname;
  } else if (const std::string data = InstalledDataFolder(); !data.empty()) {
    // An installed program with no folder named: its own fonts, Debian's EDICT.
    names.kanjidir = data;
    names.Dname = kDebianEdict;
    names.ZKXname = IndexName(names.Dname);
  }
}

std::string InstalledDataFolder() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  const std::string path(exe, static_cast<std::size_t>(n));
  const std::string bin = std::string(1, kPathSeparator) + ZELK_INSTALL_BINDIR;
  const std::size_t slash = path.rfind(kPathSeparator);
  if (slash == std::string::npos || slash < bin.size() ||
      path.compare(slash - bin.size(), bin.size(), bin) != 0)
    return {};
  const std::string folder =
      path.substr(0, slash - bin.size()) + kPathSeparator + ZELK_INSTALL_DATADIR + "/zelk/";
  struct stat st{};
  return ::stat((folder + "k16jis1.fnt").c_str(), &st) == 0 ? folder : std::string();
}

bool IndexIsDictionary(const std::string& Dname, const std::string& ZKXname) {
  if (Dname == ZKXname) return true;
  struct stat dictionary{}, index{};
  return ::stat(Dname.c_str(), &dictionary) == 0 && ::stat(ZKXname.c_str(), &index) == 0 &&
         dictionary.st_dev == index.st_dev && dictionary.st_ino == index.st_ino;
}

void RefuseIndexOverDictionary(const FileNames& names) {
  if (!IndexIsDictionary(names.Dname, names.ZKXname)) return;
  EndProcess(kIndexIsDictionaryStatus,
             "The index file " + names.ZKXname + " is the dictionary file " + names.Dname +
                 " itself\n",
             Stream::kErr);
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
