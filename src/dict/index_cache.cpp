// The choice of a cache folder for the indexes, and the checks that make one safe to use.
#include "dict/index_cache.h"

#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace zelk {
namespace {

constexpr char kCacheFolder[] = "zelk";
constexpr char kIndexSuffix[] = ".zkx";
constexpr char kQuerySuffix[] = ".zkq";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool Exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// The system's read-only data, which no program may write into even when it can.
bool SystemData(const std::string& canonical) { return canonical.rfind("/usr/share/", 0) == 0; }

// The dictionary's path with every link resolved, else as an absolute path.
std::string Canonical(const std::string& dictionary) {
  if (char* real = ::realpath(dictionary.c_str(), nullptr)) {
    std::string out = real;
    std::free(real);
    return out;
  }
  if (!dictionary.empty() && dictionary[0] == '/') return dictionary;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return dictionary;
  return std::string(cwd) + "/" + dictionary;
}

// Says it once a run, though every index name of the dictionary asks again.
void Refuse(const std::string& folder, const std::string& why) {
  static std::mutex lock;
  static std::set<std::string> said;
  const std::string line = folder + ": " + why;
  std::lock_guard<std::mutex> hold(lock);
  if (!said.insert(line).second) return;
  std::fprintf(stderr, "%s: %s; the index cache there is not used\n", program_invocation_short_name,
               line.c_str());
}

// Empty when folder is a real folder owned by owner (or root, with
// root_too) that no one else may write; else why not.
std::string UnsafeFolder(const std::string& folder, bool root_too) {
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "a link, not a folder";
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (st.st_uid != ::geteuid() && !(root_too && st.st_uid == 0))
    return "a folder of another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "a folder that others may write";
  return {};
}

// Empty when neither index name in folder is a link; else why.
std::string LinkedEntry(const std::string& folder, const std::string& entry) {
  const std::string stem = folder + "/" + entry.substr(0, entry.size() - std::strlen(kIndexSuffix));
  for (const char* suffix : {kIndexSuffix, kQuerySuffix}) {
    struct stat st{};
    if (::lstat((stem + suffix).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return stem + suffix + " is not an ordinary file";
  }
  return {};
}

// The user's cache folder, made when missing if make says so; empty when
// there is none (no home, or one that cannot be reached or written:
// nothing to refuse).
std::string UserCacheFolder(bool make) {
  std::string base;
  const char* xdg = ::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = ::getenv("HOME");
    if (!home || home[0] != '/') {
      const struct passwd* pw = ::getpwuid(::geteuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    base = std::string(home) + "/.cache";
  }
  const std::string folder = base + "/" + kCacheFolder;
  if (make) {
    (void)::mkdir(base.c_str(), 0700);
    (void)::mkdir(folder.c_str(), 0700);
  }
  return Exists(folder) ? folder : std::string();
}

// The user's cache folder when it is there and safe; a folder there that
// is not safe is refused.
std::string SafeUserFolder(bool make) {
  const std::string folder = UserCacheFolder(make);
  if (folder.empty()) return {};
  if (const std::string why = UnsafeFolder(folder, false); !why.empty()) {
    Refuse(folder, why);
    return {};
  }
  return folder;
}

// The index's name in a cache folder, unless a name there is a link
// (refused, and then empty).
std::string Taken(const std::string& folder, const std::string& entry) {
  if (const std::string linked = LinkedEntry(folder, entry); !linked.empty()) {
    Refuse(folder, linked);
    return {};
  }
  return folder + "/" + entry;
}

// Whether index was written after dictionary last changed (its change
// time, which an upgrade that keeps the packaged modification time moves too).
bool WrittenSinceChange(const std::string& index, const std::string& dictionary) {
  struct stat i{}, d{};
  if (::lstat(index.c_str(), &i) != 0 || ::stat(dictionary.c_str(), &d) != 0) return false;
  return i.st_mtim.tv_sec > d.st_ctim.tv_sec ||
         (i.st_mtim.tv_sec == d.st_ctim.tv_sec && i.st_mtim.tv_nsec >= d.st_ctim.tv_nsec);
}

}  // namespace

std::string CacheEntryName(const std::string& canonical_dictionary) {
  std::string out;
  for (char c : canonical_dictionary) {
    if (c == '%') out += "%25";
    else if (c == '/') out += "%2F";
    else out += c;
  }
  return out + kIndexSuffix;
}

std::string CachedIndexName(const std::string& dictionary, const std::string& beside) {
  if (Exists(beside)) return {};
  const std::string canonical = Canonical(dictionary);
  const std::string folder = FolderOf(canonical);
  if (!SystemData(canonical) && (!Exists(folder) || ::access(folder.c_str(), W_OK) == 0)) return {};
  const std::string entry = CacheEntryName(canonical);

  const std::string system = std::string(kSystemIndexCache) + "/" + entry;
  const bool system_fit = UnsafeFolder(kSystemIndexCache, true).empty();
  // Who may write the system's cache (root, from the maintainer script) fills it.
  if (system_fit && ::access(kSystemIndexCache, W_OK) == 0) return Taken(kSystemIndexCache, entry);
  // The user's own index, made when the system's was missing or out of date.
  if (const std::string user = SafeUserFolder(false); !user.empty() && Exists(user + "/" + entry))
    return Taken(user, entry);
  // The system's, unless the dictionary changed after it was written (an
  // upgrade whose trigger has not run yet): its stale index would tell the
  // user to run a zelk-mkindex that cannot write there.
  if (system_fit && Exists(system) && WrittenSinceChange(system, canonical))
    return Taken(kSystemIndexCache, entry);
  const std::string user = SafeUserFolder(true);
  return user.empty() ? std::string() : Taken(user, entry);
}

}  // namespace zelk
