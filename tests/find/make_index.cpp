// Writes the index of a dictionary for the process tests and the benchmark:
// make-index DICTIONARY INDEX. The build table holds any dictionary's words.
// The query index goes beside the dictionary (QueryIndexName), as
// zelk-mkindex writes it.
#include <cstdio>
#include <exception>

#include "dict/dict_state.h"
#include "platform/exit_request.h"
#include "query/query.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-index DICTIONARY INDEX\n");
    return 2;
  }
  zelk::DictState dict;
  zelk::Console con;
  con.out = stderr;
  try {
    zelk::AwaitSettled(argv[1]);
    zelk::LoadImage(dict, argv[1], con);
    zelk::ExSet(dict);
    dict.capacity = dict.dbyte / 2 + 2 > zelk::kIndexSlots ? dict.dbyte / 2 + 2 : zelk::kIndexSlots;
    zelk::BuildIndex(dict, con);
    zelk::WriteIndexFile(dict, argv[2]);
    zelk::QueryIndex query;
    zelk::BuildQueryIndexOfImage({reinterpret_cast<const char*>(dict.db.data()), dict.dbyte + 1},
                                 argv[1], query);
    zelk::WriteQueryIndexFile(query, zelk::QueryIndexName(argv[1]), argv[1]);
    zelk::FileNames names;
    names.Dname = argv[1];
    names.ZKXname = argv[2];
    zelk::LeaveBuildRecord(dict, names, query, zelk::QueryIndexName(argv[1]));
  } catch (const zelk::ExitRequest& request) {
    std::fprintf(stderr, "make-index: %s", request.message.c_str());
    return 1;
  } catch (const zelk::QueryError& e) {
    std::fprintf(stderr, "make-index: %s\n", e.message.c_str());
    return 1;
  }
  return 0;
}
