// The command-line run: options and words taken from left to right.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/stream.h"
#include "core/default_dictionary.h"
#include "core/dictionary.h"
#include "core/langfile.h"
#include "core/settings.h"
#include "platform/file_system.h"

namespace kez {

/// The line printed before and after the run, and after "-e", "-g" and "-a".
inline constexpr std::string_view kSeparatorLine = "\n------------\n";

/// What a command-line run keeps while it takes its arguments.
struct CommandLineRun {
  /// A run at its start, reading language files on `files`, which must
  /// outlive it, and translating on as many threads as `cpus` CPUs give
  /// (`StreamEnds`).
  CommandLineRun(FileSystem& files, std::size_t cpus) : files(files), cpus(cpus) {}

  /// Where "-f", "-i" and "-o" open their files.
  FileSystem& files;
  /// The CPUs the process may run on.
  std::size_t cpus;
  /// Direction and letter case, as the options so far have set them.
  Settings settings;
  /// True once "-q" was given: the run ends without the closing banner.
  bool quiet = false;
};

/// What the options act upon during a run (defined with the run).
struct OptionContext;

/// One option of the command line. An argument is an option when it equals
/// the name under the case setting in force; any other argument is a word.
struct CommandLineOption {
  /// The argument that is the option, such as "-f".
  std::string_view name;
  /// True when the next argument is the option's file name.
  bool takes_file;
  /// Acts on the option; `file` is its file name, or empty.
  void (*act)(OptionContext& context, const std::string& file);
};

/// The options of the command line, in the order they are tried. The option
/// help (`option_help_text`) names each of them.
std::span<const CommandLineOption> command_line_options();

/// A request that the first argument alone makes, answered before anything
/// else: no dictionary is loaded, nothing translated, no banner printed.
/// Anywhere after the first argument the name is a word like any other.
struct FirstArgumentRequest {
  /// The argument, such as "--help", compared byte for byte.
  std::string_view name;
  /// The whole answer printed.
  std::string (*answer)();
};

/// The requests of the first argument: "--help" (`command_help_text`) and
/// "--version" (`version_text`).
std::span<const FirstArgumentRequest> first_argument_requests();

/// The answer to the request that the first of `args` (the arguments after
/// the program name) makes, whatever follows it; nothing when there is no
/// argument or the first is no such request.
std::optional<std::string> first_argument_answer(std::span<const std::string> args);

/// Performs a command-line run over `args` (the arguments after the program
/// name) with `dict` holding the default dictionary, loaded as `default_load`
/// says: prints the report of that load, naming the file read, acts on each argument in
/// turn, and ends with the closing banner unless `run` became quiet. `run`
/// keeps the settings and the quiet flag as the arguments left them.
/// Standard input is read from `streams.in` and everything is printed on
/// `streams.out`, but for the messages of a stream translation whose input
/// is standard output itself, which go to `streams.err` (see `StreamEnds`). Returns the
/// exit status: 0, or 1 when a named file could not be used, an option lacked its value,
/// a language file did not fit, or a translation was refused or cut short. A translation
/// to `streams.out` cut short marks it (`lost_output`). All the references are used
/// during the call only.
int cmdline(std::span<const std::string> args, CommandLineRun& run, Dictionary& dict,
            const DefaultLoad& default_load, const StandardStreams& streams);

}  // namespace kez
