// Where the indexes of a dictionary live when the folder it lies in cannot
// be written: a cache folder, the system's or the user's.
//
// The order, for the viewer's index and the query index alike (the query
// index always lies beside the viewer's):
//   1. beside the dictionary when an index is already there (a checkout's
//      data/, a link made by hand), or when the dictionary's folder can be
//      written, or does not exist, and is not under /usr/share (the
//      system's read-only data: Debian's EDICT);
//   2. the system cache, kSystemIndexCache, for whoever may write it (the
//      package's maintainer script, as root, builds the indexes of Debian's
//      dictionaries there); it must be a folder of root's (or the user's
//      own) that no one else may write;
//   3. the user's cache, $XDG_CACHE_HOME/zelk (an absolute XDG_CACHE_HOME),
//      else $HOME/.cache/zelk, when it holds the index already;
//   4. the system cache when it holds the index, written after the
//      dictionary last changed (its change time): one that is older waits
//      for the package's trigger, and meanwhile the user's own is made;
//   5. the user's cache, made with mode 0700 when missing; when it cannot
//      be made or reached (no home), the index stays beside.
// In a cache an index is named after the dictionary's whole canonical path,
// '%' and '/' written as %25 and %2F ("%2Fusr%2Fshare%2Fedict%2Fedict.zkx"),
// so that two dictionaries never share one.
// A cache folder is taken only when it is a real folder (not a link) of
// its owner that no other user may write, and only when the index's names
// in it are not links; else it is refused with one line on standard error
// naming the folder and why, and the index stays beside the dictionary,
// where opening or writing it then fails as it always did. The files in a
// cache follow the rules of every index file (ordinary files, a temporary
// file and rename, the trust checks).
#pragma once

#include <string>

namespace zelk {

constexpr char kSystemIndexCache[] = "/var/cache/zelk";

// The viewer's index (.zkx) of a dictionary in a cache folder, as above,
// or empty when it lies beside the dictionary (at beside, IndexName's
// name there).
std::string CachedIndexName(const std::string& dictionary, const std::string& beside);

// The name of a dictionary's index in a cache folder: its canonical path
// escaped as above, with ".zkx".
std::string CacheEntryName(const std::string& canonical_dictionary);

}  // namespace zelk
