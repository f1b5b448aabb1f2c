// DicLoad: the dictionary image, then its index from the file or, after asking, from a build.
#include <cstdio>
#include <memory>
#include <new>

#include "dict/dict_state.h"
#include "platform/exit_request.h"

namespace zelk {

void DicLoad(DictState& dict, const FileNames& names, Keyboard& keys, Console& con) {
  dict.lone = 1;
  LoadImage(dict, names.Dname, con);
  RefuseIndexOverDictionary(names);
  RemoveLeftoverTemporaries(names.ZKXname, names.Dname);

  const IndexRead read = ReadIndexFile(dict, names.ZKXname);
  if (read == IndexRead::kLoaded) return;
  if (read == IndexRead::kMissing)
    std::fprintf(con.out, "There is no %s file. Create one? (y/n) \n", names.ZKXname.c_str());
  else
    std::fprintf(con.out, "The %s file no longer matches the %s file. \nRecreate? (y/n) \n",
                 names.ZKXname.c_str(), names.Dname.c_str());
  std::fflush(con.out);

  // Only y or Y builds; any other key, or the end of input, ends the run.
  const int key = keys.getch();
  if (key != 'y' && key != 'Y') EndProcess(0);

  BuildIndex(dict, con);
  try {
    WriteIndexFile(dict, names.ZKXname, names.Dname);
  } catch (const ExitRequest& request) {
    // The index built is good: this run searches with it all the same.
    std::FILE* stream = request.stream == Stream::kErr ? con.err : con.out;
    std::fwrite(request.message.data(), 1, request.message.size(), stream);
    std::fputs(kIndexKeptInMemory, stream);
    std::fflush(stream);
  }
}

bool IndexWouldBeTaken(const std::string& Dname, const std::string& ZKXname,
                       const FileIdentity& dictionary, const FileIdentity& index) {
  if (CheckRecordVouches(ZKXname, dictionary, index)) return true;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> quiet(std::fopen("/dev/null", "w"), std::fclose);
  if (!quiet) return false;
  Console con{quiet.get(), quiet.get()};
  DictState dict;
  ExSet(dict);
  try {
    LoadImage(dict, Dname, con);
    // The files loaded must be the ones the caller holds.
    if (!(dict.dict_file == dictionary)) return false;
    return ReadIndexFile(dict, ZKXname) == IndexRead::kLoaded && dict.index_file == index;
  } catch (const ExitRequest& request) {
    // Memory that cannot be had ends the check undecided, not with a stale index.
    if (request.message.find("farcalloc()") != std::string::npos) throw std::bad_alloc();
    return false;
  }
}

}  // namespace zelk
