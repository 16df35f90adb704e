#include "interactive/panel.h"

namespace kez {
namespace {

/// Appends `text` to `out`, padded with spaces on the right to `width`; a
/// longer text is appended whole.
void pad_right(std::string& out, std::string_view text, std::size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

/// Appends `text` to `out`, padded with spaces on the left to `width`.
void pad_left(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

/// Row `row` (0 to 2) of a text area showing `text`: at most 50 of the first
/// 150 bytes, possibly none.
std::string_view area_row(std::string_view text, std::size_t row) {
  std::size_t from = row * kPanelRowWidth;
  if (from >= text.size()) return {};
  return text.substr(from, kPanelRowWidth);
}

std::string_view case_label(Case letter_case) {
  return cases[letter_case == Case::respect ? 1 : 0];
}

}  // namespace

std::string panel_text(std::string_view upper, std::string_view lower,
                       std::string_view file, Mode mode, Case letter_case) {
  std::string text(12, '\n');
  text += "  ________________________________________________________________________ \n";
  text += " / KEZ                       CASE MODE ";
  pad_right(text, case_label(letter_case), 20);
  text += "               \\ \n";
  text +=
      " |         _______________________________________________________________/ \n";
  text += " |________|\n";
  text += " |_mode___| ";
  pad_right(text, area_row(upper, 0), kPanelRowWidth);
  text += "\n |_";
  pad_left(text, direction(mode).label, 4);
  text += "___| ";
  pad_right(text, area_row(upper, 1), kPanelRowWidth);
  text += "\n |________| ";
  pad_right(text, area_row(upper, 2), kPanelRowWidth);
  text += " \n";
  text += " |________| -------------------------------------------------------------\n";
  for (std::size_t row = 0; row < kPanelRows; ++row) {
    text += " |________| ";
    pad_right(text, area_row(lower, row), kPanelRowWidth);
    text += "\n";
  }
  text += " |        |_______________________________________________________________\n";
  text.append(" | ").append(kPanelCommands).append(" FILE: ");
  pad_right(text, file, 12);
  text += "            \\ \n";
  text +=
      " \\________________________________________________________________________/\n";
  text += "\n\n";
  return text;
}

}  // namespace kez
