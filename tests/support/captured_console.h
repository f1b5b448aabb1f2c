// Console streams on scratch files, read back as text by the tests.
#pragma once

#include <cstdio>
#include <string>

#include "platform/console.h"

namespace zelk::test {

class CapturedConsole {
 public:
  CapturedConsole() {
    con.out = std::tmpfile();
    con.err = std::tmpfile();
  }
  ~CapturedConsole() {
    std::fclose(con.out);
    std::fclose(con.err);
  }
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  // Everything written so far; later writes go on after it.
  std::string Out() { return ReadAll(con.out); }
  std::string Err() { return ReadAll(con.err); }

  Console con;

 private:
  static std::string ReadAll(std::FILE* f) {
    std::fflush(f);
    long end = std::ftell(f);
    std::string text(end > 0 ? static_cast<std::size_t>(end) : 0, '\0');
    std::rewind(f);
    std::size_t got = std::fread(text.data(), 1, text.size(), f);
    text.resize(got);
    std::fseek(f, 0, SEEK_END);
    return text;
  }
};

}  // namespace zelk::test
