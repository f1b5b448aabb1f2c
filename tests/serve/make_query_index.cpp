// Writes the query index (.zkq) of a dictionary, for zelk-serve's process
// tests and benchmarks: make-query-index DICTIONARY.
#include <sys/stat.h>

#include <cstdio>

#include "served_dictionary.h"
#include "query/query_index.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-query-index DICTIONARY\n");
    return 2;
  }
  try {
    // Read whole and built in memory as zelk-serve --build does, then written.
    const zelk::ServedDictionary served(argv[1], true);
    zelk::WriteQueryIndexFile(served.index(), zelk::QueryIndexName(argv[1]), argv[1]);
  } catch (const zelk::ServeError& e) {
    std::fprintf(stderr, "make-query-index: %s\n", e.message.c_str());
    return 1;
  } catch (const zelk::QueryError& e) {
    std::fprintf(stderr, "make-query-index: %s\n", e.message.c_str());
    return 1;
  }
  return 0;
}
