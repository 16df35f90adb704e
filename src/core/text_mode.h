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
      piece = piece.substr(
          0, static_cast<std::size_t>(static_cast<const char*>(z) - piece.data()));
    }
    if (!piece.empty()) line_open_ = piece.back() != '\n';
    return piece;
  }

  /// True once a Ctrl-Z has ended the text.
  bool ended() const { return ended_; }

  /// True when the text so far has a last line that no line feed ended: it
  /// is not empty and its last byte is not a line feed.
  bool line_open() const { return line_open_; }

 private:
  bool ended_ = false;
  bool line_open_ = false;
};

/// How the translation of a whole text ends.
enum class LastLine {
  /// With one line break of its own after everything, so that it has one
  /// line more than the text (the stream translation of kez).
  break_always,
  /// With a line break of its own only when the text's last line has no
  /// line feed, so that it has as many lines as the text (a filter's).
  break_if_open,
  /// With nothing of its own: the translation ends as the text does
  /// (kezcat's translation that keeps the text).
  no_break,
};

/// True when the translation of the text `text` has read, now ended, gets
/// its own closing line break under `rule`.
inline bool closing_break(LastLine rule, const TextDecoder& text) {
  return rule == LastLine::break_always ||
         (rule == LastLine::break_if_open && text.line_open());
}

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
