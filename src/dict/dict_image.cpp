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
//
// The file is mapped into a zeroed block, with the leading LF in the page
// before its first one (mapped_file.h), so the image costs no read: only
// the pages a run touches are read, and a file cut short while it is
// mapped ends the process with a message. Where files are not mapped (the
// sanitizer builds), it is read straight into a fresh, zeroed block, as
// many bytes as fstat gave; a file that shrinks meanwhile leaves zeros
// behind its end, one that grows is cut at that length. Only an ordinary
// file is loaded; anything else cannot be opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "dict/dict_state.h"
#include "dict/mapped_file.h"
#include "platform/exit_request.h"
#include "platform/ordinary_file.h"

namespace zelk {

uint32_t IndexStamp(const DictState& dict) { return dict.dbyte + kIver; }

void LoadImage(DictState& dict, const std::string& Dname, Console& con) {
  std::fputs("\nLoading Dictionary and Kanji/Kana font files.  Please wait.....\n", con.out);
  std::fflush(con.out);

  // Only an ordinary file (or a link to one) is a dictionary.
  dict.loaded_at = CheckStartTime();
  struct stat st{};
  const int fd = OpenOrdinaryFile(Dname, st);
  if (fd < 0) EndProcess(0, "\nCannot open dictionary file\n");
  dict.dict_file = IdentityOf(st);

  const uint64_t length = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  if (length + kImageTail > UINT32_MAX) {
    ::close(fd);
    EndProcess(0, "farcalloc() for dictionary failed.\n", Stream::kErr);
  }
  void* region = nullptr;
  std::size_t region_bytes = 0;
  uint8_t* mapped = length > 0 && MapsDataFiles()
                        ? MapIntoZeroed(fd, length, 1, kImageTail - 1, Dname, region, region_bytes)
                        : nullptr;
  if (mapped) {
    dict.db = ImageBytes::Adopt(mapped, length + kImageTail, region, region_bytes);
  } else {
    if (!MakeZeroed(dict.db, length + kImageTail)) {
      ::close(fd);
      EndProcess(0, "farcalloc() for dictionary failed.\n", Stream::kErr);
    }
    // Up to length bytes; a short read or an error leaves zeros behind it.
    uint8_t* into = dict.db.data() + 1;
    for (uint64_t got = 0; got < length;) {
      const ssize_t n = ::read(fd, into + got, length - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<uint64_t>(n);
    }
  }
  ::close(fd);

  dict.dbyte = static_cast<uint32_t>(length + 1);
  dict.db[dict.dbyte] = '\n';
  dict.db[0] = '\n';
  std::fprintf(con.out, "Dictionary size: %ld bytes.\n", static_cast<long>(dict.dbyte));
  std::fflush(con.out);
}

}  // namespace zelk
