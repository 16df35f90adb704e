/*
 * Runs the command line in one pass from left to right. Each argument is looked up in a constant
 * table of options; a match calls its function, which works on the settings, dictionary and stream
 * ends through a shared `OptionContext`, and anything else is translated as a word at once. An
 * option therefore affects what comes after it, not before. Failures gather in the context's
 * status and in the stream ends, and are joined into one exit status at the end.
 */
#include "cli/cmdline.h"

#include <array>
#include <utility>

#include "cli/stream.h"
#include "core/ascii_case.h"
#include "core/direction.h"
#include "core/langfile.h"
#include "core/translate.h"
#include "texts/texts.h"

namespace kez {

/// What the options act upon while a run takes its arguments.
struct OptionContext {
  CommandLineRun& run;
  Dictionary& dict;
  StreamEnds& ends;
  std::ostream& out;
  /// The exit status so far.
  int status = 0;
};

namespace {

/// "-f langfile": replaces the dictionary with the pairs of the file.
void load(OptionContext& s, const std::string& name) {
  const FileReport loaded = load_language_file(s.run.files, s.dict, name);
  // Set to 1 on failure but not back to 0 on success, so a later good load cannot hide an earlier
  // failure.
  if (!loaded.ok()) s.status = 1;
  s.out << "\n--read " << loaded.count << " words from " << name << " ----------\n";
  if (loaded.truncated) {
    s.out << dictionary_full_text(name);
    s.status = 1;
  }
}

void help(OptionContext& s, const std::string&) {
  s.out << command_help_text();
}

// Translates at once, to the output chosen so far: "-o out -i in" writes to out, while "-i in -o
// out" writes to standard output and leaves out to be emptied by `finish`.
void translate_input(OptionContext& s, const std::string& name) {
  s.ends.open_input(name);
  s.ends.translate_stream(s.dict, s.run.settings.mode, s.run.settings.letter_case);
}

void choose_output(OptionContext& s, const std::string& name) {
  s.ends.open_output(name);
}

// Also changes how later arguments are matched against option names, since `cmdline` passes this
// setting to `option_named`.
void fold_case(OptionContext& s, const std::string&) {
  s.run.settings.letter_case = Case::fold;
}

void respect_case(OptionContext& s, const std::string&) {
  s.run.settings.letter_case = Case::respect;
}

/// The option of the direction in row `Row` of `kDirections`: that direction
/// from now on, and a separator line.
template <std::size_t Row>
void choose_direction(OptionContext& s, const std::string&) {
  // `Row` is a template parameter because `act` is a plain function pointer and has no room for a
  // captured row.
  s.run.settings.mode = kDirections[Row].mode;
  s.out << kSeparatorLine;
}

void quiet(OptionContext& s, const std::string&) {
  s.run.quiet = true;
}

/// The options of their own, then one for each direction.
constexpr std::array kOwnOptions = std::to_array<CommandLineOption>({
    {"-f", true, load},
    {"-h", false, help},
    {"-i", true, translate_input},
    {"-o", true, choose_output},
    {"-c", false, fold_case},
    {"+c", false, respect_case},
    {"-q", false, quiet},
});

/// Every option: `kOwnOptions` and the options of `kDirections`.
constexpr auto kOptions = []<std::size_t... Row>(std::index_sequence<Row...>) {
  std::array<CommandLineOption, kOwnOptions.size() + sizeof...(Row)> all{};
  // Carries on from the loop into the fold below: the seven own options fill 0 to 6, so direction
  // row 0 lands at 7.
  std::size_t at = 0;
  for (const CommandLineOption& option : kOwnOptions) all[at++] = option;
  ((all[at++] = {kDirections[Row].option, false, choose_direction<Row>}), ...);
  return all;
}
(std::make_index_sequence<kDirections.size()>());

/// The option that `arg` names under `letter_case`, or null.
const CommandLineOption* option_named(std::string_view arg, Case letter_case) {
  for (const CommandLineOption& option : kOptions) {
    if (same_text(arg, option.name, letter_case)) return &option;
  }
  return nullptr;
}

constexpr std::array kFirstArgumentRequests = std::to_array<FirstArgumentRequest>({
    {"--help", command_help_text},
    {"--version", version_text},
});

}  // namespace

std::span<const CommandLineOption> command_line_options() {
  return kOptions;
}

std::span<const FirstArgumentRequest> first_argument_requests() {
  return kFirstArgumentRequests;
}

std::optional<std::string> first_argument_answer(std::span<const std::string> args) {
  if (args.empty()) return std::nullopt;
  for (const FirstArgumentRequest& request : kFirstArgumentRequests) {
    if (args.front() == request.name) return request.answer();
  }
  return std::nullopt;
}

int cmdline(std::span<const std::string> args, CommandLineRun& run, Dictionary& dict,
            const DefaultLoad& default_load, const StandardStreams& streams) {
  std::ostream& out = streams.out;
  StreamEnds ends(run.files, streams, run.cpus);
  OptionContext context{run, dict, ends, out};
  out << kSeparatorLine << default_load_text(default_load);
  if (default_load_failed(default_load.report)) context.status = 1;

  std::string word;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const CommandLineOption* option = option_named(arg, run.settings.letter_case);
    if (!option) {
      // `append_word` adds to the string, so the previous word must go first.
      word.clear();
      append_word(word, dict, arg, run.settings.mode, run.settings.letter_case);
      out << word;
    } else if (!option->takes_file) {
      option->act(context, {});
    } else if (i + 1 == args.size()) {
      out << report_text(Severity::kError, arg + " needs a file name");
      context.status = 1;
    } else {
      // Steps over the name, so it is not looked up itself: "-o -q" opens a file called "-q".
      option->act(context, args[++i]);
    }
  }

  // Must precede `failed()`, because giving up an unused output file can still print an error and
  // set that flag.
  ends.finish();
  out << kSeparatorLine;
  if (!run.quiet) out << banner_text();
  return ends.failed() ? 1 : context.status;
}

}  // namespace kez
