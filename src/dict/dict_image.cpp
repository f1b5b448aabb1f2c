// Loading the dictionary file into the dictionary image.
//
// Image layout, for a file of L bytes (L + 100 must fit in 32 bits):
//   position 0            0x0A
//   positions 1 to L      the file's bytes, byte f of the file at f + 1
//   position L + 1        0x0A (dbyte)
//   positions L + 2 on    0x00, up to L + 99
// The file is taken byte for byte: CR, NUL and a missing final LF stay as
// they are. Offsets into the image are 32-bit; any key read from an offset
// up to dbyte stays inside the block and meets the zero tail.
#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <stdexcept>

#include "dict/dict_state.h"
#include "driver/exit_request.h"

namespace zelk {

uint32_t IndexStamp(const DictState& dict) { return dict.dbyte + kIver; }

void LoadImage(DictState& dict, const std::string& Dname, Console& con) {
  std::fputs("\nLoading Dictionary and Kanji/Kana font files.  Please wait.....\n", con.out);
  std::fflush(con.out);

  std::FILE* file = std::fopen(Dname.c_str(), "rb");
  struct stat st{};
  // A directory opens for reading here but holds no dictionary.
  if (file && (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(file);
    file = nullptr;
  }
  if (!file) EndProcess(0, "\nCannot open dictionary file\n");

  const uint64_t length = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  bool held = length + kImageTail <= UINT32_MAX;
  if (held) {
    try {
      dict.db.assign(length + kImageTail, 0);
    } catch (const std::bad_alloc&) {
      held = false;
    } catch (const std::length_error&) {
      held = false;
    }
  }
  if (!held) {
    std::fclose(file);
    EndProcess(0, "farcalloc() for dictionary failed.\n", Stream::kErr);
  }

  // Whole blocks, then the rest; a short read leaves zeros behind it.
  const std::size_t blocks = length / kImageBlock;
  const std::size_t rest = length % kImageBlock;
  uint8_t* into = dict.db.data() + 1;
  if (blocks) (void)std::fread(into, kImageBlock, blocks, file);
  if (rest) (void)std::fread(into + blocks * kImageBlock, 1, rest, file);
  std::fclose(file);

  dict.dbyte = static_cast<uint32_t>(length + 1);
  dict.db[dict.dbyte] = '\n';
  dict.db[0] = '\n';
  std::fprintf(con.out, "Dictionary size: %ld bytes.\n", static_cast<long>(dict.dbyte));
  std::fflush(con.out);
}

}  // namespace zelk
