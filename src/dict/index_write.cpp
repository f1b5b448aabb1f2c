// Writing the index file, and removing the temporaries an interrupted write left.
//
// The file's layout is described where it is read, in index_file.cpp: the
// slots 0 to indptr as little-endian 32-bit words, slot 0 the stamp. It is
// written through SafeWrite (safe_write.h): a locked temporary beside the
// index, synced and renamed into place, so an interrupted or failed write
// leaves the old file as it was, and never over the dictionary.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <sys/stat.h>

#include "dict/dict_state.h"
#include "dict/safe_write.h"
#include "platform/exit_request.h"

namespace zelk {

void RemoveLeftoverTemporaries(const std::string& ZKXname, const std::string& Dname) {
  // An index of this dictionary begins with its stamp: only such a file is ours.
  struct stat st{};
  if (Dname.empty() || ::stat(Dname.c_str(), &st) != 0 || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) + kImageTail > UINT32_MAX)
    return;
  const uint32_t stamp = static_cast<uint32_t>(st.st_size) + 1 + kIver;
  const char head[kIndexWordBytes] = {static_cast<char>(stamp), static_cast<char>(stamp >> 8),
                                      static_cast<char>(stamp >> 16), static_cast<char>(stamp >> 24)};
  RemoveStaleTemporaries(ZKXname, std::string_view(head, sizeof head), Dname);
}

namespace {

// Slots 0 to indptr, stamped, as the file's bytes.
SafeWriteFill IndexFill(DictState& dict) {
  dict.jindex[0] = IndexStamp(dict);

  // Slots 0 to indptr in blocks of a bounded size; a little-endian host
  // holds them as the file does, so they are written from where they are,
  // any other through an encoding buffer.
  auto fill = [&dict](const SafeWritePut& put) {
    std::array<uint8_t, 1 << 16> buffer;
    constexpr std::size_t kBlockSlots = buffer.size() / kIndexWordBytes;
    const uint64_t total = static_cast<uint64_t>(dict.indptr) + 1;
    for (uint64_t k = 0; k < total;) {
      const std::size_t slots = static_cast<std::size_t>(std::min<uint64_t>(kBlockSlots, total - k));
      const uint8_t* bytes = buffer.data();
      if constexpr (std::endian::native == std::endian::little) {
        bytes = reinterpret_cast<const uint8_t*>(dict.jindex.data() + k);
      } else {
        for (std::size_t i = 0; i < slots; ++i) {
          const uint32_t v = dict.jindex[k + i];
          uint8_t* b = buffer.data() + i * kIndexWordBytes;
          for (std::size_t byte = 0; byte < kIndexWordBytes; ++byte) b[byte] = static_cast<uint8_t>(v >> (8 * byte));
        }
      }
      if (!put(bytes, slots * kIndexWordBytes)) return false;
      k += slots;
      if (dict.index_write_probe) dict.index_write_probe();
    }
    return true;
  };
  return fill;
}

}  // namespace

SafeWriteResult PrepareIndexFile(DictState& dict, const std::string& ZKXname,
                                 const std::string& Dname, PreparedWrite& write) {
  SafeWriteOptions options;
  options.never_over = Dname;
  return write.Prepare(ZKXname, IndexFill(dict), options);
}

void WriteIndexFile(DictState& dict, const std::string& ZKXname, const std::string& Dname) {
  SafeWriteOptions options;
  options.never_over = Dname;
  const SafeWriteResult result = SafeWrite(ZKXname, IndexFill(dict), options);
  switch (result.status) {
    case SafeWriteStatus::kWritten:
      return;
    case SafeWriteStatus::kCannotOpen:
      EndProcess(0, "\nCannot open " + ZKXname + " output file\n", Stream::kOut,
                 ZKXname + ": " + std::strerror(result.error));
    case SafeWriteStatus::kSameFile:
      EndProcess(kIndexIsDictionaryStatus,
                 "The index file " + ZKXname + " is the dictionary file " + Dname + " itself\n",
                 Stream::kErr);
    case SafeWriteStatus::kCannotWrite:
      break;
  }
  EndProcess(0, "\nCannot write " + ZKXname + " output file\n", Stream::kOut,
             ZKXname + ": " + std::strerror(result.error));
}

}  // namespace zelk
