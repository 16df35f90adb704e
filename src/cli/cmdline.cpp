#include "cli/cmdline.h"

#include "cli/stream.h"
#include "cli/texts.h"
#include "core/langfile.h"
#include "core/lookup.h"

namespace kez {

int cmdline(std::span<const std::string> args, Settings& settings, Dictionary& dict,
            std::istream& in, std::ostream& out, std::ostream& err) {
  int status = 0;
  StreamEnds ends(in, out, err);
  out << kSeparatorLine;
  const FileCount default_load = read_dict(posix_file_system(), dict, kDefaultFile);
  dict.set_curfile(std::string(kDefaultFile));
  out << default_dictionary_text(default_load.count);
  if (default_load.out_of_memory) status = 1;
  if (default_load.truncated) {
    out << dictionary_full_text(kDefaultFile);
    status = 1;
  }

  std::string bad;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto is = [&](std::string_view option) {
      return jcmp(arg, option, settings.CASE) == 0;
    };

    const bool takes_value = is("-f") || is("-i") || is("-o");
    if (takes_value && i + 1 == args.size()) {
      out << "error - " << arg << " needs a file name\n";
      status = 1;
      continue;
    }
    if (is("-f")) {
      const std::string& name = args[++i];
      const FileCount loaded = read_dict(posix_file_system(), dict, name);
      dict.set_curfile(name);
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
      ends.opnfl(args[++i]);
      ends.transtream(dict, settings.mode, settings.CASE);
    } else if (is("-o")) {
      ends.opnout(args[++i]);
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

  ends.finish();
  out << kSeparatorLine;
  docommercial(out, settings);
  return ends.failed() ? 1 : status;
}

}  // namespace kez
