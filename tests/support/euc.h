// Writes test text as UTF-8 in the source and hands it to the code as EUC-JP.
#pragma once

#include <string>

namespace zelk::test {

// The EUC-JP bytes of a UTF-8 text; fails the test on a character with no EUC-JP form.
std::string Euc(const std::string& utf8);

// The UTF-8 form of EUC-JP bytes, for readable failure messages.
std::string Utf8(const std::string& euc);

}  // namespace zelk::test
