// A command-line run with an argument vector decoded from arbitrary bytes,
// in a fresh scratch directory with a small dictionary and a few files.
//
// The bytes are split at NUL bytes into arguments; an empty one ends them,
// and whatever follows is standard input, handed out in pieces of the size
// the first byte gives. The value of "-f", "-i" and "-o" (in any letter case,
// since "-c" makes them so) is a file name: the argument after one of them
// has every "/" made "_" (`safe_name`), so that the run can neither write nor
// read outside its directory (an endless device would never end). The run must begin with
// the load report, end with the separator line and, unless "-q" was given,
// the banner, return 0 or 1, and leave nothing outside its directory.
#include <sstream>
#include <string>
#include <vector>

#include "cli/cmdline.h"
#include "core/dictionary.h"
#include "core/langfile.h"
#include "doubles/standard_streams.h"
#include "fuzz_support.h"
#include "platform/cpus.h"
#include "texts/texts.h"

namespace kez::fuzz {
namespace {

/// True when `arg` names an option that takes a file name, in any case.
bool takes_name(std::string_view arg) {
  return oracle::equal(arg, "-f", Case::fold) || oracle::equal(arg, "-i", Case::fold) ||
         oracle::equal(arg, "-o", Case::fold);
}

}  // namespace
}  // namespace kez::fuzz

KEZ_FUZZ_TARGET(cmdline) {
  Bytes in(data, size);
  const std::size_t piece = in.byte();
  std::string_view rest = in.rest();
  std::vector<std::string> args;
  while (!rest.empty()) {
    const std::size_t nul = rest.find('\0');
    if (nul == 0) {
      rest.remove_prefix(1);
      break;
    }
    args.emplace_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (takes_name(args[i - 1])) args[i] = safe_name(args[i]);
  }

  std::string out;
  int status;
  CommandLineRun run(posix_file_system(), usable_cpu_count());
  {
    RunDir dir;
    RunDir::write("kez.lng",
                  "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n\"Sun\", \"tor\"\n");
    RunDir::write("other.lng", "\"moon\", \"lun\"\n");
    RunDir::write("in.txt", "hello friend\nSUN moon\r\n");
    test::PieceInput std_in{std::string(rest), piece};
    test::StringOutput std_out;
    std::ostringstream output, errors;
    Dictionary dict;
    const DefaultLoad loaded{
        .report = load_language_file(posix_file_system(), dict, kDefaultFile)};
    status = cmdline(args, run, dict, loaded, {std_in, std_out, output, errors});
    out = output.str();
    // Streams in memory are no files: none can be the input of a translation.
    check(errors.str().empty(), "nothing goes to the error stream");
  }
  check(status == 0 || status == 1, "the run's status is 0 or 1");
  check(out.starts_with(std::string(kSeparatorLine) + default_dictionary_text(3)),
        "the run begins with the load report");
  check(out.ends_with(std::string(kSeparatorLine) +
                      (run.quiet ? std::string() : banner_text())),
        "the run ends with the separator line and the banner unless quiet");
}
