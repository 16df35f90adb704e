// The pairs of a language file's text, found as its bytes arrive.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace kez {

/// Finds the pairs of a language file's text in pieces of any size, without
/// holding its lines: of each line it keeps only the texts between the first
/// and second double quote (English) and between the third and fourth
/// (galactic), so a line costs memory for those texts alone, whatever else
/// it holds. A line feed ends a line; a line with fewer than four quotes
/// gives nothing. A carriage return before a line feed needs no rule here:
/// such a line has no quote after it, so the return can be in no text of a
/// pair. The text must already be cut at its end (`TextDecoder`).
class PairScanner {
 public:
  /// Scans `piece`, the next bytes of the text, and calls
  /// `found(english, galactic)` for each pair completed in it. A text that
  /// lies wholly in `piece` is passed as a view into it, any other as a view
  /// into the scanner; either lasts for the call only. When `found` returns
  /// false the scan goes on to the end of that line and stops: `feed`
  /// returns false once that line feed is reached, and takes nothing more.
  template <class Found>
  bool feed(std::string_view piece, Found&& found);

 private:
  /// Where the scan stands in its line.
  enum class State {
    kBeforeFirst,  ///< no quote yet
    kEnglish,      ///< after the first quote
    kBetween,      ///< after the second
    kGalactic,     ///< after the third
    kAfterFourth,  ///< the pair is found; the rest of the line is ignored
  };

  /// Takes the quote at `quote`, with the line's bytes from `from` up to it.
  template <class Found>
  void take_quote(const char* from, const char* quote, Found& found);
  /// Keeps what the line holds of its texts so far, up to `to`, as the piece
  /// that holds them ends.
  void keep_texts(const char* from, const char* to);

  State state_ = State::kBeforeFirst;
  bool stopping_ = false;  // `found` said stop; the line is skipped to its end
  bool stopped_ = false;
  std::string english_;            // the English text, or its part in earlier pieces
  std::string galactic_;           // the galactic text's part in earlier pieces
  std::string_view english_text_;  // the whole English text once closed
};

template <class Found>
inline bool PairScanner::feed(std::string_view piece, Found&& found) {
  if (stopped_) return false;
  const char* p = piece.data();
  const char* const end = p + piece.size();
  while (p < end) {
    const auto* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* const line_end = lf ? lf : end;
    while (state_ != State::kAfterFourth) {
      const auto* quote = static_cast<const char*>(
          std::memchr(p, '"', static_cast<std::size_t>(line_end - p)));
      if (!quote) break;
      take_quote(p, quote, found);
      p = quote + 1;
    }
    if (!lf) {
      keep_texts(p, end);
      break;
    }
    state_ = State::kBeforeFirst;
    p = lf + 1;
    if (stopping_) {
      stopped_ = true;
      return false;
    }
  }
  return true;
}

template <class Found>
inline void PairScanner::take_quote(const char* from, const char* quote, Found& found) {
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
      state_ = State::kEnglish;
      break;
    case State::kEnglish:
      english_text_ = closed(english_);
      state_ = State::kBetween;
      break;
    case State::kBetween:
      galactic_.clear();
      state_ = State::kGalactic;
      break;
    case State::kGalactic:
      if (!found(english_text_, closed(galactic_))) stopping_ = true;
      state_ = State::kAfterFourth;
      break;
    case State::kAfterFourth:
      break;
  }
}

inline void PairScanner::keep_texts(const char* from, const char* to) {
  switch (state_) {
    case State::kEnglish:
      english_.append(from, to);
      break;
    case State::kGalactic:
      galactic_.append(from, to);
      [[fallthrough]];
    case State::kBetween:
      // The closed English text outlives the piece it may view.
      if (english_text_.data() != english_.data()) {
        english_.assign(english_text_);
        english_text_ = english_;
      }
      break;
    case State::kBeforeFirst:
    case State::kAfterFourth:
      break;
  }
}

}  // namespace kez
