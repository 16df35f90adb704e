// The panel display: a framed text panel for the results of interactive mode.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/ascii_case.h"
#include "core/direction.h"

namespace kez {

/// The case labels the panel shows: [0] when ASCII letters fold, [1] when
/// case is respected. The mode labels are the directions' (`Direction::label`).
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
/// one, with the case label of `letter_case`, the label of the direction
/// `mode` and the file name `file`. Each
/// area shows the first 150 bytes of its text, unchanged, cut into rows of 50;
/// a file name longer than its field widens its line.
std::string panel_text(std::string_view upper, std::string_view lower,
                       std::string_view file, Mode mode, Case letter_case);

}  // namespace kez
