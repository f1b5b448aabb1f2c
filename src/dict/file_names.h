// The data file names: the font directory prefix, the dictionary and the index.
#pragma once

#include <string>

#include "dict/environment.h"
#include "platform/console.h"

namespace zelk {

constexpr char kDefaultDname[] = "mirdo";
// The dictionary an installed program opens when no folder is named.
constexpr char kDebianEdict[] = "/usr/share/edict/edict";
constexpr char kDefaultZKXname[] = "mirdo.zkx";
constexpr char kResourceFile[] = "murv.rc";
constexpr char kPathSeparator = '/';
constexpr int kIndexIsDictionaryStatus = 1;

struct FileNames {
  std::string kanjidir;  // empty, or a directory ending in kPathSeparator
  std::string Dname = kDefaultDname;
  std::string ZKXname = kDefaultZKXname;
  bool order_best = false;  // an "order best" line: the viewer starts in learner search
};

// The index that belongs to a dictionary path: its last component's
// extension replaced by ".zkx"; in a cache folder instead when the
// dictionary's folder cannot be written (dict/index_cache.h).
std::string IndexName(const std::string& dictionary);

// Reads MURVRC and the resource file; may set kanjidir, Dname, ZKXname and
// order_best. When no kanjipath line names a folder, an installed program
// (InstalledDataFolder) takes its installed fonts and Debian's EDICT;
// otherwise the defaults stay mirdo and mirdo.zkx in the current folder.
void Murvrc(FileNames& names, const Environment& env);

// The installed fonts' folder (ending in a separator) when this program
// runs installed: from PREFIX/bin, with PREFIX/share/zelk holding the
// fonts. Empty for a program run from a build folder.
std::string InstalledDataFolder();

// True when the two names are one file: the same name, or (through links
// too) the same file on the same device.
bool IndexIsDictionary(const std::string& Dname, const std::string& ZKXname);

// Ends the process, with one line on standard error and status
// kIndexIsDictionaryStatus, when writing the index would replace the
// dictionary itself.
void RefuseIndexOverDictionary(const FileNames& names);

// The command-line step: the first argument names the dictionary and, by
// its stem, the index; prints the one console line. Only when argc > 1.
void CommandLine(FileNames& names, int argc, const char* const* argv, Console& con);

}  // namespace zelk
