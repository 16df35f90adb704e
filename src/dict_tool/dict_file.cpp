#include "dict_tool/dict_file.h"

#include <memory>

#include "core/text_mode.h"

namespace kez {

Status DictFile::read(FileSystem& fs, const std::string& path) {
  bytes_.clear();
  std::unique_ptr<ReadFile> file;
  if (const Status opened = fs.open_read(path, file); !opened.ok()) {
    scan();
    return opened;
  }
  // Room for the whole file at once where its size is known.
  std::string bytes;
  if (std::uint64_t left = 0;
      file->remaining(left).ok() && left < (std::uint64_t{1} << 40))
    bytes.reserve(static_cast<std::size_t>(left));
  std::string piece(1 << 16, '\0');
  for (;;) {
    std::size_t got = 0;
    if (const Status s = file->read({piece.data(), piece.size()}, got); !s.ok()) {
      scan();
      return s;
    }
    if (got == 0) break;
    bytes.append(piece, 0, got);
  }
  assign(std::move(bytes));
  return {};
}

void DictFile::assign(std::string bytes) {
  bytes_ = std::move(bytes);
  scan();
}

void DictFile::scan() {
  lines_.clear();
  pairs_ = 0;
  TextDecoder decoder;
  const std::string_view text = decoder.take(bytes_);
  text_end_ = text.size();
  LineScanner scanner;
  const auto line = [&](const ScannedLine& l) {
    lines_.push_back({l.number, l.start, l.end, l.quotes, l.english_at, l.galactic_at,
                      l.after_pair, l.english.size(), l.galactic.size()});
    pairs_ += l.has_pair();
    return true;
  };
  scanner.feed(text, line);
  scanner.finish(line);
}

std::string_view DictFile::raw(const Line& l) const {
  return at(l.start, l.end - l.start - (ends_in_cr(l) ? 1 : 0));
}

std::string_view DictFile::rest(const Line& l) const {
  const std::uint64_t end = l.end - (ends_in_cr(l) ? 1 : 0);
  if (!l.has_pair() || l.after_pair > end) return {};
  return at(l.after_pair, end - l.after_pair);
}

}  // namespace kez
