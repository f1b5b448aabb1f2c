// Reading the process environment into the lookup table the driver uses.
#include "dict/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zelk {
namespace {

// Sets one value holding "=" and a blank, one empty value and one unset name before taking the
// table: get must return the text behind the first "=" whole, a pointer to "" for the empty one,
// and null for the unset one.
TEST(Environment, FromProcessKeepsValuesWholeAndTellsEmptyFromUnset) {
  setenv("ZELK_ENV_TEST_EQ", "a=b c", 1);
  setenv("ZELK_ENV_TEST_EMPTY", "", 1);
  unsetenv("ZELK_ENV_TEST_UNSET");
  Environment env = Environment::FromProcess();
  ASSERT_NE(env.get("ZELK_ENV_TEST_EQ"), nullptr);
  EXPECT_EQ(std::string(env.get("ZELK_ENV_TEST_EQ")), "a=b c");
  ASSERT_NE(env.get("ZELK_ENV_TEST_EMPTY"), nullptr);
  EXPECT_EQ(std::string(env.get("ZELK_ENV_TEST_EMPTY")), "");
  EXPECT_EQ(env.get("ZELK_ENV_TEST_UNSET"), nullptr);
  unsetenv("ZELK_ENV_TEST_EQ");
  unsetenv("ZELK_ENV_TEST_EMPTY");
}

}  // namespace
}  // namespace zelk
