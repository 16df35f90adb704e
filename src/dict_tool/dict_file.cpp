#include "dict_tool/dict_file.h"

#include <cerrno>

#include "core/text_mode.h"

namespace kez {

Status DictFile::read(FileSystem& fs, const std::string& path) {
  std::string bytes;
  if (const Status s = read_whole_file(fs, path, bytes); !s.ok()) {
    bytes_.clear();
    (void)scan();
    return s;
  }
  return assign(std::move(bytes));
}

Status DictFile::assign(std::string bytes) {
  bytes_ = std::move(bytes);
  return scan();
}

Status DictFile::scan() {
  starts_.release();
  pairs_ = 0;
  TextDecoder decoder;
  const std::string_view text = decoder.take(bytes_);
  text_end_ = text.size();
  // The tools keep a line as its place in four bytes.
  constexpr std::size_t kMostLines = 0xFFFFFFFE;
  LineScanner scanner;
  bool too_many = false;
  const auto line = [&](const ScannedLine& l) {
    if (starts_.size() == kMostLines) {
      too_many = true;
      return false;
    }
    starts_.push_back(l.start);
    pairs_ += l.has_pair();
    return true;
  };
  scanner.feed(text, line);
  scanner.finish(line);
  if (too_many) {
    bytes_.clear();
    (void)scan();
    return Status::error(EFBIG);
  }
  return {};
}

DictFile::Line DictFile::line(std::size_t i) const {
  Line found;
  found.number = i + 1;
  found.start = starts_[i];
  // A line ends at the line feed before the next, or, the last, at the
  // text's end or the line feed that ends the text.
  if (i + 1 < starts_.size())
    found.end = starts_[i + 1] - 1;
  else
    found.end = text_end_ > found.start && bytes_[text_end_ - 1] == '\n' ? text_end_ - 1
                                                                         : text_end_;
  LineScanner scanner;
  const auto take = [&](const ScannedLine& l) {
    found.quotes = l.quotes;
    if (l.has_pair()) {
      found.english_at = found.start + l.english_at;
      found.galactic_at = found.start + l.galactic_at;
      found.after_pair = found.start + l.after_pair;
      found.english_size = l.english.size();
      found.galactic_size = l.galactic.size();
    }
    return true;
  };
  scanner.feed(at(found.start, found.end - found.start), take);
  scanner.finish(take);
  return found;
}

std::size_t DictFile::line_number_at(std::uint64_t at) const {
  // The last line that begins at or before `at`.
  std::size_t low = 0, high = starts_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (starts_[mid] <= at)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == 0) return 1;
  // After the line feed that ends the last line: the line that would follow.
  if (low == starts_.size() && at > line(low - 1).end) return low + 1;
  return low;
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
