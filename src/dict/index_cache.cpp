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

// The user's cache folder, made when missing; empty when there is none
// (no home, or one that cannot be reached or written: nothing to refuse).
std::string UserCacheFolder() {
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
  (void)::mkdir(base.c_str(), 0700);
  const std::string folder = base + "/" + kCacheFolder;
  (void)::mkdir(folder.c_str(), 0700);
  struct stat st{};
  return ::lstat(folder.c_str(), &st) == 0 ? folder : std::string();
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

  // The system's cache, when it is fit to use for this dictionary.
  if (UnsafeFolder(kSystemIndexCache, true).empty() &&
      (Exists(std::string(kSystemIndexCache) + "/" + entry) ||
       ::access(kSystemIndexCache, W_OK) == 0)) {
    const std::string linked = LinkedEntry(kSystemIndexCache, entry);
    if (!linked.empty()) {
      Refuse(kSystemIndexCache, linked);
      return {};
    }
    return std::string(kSystemIndexCache) + "/" + entry;
  }

  const std::string user = UserCacheFolder();
  if (user.empty()) return {};
  if (const std::string why = UnsafeFolder(user, false); !why.empty()) {
    Refuse(user, why);
    return {};
  }
  if (const std::string linked = LinkedEntry(user, entry); !linked.empty()) {
    Refuse(user, linked);
    return {};
  }
  return user + "/" + entry;
}

}  // namespace zelk
