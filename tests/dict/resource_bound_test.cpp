// The resource file is read up to its first mebibyte only, however large it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "dict/environment.h"
#include "dict/file_names.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;

constexpr long kMiB = 1 << 20;

TEST(ResourceBoundTest, ADirectoryLinePastTheFirstMebibyteIsIgnored) {
  TempDir dir;
  Environment env;
  env.vars["MURVRC"] = dir.path();
  const std::string line = "kanjipath /fonts\n";
  const std::string filler_line = std::string(99, '#') + "\n";
  // filler: bytes of 100-byte comment lines before the directory line.
  struct Case {
    const char* what;
    long filler;
    std::string kanjidir;
  } cases[] = {
      {"at the start", 0, "/fonts/"},
      {"ending just within the bound", (kMiB - static_cast<long>(line.size())) / 100 * 100, "/fonts/"},
      {"just past the bound", kMiB, ""},
      {"far past it", 8 * kMiB, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    for (long at = 0; at < c.filler; at += 100) text += filler_line;
    dir.Write("murv.rc", text + line);
    FileNames names;
    Murvrc(names, env);
    EXPECT_EQ(names.kanjidir, c.kanjidir) << c.what;
  }
}

TEST(ResourceBoundTest, AHugeSparseFileIsNotReadToItsEnd) {
  TempDir dir;
  const std::string rc = dir.File("murv.rc");
  const int fd = ::open(rc.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // 4 GiB of holes (zero bytes), then the directory line.
  const std::string line = "\nkanjipath /late\n";
  const off_t end = off_t{4} << 30;
  ASSERT_EQ(::pwrite(fd, line.data(), line.size(), end), static_cast<ssize_t>(line.size()));
  ::close(fd);
  Environment env;
  env.vars["MURVRC"] = dir.path();
  FileNames names;
  Murvrc(names, env);
  EXPECT_EQ(names.kanjidir, "");
  EXPECT_EQ(names.Dname, kDefaultDname);
}

}  // namespace
}  // namespace zelk
