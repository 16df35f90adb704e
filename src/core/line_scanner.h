// The lines of a language file's text and the pairs they hold, found as its
// bytes arrive: the one reading of the format, for loading a dictionary and
// for the tools that look at a file line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kez {

/// What one line of a language file's text holds. A line feed ends a line;
/// the text between the first and second double quote is the pair's English
/// text, between the third and fourth its galactic text, and everything
/// else on the line is no part of the pair. A line of fewer than four
/// quotes holds no pair.
struct ScannedLine {
  std::size_t number = 0;   ///< the line's number, from 1
  std::uint64_t start = 0;  ///< where it begins in the text
  std::uint64_t end = 0;    ///< where its line feed is, or the text ends
  /// Where the English and the galactic text begin, and where the pair
  /// ends, just after its fourth quote, when the line has one.
  std::uint64_t english_at = 0, galactic_at = 0, after_pair = 0;
  std::size_t quotes = 0;  ///< the double quotes on it
  /// The pair's texts, when `quotes` is four or more; views that last for
  /// the call they are passed to only.
  std::string_view english = {}, galactic = {};
  bool has_pair() const { return quotes >= 4; }
};

/// Finds the lines of a language file's text in pieces of any size, without
/// holding them: of a line it keeps only the texts of its pair, so a line
/// costs memory for those texts alone, whatever else it holds. A carriage
/// return before a line feed needs no rule here: it stands after the line's
/// last quote, so it is in no text of a pair. The text must already be cut
/// at its end (`TextDecoder`).
class LineScanner {
 public:
  /// Scans `piece`, the next bytes of the text, and calls `line` with the
  /// `ScannedLine` of each line a line feed ends in it. When `line` returns
  /// false the scan stops there: `feed` returns false, and the scanner takes
  /// nothing more.
  template <class Line>
  bool feed(std::string_view piece, Line&& line);
  /// Ends the text: calls `line` for its last line when no line feed ended
  /// it and it holds a byte.
  template <class Line>
  void finish(Line&& line);

 private:
  /// Where the scan stands in its line.
  enum class State {
    kBeforeFirst,  ///< no quote yet
    kEnglish,      ///< after the first quote
    kBetween,      ///< after the second
    kGalactic,     ///< after the third
    kAfterFourth,  ///< the pair is found
  };

  /// Takes the quote at `quote`, at `offset` in the text, with the line's
  /// bytes from `from` up to it.
  void take_quote(const char* from, const char* quote, std::uint64_t offset);
  /// Keeps what the line holds of its texts so far, up to `to`, as the piece
  /// that holds them ends.
  void keep_texts(const char* from, const char* to);
  /// Starts the line after the one that ended at `end`.
  void next_line(std::uint64_t end);

  State state_ = State::kBeforeFirst;
  bool stopped_ = false;
  std::uint64_t offset_ = 0;  // where the next piece begins in the text
  ScannedLine line_ = first_line();
  static ScannedLine first_line() {
    ScannedLine l;
    l.number = 1;
    return l;
  }
  std::string english_;   // the English text, or its part in earlier pieces
  std::string galactic_;  // the galactic text, or its part in earlier pieces
};

template <class Line>
inline bool LineScanner::feed(std::string_view piece, Line&& line) {
  if (stopped_) return false;
  const char* const base = piece.data();
  const char* p = base;
  const char* const end = p + piece.size();
  const auto at = [&](const char* c) {
    return offset_ + static_cast<std::uint64_t>(c - base);
  };
  while (p < end) {
    const auto* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* const line_end = lf ? lf : end;
    for (;;) {
      const auto* quote = static_cast<const char*>(
          std::memchr(p, '"', static_cast<std::size_t>(line_end - p)));
      if (!quote) break;
      take_quote(p, quote, at(quote));
      p = quote + 1;
    }
    if (!lf) {
      keep_texts(p, end);
      break;
    }
    line_.end = at(lf);
    if (!line(static_cast<const ScannedLine&>(line_))) {
      stopped_ = true;
      return false;
    }
    next_line(line_.end);
    p = lf + 1;
  }
  offset_ += piece.size();
  return true;
}

template <class Line>
inline void LineScanner::finish(Line&& line) {
  if (stopped_ || offset_ == line_.start) return;
  stopped_ = true;
  line_.end = offset_;
  line(static_cast<const ScannedLine&>(line_));
}

inline void LineScanner::take_quote(const char* from, const char* quote,
                                    std::uint64_t offset) {
  ++line_.quotes;
  // The text that ends at `quote`: all in this piece, or begun in an earlier.
  const auto closed = [&](std::string& kept) {
    if (kept.empty())
      return std::string_view(from, static_cast<std::size_t>(quote - from));
    kept.append(from, quote);
    return std::string_view(kept);
  };
  switch (state_) {
    case State::kBeforeFirst:
      english_.clear();
      line_.english_at = offset + 1;
      state_ = State::kEnglish;
      break;
    case State::kEnglish:
      line_.english = closed(english_);
      state_ = State::kBetween;
      break;
    case State::kBetween:
      galactic_.clear();
      line_.galactic_at = offset + 1;
      state_ = State::kGalactic;
      break;
    case State::kGalactic:
      line_.galactic = closed(galactic_);
      line_.after_pair = offset + 1;
      state_ = State::kAfterFourth;
      break;
    case State::kAfterFourth:
      break;
  }
}

inline void LineScanner::keep_texts(const char* from, const char* to) {
  // A closed text that views the piece outlives it as a copy.
  const auto keep = [](std::string_view& text, std::string& kept) {
    if (text.data() != kept.data()) {
      kept.assign(text);
      text = kept;
    }
  };
  switch (state_) {
    case State::kEnglish:
      english_.append(from, to);
      break;
    case State::kGalactic:
      galactic_.append(from, to);
      keep(line_.english, english_);
      break;
    case State::kBetween:
      keep(line_.english, english_);
      break;
    case State::kAfterFourth:
      keep(line_.english, english_);
      keep(line_.galactic, galactic_);
      break;
    case State::kBeforeFirst:
      break;
  }
}

inline void LineScanner::next_line(std::uint64_t end) {
  const std::size_t number = line_.number + 1;
  line_ = ScannedLine();
  line_.number = number;
  line_.start = end + 1;
  state_ = State::kBeforeFirst;
}

}  // namespace kez
