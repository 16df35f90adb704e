// Interactive mode: the "? " prompt loop and its commands.
#pragma once

#include <istream>
#include <ostream>

#include "core/dictionary.h"
#include "core/settings.h"
#include "interactive/line_source.h"

namespace kez {

/// Runs interactive mode: loads the default dictionary into `dict`, prints
/// the introduction, then reads lines from `in` at the prompt and acts on
/// each until "*quit" or the end of input, and ends with the closing banner.
/// Everything is printed on `out`, which is flushed before every read.
/// Returns the exit status.
int interactive(Settings& settings, Dictionary& dict, std::istream& in,
                std::ostream& out);

/// Runs interactive mode as above, with the lines taken from `lines`.
int interactive(Settings& settings, Dictionary& dict, LineSource& lines,
                std::ostream& out);

}  // namespace kez
