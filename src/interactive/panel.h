// The panel display: a framed text panel for the results of interactive mode.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kez {

/// The mode labels the panel shows, by the value of `Settings::mode`.
inline constexpr std::array<std::string_view, 3> modes = {"ENG", "GAL", "AUTO"};
/// The case labels the panel shows, by the value of `Settings::CASE`.
inline constexpr std::array<std::string_view, 2> cases = {"insensitive", "sensitive"};

/// The bytes a row of a text area shows.
inline constexpr std::size_t kPanelRowWidth = 50;
/// The rows of a text area.
inline constexpr std::size_t kPanelRows = 3;
/// The list of commands in the panel's footer, in an order of its own; it
/// names every command of `prompt_commands` (a test holds it so).
inline constexpr std::string_view kPanelCommands =
    "Commands: ? ! < > = + *quit *lcars *case";

/// The panel showing `upper` in its upper text area and `lower` in its lower
/// one, with the case label of `CASE` (non-zero: "sensitive"), the mode label
/// of `mode` (any value but 0 and 1: "AUTO") and the file name `file`. Each
/// area shows the first 150 bytes of its text, unchanged, cut into rows of 50;
/// a file name longer than its field widens its line.
std::string panel_text(std::string_view upper, std::string_view lower,
                       std::string_view file, int mode, int CASE);

}  // namespace kez
