// The command line of kezcat: its options, read with the conventions of
// getopt, and the texts that describe them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii_case.h"
#include "core/direction.h"
#include "core/text/text_translator.h"

namespace kez {

/// The most threads `-j` may ask for.
inline constexpr std::size_t kMostFilterThreads = 1024;

/// What a kezcat run is asked to do.
struct FilterOptions {
  /// The language file of `-f`, as given; none: the default search.
  std::optional<std::string> dictionary;
  Mode mode = Mode::automatic;
  /// `-c`: letters' case ignored (kez's rule with `-w`; else words found by
  /// their folded keys only).
  Case letter_case = Case::respect;
  /// `-s`: words found by their exact keys only.
  bool exact_only = false;
  /// `-m` or `-l`: what becomes of the words the dictionary lacks.
  Misses misses = Misses::copied;
  /// `-w`: kez's word list instead of the text kept.
  bool word_list = false;
  /// The threads of `-j`; 0: one for each CPU the process may run on.
  std::size_t threads = 0;
  /// `-u`: each line translated and written as it arrives.
  bool line_by_line = false;
  /// The inputs in order; "-" is standard input. Empty: standard input.
  std::vector<std::string> files;
};

/// What the command line asks for.
enum class FilterCommand {
  translate,    ///< translate the inputs
  help,         ///< print the help
  version,      ///< print the version
  usage_error,  ///< print `error` and the usage line; status 2
};

/// A command line, read.
struct FilterArgs {
  FilterCommand command = FilterCommand::translate;
  FilterOptions options;
  /// For a usage error, what is wrong, as one line without its line feed
  /// and without the program's name ("invalid option -- 'x'").
  std::string error;
};

/// Reads the arguments after the program's name, as getopt_long does:
/// grouped flags ("-ec"), an option's argument attached or next ("-j4",
/// "-j 4"), options among the files unless POSIXLY_CORRECT is set, "--"
/// ending the options, "--help" and "--version" (and their unambiguous
/// abbreviations). The last of -e, -g and -a wins; so does the last of -c
/// and -s, of -m and -l, and the last -f and -j. -w with -s, -m or -l is a
/// usage error.
FilterArgs read_filter_args(std::span<const std::string> args);

/// The short usage line, "usage: kezcat ...\n".
std::string_view filter_usage_text();
/// The help that --help prints: the usage line, what kezcat does, a line for
/// every option, the exit statuses.
std::string_view filter_help_text();
/// What --version prints.
std::string_view filter_version_text();

}  // namespace kez
