// The text-mode rules for bytes read from a file, a pipe or a terminal:
// Ctrl-Z ends the text, and a carriage return directly before a line feed
// is no part of the line.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace kez {

/// The byte that ends the text of a file or of standard input (Ctrl-Z).
inline constexpr char kEndOfText = 26;
/// The byte that is dropped when it stands directly before a line feed.
inline constexpr char kDroppedBeforeLineFeed = '\r';

/// Reads a text as it arrives, piece by piece: everything up to the first
/// Ctrl-Z belongs to it, nothing after. Line ends are for the reader of the
/// text to apply with `line_content` (or as `kDroppedBeforeLineFeed` says).
class TextDecoder {
 public:
  /// The part of `piece`, the next bytes read, that belongs to the text: all
  /// of it, or what stands before a Ctrl-Z, after which the text has ended
  /// and later pieces give nothing. The view points into `piece`.
  std::string_view take(std::string_view piece) {
    if (ended_) return {};
    if (const void* z = std::memchr(piece.data(), kEndOfText, piece.size())) {
      ended_ = true;
      return piece.substr(
          0, static_cast<std::size_t>(static_cast<const char*>(z) - piece.data()));
    }
    return piece;
  }

  /// True once a Ctrl-Z has ended the text.
  bool ended() const { return ended_; }

 private:
  bool ended_ = false;
};

/// The text of a line that a line feed ended, given without the feed: the
/// line without a carriage return at its end. The view points into `line`.
constexpr std::string_view line_content(std::string_view line) {
  if (!line.empty() && line.back() == kDroppedBeforeLineFeed) line.remove_suffix(1);
  return line;
}

/// As `line_content`, in place.
inline void drop_line_end(std::string& line) {
  if (!line.empty() && line.back() == kDroppedBeforeLineFeed) line.pop_back();
}

}  // namespace kez
