// A scratch directory for one test, removed with everything in it at the end.
#pragma once

#include <string>
#include <vector>

namespace zelk::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path()/name
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to path()/name and returns the file's path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The whole content of a file, or an empty string when it cannot be read.
  static std::string Read(const std::string& file);

 private:
  std::string path_;
};

// The names of the entries of the folder dir, sorted.
std::vector<std::string> FilesIn(const std::string& dir);

}  // namespace zelk::test
