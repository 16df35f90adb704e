#include "cli/cmdline.h"

#include <array>

#include "cli/stream.h"
#include "cli/texts.h"
#include "core/lookup.h"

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
  const FileCount loaded = read_dict(s.run.files, s.dict, name);
  if (!loaded.ok) s.status = 1;
  s.out << "\n--read " << loaded.count << " words from " << name << " ----------\n";
  if (loaded.truncated) {
    s.out << dictionary_full_text(name);
    s.status = 1;
  }
}

void help(OptionContext& s, const std::string&) {
  s.out << usage_text() << option_help_text();
}

void translate_input(OptionContext& s, const std::string& name) {
  s.ends.opnfl(name);
  s.ends.transtream(s.dict, s.run.settings.mode, s.run.settings.CASE);
}

void choose_output(OptionContext& s, const std::string& name) {
  s.ends.opnout(name);
}

void fold_case(OptionContext& s, const std::string&) {
  s.run.settings.CASE = 0;
}

void respect_case(OptionContext& s, const std::string&) {
  s.run.settings.CASE = 1;
}

void galactic_input(OptionContext& s, const std::string&) {
  s.run.settings.mode = kGalacticInput;
  s.out << kSeparatorLine;
}

void english_input(OptionContext& s, const std::string&) {
  s.run.settings.mode = kEnglishInput;
  s.out << kSeparatorLine;
}

void automatic_input(OptionContext& s, const std::string&) {
  s.run.settings.mode = kAutomatic;
  s.out << kSeparatorLine;
}

void quiet(OptionContext& s, const std::string&) {
  s.run.quiet = true;
}

/// The options in the order they are tried.
constexpr std::array<CommandLineOption, 10> kOptions = {{
    {"-f", true, load},
    {"-h", false, help},
    {"-i", true, translate_input},
    {"-o", true, choose_output},
    {"-c", false, fold_case},
    {"+c", false, respect_case},
    {"-g", false, galactic_input},
    {"-e", false, english_input},
    {"-a", false, automatic_input},
    {"-q", false, quiet},
}};

/// The option that `arg` names under `CASE`, or null.
const CommandLineOption* option_named(std::string_view arg, int CASE) {
  for (const CommandLineOption& option : kOptions) {
    if (jcmp(arg, option.name, CASE) == 0) return &option;
  }
  return nullptr;
}

}  // namespace

std::span<const CommandLineOption> command_line_options() {
  return kOptions;
}

int cmdline(std::span<const std::string> args, CommandLineRun& run, Dictionary& dict,
            const FileCount& default_load, std::istream& in, std::ostream& out,
            std::ostream& err) {
  StreamEnds ends(in, out, err);
  OptionContext context{run, dict, ends, out};
  out << kSeparatorLine << default_load_text(default_load);
  if (default_load_failed(default_load)) context.status = 1;

  std::string missed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const CommandLineOption* option = option_named(arg, run.settings.CASE);
    if (!option) {
      out << trans(dict, arg, run.settings.mode, run.settings.CASE, missed) << ' ';
    } else if (!option->takes_file) {
      option->act(context, {});
    } else if (i + 1 == args.size()) {
      out << report_text(Severity::kError, arg + " needs a file name");
      context.status = 1;
    } else {
      option->act(context, args[++i]);
    }
  }

  ends.finish();
  out << kSeparatorLine;
  if (!run.quiet) out << banner_text();
  return ends.failed() ? 1 : context.status;
}

}  // namespace kez
