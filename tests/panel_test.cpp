/*
 * Compares the whole screen text that `panel_text` returns with an expected one built by hand.
 * Each test gives the six rows and the label fields as literals, `row` pads the rows, and `panel`
 * sets them in a fixed frame. The comparison is of one complete string, so a single stray space or
 * line break anywhere fails the test. Rows 0 to 2 belong to the first text argument and rows 3 to
 * 5 to the second.
 */
#include "interactive/panel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kez {
namespace {

/// `text` padded with spaces to a row of the panel.
std::string row(const std::string& text) {
  // The size is unsigned, so without the test a text of 51 bytes would ask for a huge count of
  // spaces instead of -1. A text of 50 bytes or more comes back unpadded.
  return text + std::string(text.size() < 50 ? 50 - text.size() : 0, ' ');
}

/// The whole panel, frame written out: `case_field` is the case label padded
/// to 20, `mode_field` the mode label right-aligned in 4, `file_field` the
/// file name padded to 12, and `rows` the six rows before padding.
std::string panel(const std::string& case_field, const std::string& mode_field,
                  const std::array<std::string, 6>& rows, const std::string& file_field) {
  // The frame is not uniform: only the third row has a space after its 50 columns, and the mode
  // field sits inside the left border of the second row.
  return std::string(12, '\n') +
         "  ________________________________________________________________________ \n"
         " / KEZ                       CASE MODE " +
         case_field +
         "               \\ \n"
         " |         _______________________________________________________________/ \n"
         " |________|\n"
         " |_mode___| " +
         row(rows[0]) + "\n |_" + mode_field + "___| " + row(rows[1]) + "\n |________| " +
         row(rows[2]) +
         " \n"
         " |________| -------------------------------------------------------------\n"
         " |________| " +
         row(rows[3]) + "\n |________| " + row(rows[4]) + "\n |________| " +
         row(rows[5]) +
         "\n"
         " |        |_______________________________________________________________\n"
         " | Commands: ? ! < > = + *quit *lcars *case FILE: " +
         file_field +
         "            \\ \n"
         " \\________________________________________________________________________/\n"
         "\n\n";
}

const std::string kSensitive = "sensitive           ";
const std::string kFile = "kez.lng     ";

TEST(PanelTest, EmptyAreasPrintSixBlankRows) {
  EXPECT_EQ(panel_text("", "", "kez.lng", Mode::automatic, Case::respect),
            panel(kSensitive, "AUTO", {"", "", "", "", "", ""}, kFile));
}

TEST(PanelTest, TextsFillRowsOfFiftyUpToOneHundredFifty) {
  // Distinct bytes per row, so a misplaced cut shows.
  const std::string a(50, 'a'), b(50, 'b'), c(50, 'c');
  struct Row {
    std::string text;
    std::array<std::string, 3> rows;
  };
  // 51 bytes put one "b" on the second row, and of 200 bytes the last 50 are dropped. The tab
  // counts as one byte and is not expanded, so that 19-byte text gets 31 spaces.
  const std::vector<Row> cases = {
      {a, {a, "", ""}},
      {a + "b", {a, "b", ""}},
      {a + b + c, {a, b, c}},
      {a + b + c + std::string(50, 'd'), {a, b, c}},
      {"one\ttab  and spaces", {"one\ttab  and spaces", "", ""}},
  };
  for (const Row& k : cases) {
    // The other area stays empty in both calls, so text that strays into it also fails.
    EXPECT_EQ(
        panel_text(k.text, "", "kez.lng", Mode::automatic, Case::respect),
        panel(kSensitive, "AUTO", {k.rows[0], k.rows[1], k.rows[2], "", "", ""}, kFile))
        << "upper, " << k.text.size() << " bytes";
    EXPECT_EQ(
        panel_text("", k.text, "kez.lng", Mode::automatic, Case::respect),
        panel(kSensitive, "AUTO", {"", "", "", k.rows[0], k.rows[1], k.rows[2]}, kFile))
        << "lower, " << k.text.size() << " bytes";
  }
}

TEST(PanelTest, LabelsOfEachModeAndCase) {
  struct Row {
    Mode mode;
    Case letter_case;
    std::string mode_field, case_field;
  };
  const std::vector<Row> labels = {
      {Mode::english, Case::respect, " ENG", kSensitive},
      {Mode::galactic, Case::respect, " GAL", kSensitive},
      {Mode::automatic, Case::fold, "AUTO", "insensitive         "},
  };
  for (const Row& k : labels) {
    EXPECT_EQ(panel_text("hi", "[hi] ", "kez.lng", k.mode, k.letter_case),
              panel(k.case_field, k.mode_field, {"hi", "", "", "[hi] ", "", ""}, kFile))
        << k.mode_field;
  }
  // The labels themselves carry no padding; the space in " ENG" above comes from the panel.
  EXPECT_EQ(direction(Mode::english).label, "ENG");
  EXPECT_EQ(direction(Mode::galactic).label, "GAL");
  EXPECT_EQ(direction(Mode::automatic).label, "AUTO");
  // Here `cases` is the program's own array, which a local of that name would hide. The order of
  // its entries is checked too.
  EXPECT_EQ(cases, (std::array<std::string_view, 2>{"insensitive", "sensitive"}));
}

TEST(PanelTest, FileNameFieldPadsToTwelveAndWidensBeyond) {
  const std::array<std::string, 6> empty = {"", "", "", "", "", ""};
  EXPECT_EQ(panel_text("", "", "", Mode::automatic, Case::respect),
            panel(kSensitive, "AUTO", empty, "            "));
  EXPECT_EQ(panel_text("", "", "twelve_chars", Mode::automatic, Case::respect),
            panel(kSensitive, "AUTO", empty, "twelve_chars"));
  // These 23 characters are kept whole and push the closing backslash 11 columns to the right.
  EXPECT_EQ(panel_text("", "", "dictionaries/vulcan.lng", Mode::automatic, Case::respect),
            panel(kSensitive, "AUTO", empty, "dictionaries/vulcan.lng"));
}

}  // namespace
}  // namespace kez
