#include "cli/cmdline.h"

#include "cli/texts.h"
#include "core/langfile.h"
#include "core/lookup.h"

namespace kez {

int cmdline(std::span<const std::string> args, Settings& settings, Dictionary& dict,
            std::istream& in, std::ostream& out) {
  (void)in;
  int status = 0;
  out << kSeparatorLine;
  out << default_dictionary_text(read_dict(dict, kDefaultFile).count);

  std::string bad;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto is = [&](std::string_view option) {
      return jcmp(arg, option, settings.CASE) == 0;
    };

    if (is("-f")) {
      if (i + 1 == args.size()) {
        out << "error - " << arg << " needs a file name\n";
        status = 1;
        continue;
      }
      const std::string& name = args[++i];
      FileCount loaded = read_dict(dict, name);
      if (!loaded.ok) status = 1;
      out << "\n--read " << loaded.count << " words from " << name << " ----------\n";
    } else if (is("-h")) {
      usage(out);
      out << option_help_text();
    } else if (is("-c")) {
      settings.CASE = 0;
    } else if (is("+c")) {
      settings.CASE = 1;
    } else if (is("-g")) {
      settings.mode = kGalacticInput;
      out << kSeparatorLine;
    } else if (is("-e")) {
      settings.mode = kEnglishInput;
      out << kSeparatorLine;
    } else if (is("-a")) {
      settings.mode = kAutomatic;
      out << kSeparatorLine;
    } else if (is("-q")) {
      settings.silent = 1;
    } else {
      out << trans(dict, arg, settings.mode, settings.CASE, bad) << ' ';
    }
  }

  out << kSeparatorLine;
  docommercial(out, settings);
  return status;
}

}  // namespace kez
