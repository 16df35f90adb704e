#include "cli/cmdline.h"

#include "cli/stream.h"
#include "cli/texts.h"
#include "core/ascii_case.h"
#include "core/direction.h"
#include "core/langfile.h"
#include "core/translate.h"

namespace kez {
namespace {

/// The direction whose option `is` recognises, or null.
template <class Is>
const Direction* direction_option(Is& is) {
  for (const Direction& d : kDirections) {
    if (is(d.option)) return &d;
  }
  return nullptr;
}

}  // namespace

int cmdline(std::span<const std::string> args, Settings& settings, Dictionary& dict,
            std::istream& in, std::ostream& out, std::ostream& err) {
  int status = 0;
  StreamEnds ends(in, out, err);
  out << kSeparatorLine;
  const FileCount default_load = read_dict(dict, kDefaultFile);
  out << default_dictionary_text(default_load.count);
  if (default_load.out_of_memory) status = 1;
  if (default_load.truncated) {
    out << dictionary_full_text(kDefaultFile);
    status = 1;
  }

  std::string word;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto is = [&](std::string_view option) {
      return same_text(arg, option, settings.letter_case);
    };

    const bool takes_value = is("-f") || is("-i") || is("-o");
    if (takes_value && i + 1 == args.size()) {
      out << "error - " << arg << " needs a file name\n";
      status = 1;
      continue;
    }
    if (is("-f")) {
      const std::string& name = args[++i];
      const FileCount loaded = read_dict(dict, name);
      if (!loaded.ok) status = 1;
      out << "\n--read " << loaded.count << " words from " << name << " ----------\n";
      if (loaded.truncated) {
        out << dictionary_full_text(name);
        status = 1;
      }
    } else if (is("-h")) {
      usage(out);
      out << option_help_text();
    } else if (is("-i")) {
      ends.open_input(args[++i]);
      ends.translate_stream(dict, settings.mode, settings.letter_case);
    } else if (is("-o")) {
      ends.open_output(args[++i]);
    } else if (is("-c")) {
      settings.letter_case = Case::fold;
    } else if (is("+c")) {
      settings.letter_case = Case::respect;
    } else if (const Direction* chosen = direction_option(is)) {
      settings.mode = chosen->mode;
      out << kSeparatorLine;
    } else if (is("-q")) {
      settings.silent = 1;
    } else {
      word.clear();
      append_word(word, dict, arg, settings.mode, settings.letter_case);
      out << word;
    }
  }

  ends.finish();
  out << kSeparatorLine;
  docommercial(out, settings);
  return ends.failed() ? 1 : status;
}

}  // namespace kez
