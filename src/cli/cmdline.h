// The command-line run: options and words taken from left to right.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "core/dictionary.h"
#include "core/settings.h"

namespace kez {

/// The line printed before and after the run, and after "-e", "-g" and "-a".
inline constexpr std::string_view kSeparatorLine = "\n------------\n";

/// Performs a command-line run over `args` (the arguments after the program
/// name): loads the default dictionary into `dict`, acts on each argument in
/// turn, and ends with the closing banner. Standard input is read from `in`
/// and everything is printed on `out`. Returns the exit status: 0, or 1 when a
/// named file could not be used or an option lacked its value.
int cmdline(std::span<const std::string> args, Settings& settings, Dictionary& dict,
            std::istream& in, std::ostream& out);

}  // namespace kez
