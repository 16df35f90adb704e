// A whole interactive session with arbitrary bytes as its standard input, in
// a fresh scratch directory with a small dictionary. The session must end,
// print one prompt per line it reads (and one that meets the end of the
// input), end with the banner, and leave nothing outside its directory.
//
// The first byte gives the size of the pieces the input arrives in. The
// session may write "temp.lng" and any file named by ">", and read any named
// by "<": before the session sees those lines, their names are made safe
// (`safe_name`: every "/" becomes "_"), so that every name stays inside the
// scratch directory. A name with a "/" could reach any file of the machine:
// overwrite it, or read an endless device and never end, and no check
// afterwards could undo either; what such names do to the writer and the
// reader is the concern of the language-file target and the tests. After the
// run, the directory around the scratch directory must hold nothing new, and
// the scratch directory only regular files and no temporary file of a write.
#include <sstream>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/langfile.h"
#include "doubles/standard_streams.h"
#include "fuzz_support.h"
#include "interactive/prompt.h"
#include "texts/texts.h"

namespace kez::fuzz {
namespace {

const std::string kDictionary =
    "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n\"Sun\", \"tor\"\n";

/// The input with the name in each line that begins with "<" or ">" made a
/// `safe_name`.
std::string neutralised(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string line(text.substr(0, lf));
    if (line.starts_with('<') || line.starts_with('>'))
      line = line.front() + safe_name(line.substr(1));
    out += line;
    if (lf == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(lf + 1);
  }
  return out;
}

/// The number of prompts a session over `text` prints: one per line it acts
/// on, and one more that meets the end of the input unless "*quit" (as the
/// case setting in force recognises it, "*case" toggling that) or a last line
/// without a line feed ended it first.
std::size_t plain_prompts(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  Case letter_case = Case::respect;
  std::size_t prompts = 0;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    ++prompts;
    if (lf == std::string_view::npos) return prompts;  // acted on, then the end
    if (line.ends_with('\r')) line.remove_suffix(1);
    text.remove_prefix(lf + 1);
    if (oracle::equal(line, "*quit", letter_case)) return prompts;
    if (oracle::equal(line, "*case", letter_case))
      letter_case = letter_case == Case::fold ? Case::respect : Case::fold;
  }
  return prompts + 1;
}

}  // namespace
}  // namespace kez::fuzz

KEZ_FUZZ_TARGET(interactive) {
  Bytes in(data, size);
  const std::size_t piece = in.byte();
  const std::string text = neutralised(in.rest());

  std::string out;
  int status;
  {
    RunDir dir;
    RunDir::write("kez.lng", kDictionary);
    RunDir::write("other.lng", "\"moon\", \"lun\"\n");
    test::PieceInput input(text, piece);
    std::ostringstream output;
    Dictionary dict;
    const DefaultLoad loaded{
        .report = load_language_file(posix_file_system(), dict, kDefaultFile)};
    InteractiveSession session;
    status = interactive(session, dict, loaded, input, output);
    out = output.str();
  }
  // A session fails only by what it reported: a write of no words, or a warning.
  const bool reported = out.find(" 0 words written\n\n") != std::string::npos ||
                        out.find("\twarning - ") != std::string::npos;
  check(status == 0 || (status == 1 && reported),
        "a session read from memory ends with status 0, or 1 after a reported failure");
  check(out.starts_with(default_dictionary_text(3)), "the session loads kez.lng first");
  check(out.ends_with(banner_text()), "the session ends with the banner");
  std::size_t prompts = 0;
  for (std::size_t at = out.find("\n? "); at != std::string::npos;
       at = out.find("\n? ", at + 1))
    ++prompts;
  if (prompts != plain_prompts(text))
    fail("one prompt per line read", std::to_string(prompts),
         std::to_string(plain_prompts(text)));
}
