// DicLoad: the dictionary image, then its index from the file or, after asking, from a build.
#include <cstdint>
#include <cstdio>
#include <cstring>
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

bool IndexWouldBeTaken(const std::string& ZKXname, std::string_view text, std::string_view index,
                       const FileIdentity& dictionary, const FileIdentity& index_file,
                       const struct timespec& opened) {
  if (CheckRecordVouches(ZKXname, dictionary, index_file)) return true;
  // The full check, over copies of the bytes the caller holds: an image
  // laid out as the viewer's, and the index's slots.
  if (text.size() + kImageTail > UINT32_MAX || index.size() < kIndexWordBytes) return false;
  DictState dict;
  ExSet(dict);
  if (!MakeZeroed(dict.db, text.size() + kImageTail)) throw std::bad_alloc();
  dict.db[0] = '\n';
  if (!text.empty()) std::memcpy(dict.db.data() + 1, text.data(), text.size());
  dict.dbyte = static_cast<uint32_t>(text.size() + 1);
  dict.db[dict.dbyte] = '\n';
  const uint64_t words = index.size() / kIndexWordBytes;
  if (!IndexHeadFits(index.size(), DecodeIndexWord(reinterpret_cast<const uint8_t*>(index.data())),
                     dict.dbyte))
    return false;
  const uint64_t slots = (index.size() + kIndexTail + kIndexWordBytes - 1) / kIndexWordBytes;
  if (!MakeZeroed(dict.jindex, slots)) throw std::bad_alloc();
  for (uint64_t k = 0; k < words; ++k)
    dict.jindex[k] = DecodeIndexWord(reinterpret_cast<const uint8_t*>(index.data()) + k * kIndexWordBytes);
  dict.indptr = static_cast<uint32_t>(words - 1);
  if (!IndexEntriesValid(dict, 0, true) || !IndexEntriesComplete(dict)) return false;
  WriteCheckRecord(ZKXname, dictionary, index_file, opened);
  return true;
}

}  // namespace zelk
