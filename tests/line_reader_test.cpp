/*
 * Checks how LineReader splits text at line feeds, what it does with carriage returns and Ctrl-Z,
 * and how it ends. Both read_all overloads drain an input through one reader into Line values, so
 * a test compares whole lists, including whether each line ended in a line feed. The inputs are in
 * memory and can come in small pieces or end in an error.
 */
#include "core/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "doubles/standard_streams.h"

namespace kez {
namespace {

struct Line {
  std::string text;
  bool newline;
  bool operator==(const Line&) const = default;
};

std::vector<Line> read_all(ReadFile& file) {
  LineReader reader(file);
  std::vector<Line> lines;
  std::string line;
  // Has no value until getline fills it, which must happen before the loop body copies it.
  bool newline;
  while (reader.getline(line, &newline)) lines.push_back({line, newline});
  EXPECT_FALSE(reader.getline(line)) << "end of text must be sticky";
  return lines;
}

std::vector<Line> read_all(const std::string& text) {
  test::PieceInput file(text);
  return read_all(file);
}

TEST(LineReaderTest, TextModeLines) {
  struct Case {
    std::string input;
    std::vector<Line> lines;
  };
  // Text after the last line feed is a line with `newline` false, but nothing after it adds no
  // line: "\n" gives one empty line, not two.
  const std::vector<Case> cases = {
      {"", {}},
      {"\n", {{"", true}}},
      {"a\nb", {{"a", true}, {"b", false}}},
      {"a\r\nb\r\n", {{"a", true}, {"b", true}}},
      {"a\rb\r", {{"a\rb\r", false}}},  // a lone CR stays
      {"a\r\r\n", {{"a\r", true}}},     // only the CR before LF goes
      {"ab\x1a"
       "cd\nef\n",
       {{"ab", false}}},  // Ctrl-Z ends the text
      {"\x1a"
       "rest",
       {}},
      {std::string("a\0b\n", 4), {{std::string("a\0b", 3), true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.input), c.lines) << c.input;
}

TEST(LineReaderTest, LongLinesComeWhole) {
  std::string big(1'000'000, 'x');
  big[300'000] = '\r';  // a CR inside the line, far from its end
  auto lines = read_all(big + "\r\n" + "tail");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, big);
  EXPECT_EQ(lines[1].text, "tail");
}

TEST(LineReaderTest, PiecesAcrossRefills) {
  for (std::size_t step : {1u, 2u, 3u}) {
    // A few bytes at a time, so CR LF pairs and line feeds fall across refills.
    test::PieceInput buf("ab\r\ncd\r\r\n\ne", step);
    // At step 3 the pieces are "ab\r", "\ncd", "\r\r\n" and "\ne", so the first CR must be held
    // back until the next piece shows its line feed.
    std::vector<Line> want = {{"ab", true}, {"cd\r", true}, {"", true}, {"e", false}};
    EXPECT_EQ(read_all(buf), want) << step;
  }
}

TEST(LineReaderTest, ReadErrorEndsTextAndIsRemembered) {
  test::PieceInput buf("one\ntw", 4, EIO);
  LineReader reader(buf);
  std::string line;
  ASSERT_TRUE(reader.getline(line));
  EXPECT_EQ(line, "one");
  // The bytes read before the error still come out as a line; only the next call returns false,
  // and status() then tells the error from a plain end.
  EXPECT_TRUE(reader.getline(line));
  EXPECT_EQ(line, "tw");
  EXPECT_FALSE(reader.getline(line));
  EXPECT_EQ(reader.status().code(), EIO);
}

}  // namespace
}  // namespace kez
