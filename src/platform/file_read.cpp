/*
 * Reads a file to its end in 64 KiB pieces, appending each to the caller's string.
 */
#include <memory>

#include "platform/file_system.h"

namespace kez {

Status read_whole_file(FileSystem& fs, const std::string& path, std::string& bytes) {
  bytes.clear();
  std::unique_ptr<ReadFile> file;
  if (const Status opened = fs.open_read(path, file); !opened.ok()) return opened;
  // The size is only a hint: if it is unknown, or 1 TiB or more, nothing is reserved.
  if (std::uint64_t left = 0;
      file->remaining(left).ok() && left < (std::uint64_t{1} << 40))
    bytes.reserve(static_cast<std::size_t>(left));
  std::string piece(1 << 16, '\0');
  for (;;) {
    std::size_t got = 0;
    if (const Status s = file->read({piece.data(), piece.size()}, got); !s.ok()) return s;
    if (got == 0) return {};
    bytes.append(piece, 0, got);
  }
}

}  // namespace kez
