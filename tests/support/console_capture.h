// A Console whose two streams are scratch files that a test reads back.
#pragma once

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "support/temp_dir.h"

namespace zelk::test {

// Gives code under test a Console that writes to two files in a TempDir, and returns what has been
// written so far. Each read flushes its stream first, because TempDir::Read opens the file by name
// and would miss text still in the stdio buffer.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(const TempDir& dir)
      : out_name_(dir.File("console.out")), err_name_(dir.File("console.err")) {
    con.out = std::fopen(out_name_.c_str(), "w");
    con.err = std::fopen(err_name_.c_str(), "w");
  }
  ~ConsoleCapture() {
    if (con.out) std::fclose(con.out);
    if (con.err) std::fclose(con.err);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string out() {
    std::fflush(con.out);
    return TempDir::Read(out_name_);
  }
  std::string err() {
    std::fflush(con.err);
    return TempDir::Read(err_name_);
  }

  Console con;

 private:
  std::string out_name_, err_name_;
};

}  // namespace zelk::test
