// The lines of a language file's text as the scanner finds them: the same
// whatever the pieces the text comes in.
#include "core/line_scanner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kez {
namespace {

/// A line as found, with its texts copied.
struct Found {
  std::size_t number;
  std::uint64_t start, end, english_at, galactic_at, after_pair;
  std::size_t quotes;
  std::string english, galactic;
  bool operator==(const Found&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << "{" << f.number << ", " << f.start << ", " << f.end << ", "
              << f.english_at << ", " << f.galactic_at << ", " << f.after_pair << ", "
              << f.quotes << ", \"" << f.english << "\", \"" << f.galactic << "\"}";
  }
};

std::vector<Found> scan(std::string_view text, std::size_t piece) {
  std::vector<Found> lines;
  LineScanner scanner;
  const auto line = [&](const ScannedLine& l) {
    lines.push_back({l.number, l.start, l.end, l.has_pair() ? l.english_at : 0,
                     l.has_pair() ? l.galactic_at : 0, l.has_pair() ? l.after_pair : 0,
                     l.quotes, std::string(l.english), std::string(l.galactic)});
    return true;
  };
  for (std::size_t at = 0; at < text.size(); at += piece)
    scanner.feed(text.substr(at, piece), line);
  scanner.finish(line);
  return lines;
}

TEST(LineScannerTest, LinesAreTheSameInPiecesOfEverySize) {
  const std::string text =
      "\"hello\", \"zoxi\"\n"
      "# a comment\r\n"
      "\"two\", \"three\", \"and more\" \"quotes\"\n"
      "\n"
      "\"one\" \"two\" \"three\n"
      "\"\", \"\"\r\n"
      "\"last\", \"line\" no line feed";
  const std::vector<Found> want = {
      {1, 0, 15, 1, 10, 15, 4, "hello", "zoxi"},     {2, 16, 28, 0, 0, 0, 0, "", ""},
      {3, 29, 64, 30, 37, 43, 8, "two", "three"},    {4, 65, 65, 0, 0, 0, 0, "", ""},
      {5, 66, 84, 67, 73, 77, 5, "one", "two"},      {6, 85, 92, 86, 90, 91, 4, "", ""},
      {7, 93, 120, 94, 102, 107, 4, "last", "line"},
  };

  for (std::size_t piece = 1; piece <= text.size(); ++piece)
    EXPECT_EQ(scan(text, piece), want) << piece;
}

// A line feed at the very end leaves no empty last line; a text without
// any byte has no line at all.
TEST(LineScannerTest, TextEndsWithoutAnEmptyLine) {
  EXPECT_EQ(scan("\"a\", \"b\"\n", 4).size(), 1u);
  EXPECT_TRUE(scan("", 1).empty());
}

// The scan stops at the line the caller refuses.
TEST(LineScannerTest, StopsWhereTold) {
  LineScanner scanner;
  std::vector<std::size_t> seen;
  const auto line = [&](const ScannedLine& l) {
    seen.push_back(l.number);
    return l.number < 2;
  };
  EXPECT_FALSE(scanner.feed("a\nb\nc\n", line));
  EXPECT_FALSE(scanner.feed("d\n", line));
  scanner.finish(line);
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2}));
}

}  // namespace
}  // namespace kez
