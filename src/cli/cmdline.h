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
/// and everything is printed on `out`, but for the messages of a stream
/// translation whose input is standard output itself, which go to `err`
/// (see `StreamEnds`). Returns the exit status: 0, or 1 when a named file
/// could not be used, an option lacked its value, a language file did not
/// fit, or a translation was refused or cut short. A translation to `out`
/// cut short marks `out` (`lost_output`).
int cmdline(std::span<const std::string> args, Settings& settings, Dictionary& dict,
            std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace kez
