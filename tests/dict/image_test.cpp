// Loading the dictionary file into the image: layout, size report, failures.
#include <gtest/gtest.h>

#include <string>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

const char kLoading[] = "\nLoading Dictionary and Kanji/Kana font files.  Please wait.....\n";

std::string Repeat(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(LoadImageTest, LaysOutTheFileBetweenLineFeeds) {
  const std::string cases[] = {
      "",
      test::WorkedExample(),
      Repeat(1024),
      Repeat(1025),
      Repeat(3 * 1024 + 7),
      "crlf /line/\r\nnext /x/\r\n",
      std::string("nul\0inside /x/\n", 15),
      "no final line feed",
      "\xFF\x80\x0A\x00\x01",
  };
  for (const std::string& file : cases) {
    test::TempDir dir;
    std::string path = dir.Write("dict", file);
    test::CapturedConsole console;
    DictState dict;
    LoadImage(dict, path, console.con);

    std::string expected = "\n" + file + "\n" + std::string(98, '\0');
    EXPECT_EQ(std::string(dict.db.begin(), dict.db.end()), expected) << "file of " << file.size();
    EXPECT_EQ(dict.dbyte, file.size() + 1);
    EXPECT_EQ(console.Out(), kLoading + std::string("Dictionary size: ") +
                                 std::to_string(file.size() + 1) + " bytes.\n");
    EXPECT_EQ(console.Err(), "");
  }
}

TEST(LoadImageTest, MissingFileOrDirectoryCannotBeOpened) {
  test::TempDir dir;
  for (const std::string& path : {dir.File("absent"), dir.path()}) {
    test::CapturedConsole console;
    DictState dict;
    try {
      LoadImage(dict, path, console.con);
      ADD_FAILURE() << path << " loaded";
    } catch (const ExitRequest& request) {
      EXPECT_EQ(request.status, 0);
      EXPECT_EQ(request.message, "\nCannot open dictionary file\n");
      EXPECT_EQ(request.stream, Stream::kOut);
    }
    EXPECT_EQ(console.Out(), kLoading);
  }
}

TEST(LoadImageTest, StampIsLengthPlusFifteen) {
  DictState dict = test::ImageOf(test::WorkedExample());
  EXPECT_EQ(IndexStamp(dict), 51u);
  EXPECT_EQ(IndexStamp(test::ImageOf("")), 15u);
}

}  // namespace
}  // namespace zelk
