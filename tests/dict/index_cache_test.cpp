// The cache folders' names of indexes: one name per dictionary path, and no
// cache for a dictionary whose folder can be written.
#include "dict/index_cache.h"

#include <gtest/gtest.h>

#include <set>

#include "dict/file_names.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

TEST(CacheEntryName, NamesEachDictionaryPathApart) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/usr/share/edict/edict", "%2Fusr%2Fshare%2Fedict%2Fedict.zkx"},
      {"/usr/share/edict/kanjidic", "%2Fusr%2Fshare%2Fedict%2Fkanjidic.zkx"},
      {"/a%2Fb", "%2Fa%252Fb.zkx"},  // a '%' of the path cannot pass for a slash
      {"/a/b", "%2Fa%2Fb.zkx"},
      {"/x/words.txt", "%2Fx%2Fwords.txt.zkx"},  // the extension stays: words.dat is another
      {"/x/words.dat", "%2Fx%2Fwords.dat.zkx"},
  };
  std::set<std::string> names;
  for (const auto& c : cases) {
    EXPECT_EQ(CacheEntryName(c.path), c.name) << c.path;
    names.insert(CacheEntryName(c.path));
    EXPECT_EQ(CacheEntryName(c.path).find('/'), std::string::npos) << c.path;
  }
  EXPECT_EQ(names.size(), std::size(cases));
}

TEST(CachedIndexName, NoneForAFolderThatCanBeWritten) {
  test::TempDir dir;
  const std::string dictionary = dir.Write("words.dat", "x [x] /x/\n");
  EXPECT_EQ(CachedIndexName(dictionary, dir.File("words.zkx")), "");
  EXPECT_EQ(IndexName(dictionary), dir.File("words.zkx"));
  // A folder that does not exist: the name as it always was.
  EXPECT_EQ(IndexName("no/such/folder/words"), "no/such/folder/words.zkx");
}

}  // namespace
}  // namespace zelk
