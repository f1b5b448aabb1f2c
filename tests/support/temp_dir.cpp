// Scratch directories for tests.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelk::test {

// Makes a uniquely named directory on construction and deletes it with its contents on
// destruction, so tests running side by side do not meet. mkdtemp fills in the X's of the pattern
// in place, which makes the pattern itself the path.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelk-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (!made) ADD_FAILURE() << "cannot make a scratch directory";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken rights away from the directory; without them remove_all could not empty
  // it. The error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string file = File(name);
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << file;
  return file;
}

std::string TempDir::Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so tests could not compare the list unsorted.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zelk::test
