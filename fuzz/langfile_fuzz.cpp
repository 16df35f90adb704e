// The language-file reader on arbitrary bytes: the load gives exactly the
// pairs a plain reading of the text gives, and writing them and loading the
// written file gives the same pairs in the same order; a write that fails
// part way leaves the written file as it was.
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/langfile.h"
#include "fuzz_support.h"
#include "doubles/fault_file_system.h"

namespace kez::fuzz {
namespace {

/// The pairs of a language file read plainly: the text ends at Ctrl-Z; each
/// line ended by a line feed loses one carriage return before it; a line
/// gives the texts between its first and second, and its third and fourth,
/// double quotes, or nothing; the first 8000 pairs count.
std::vector<PlainPair> plain_read(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<PlainPair> pairs;
  while (!text.empty() && pairs.size() < Dictionary::kMaxPairs) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    std::size_t q[4];
    int found = 0;
    for (std::size_t i = 0; i < line.size() && found < 4; ++i) {
      if (line[i] == '"') q[found++] = i;
    }
    if (found == 4) {
      pairs.push_back({std::string(line.substr(q[0] + 1, q[1] - q[0] - 1)),
                       std::string(line.substr(q[2] + 1, q[3] - q[2] - 1))});
    }
  }
  return pairs;
}

/// Aborts unless the table holds exactly `want`, in order.
void check_table(const Dictionary& dict, const std::vector<PlainPair>& want,
                 std::string_view what) {
  if (static_cast<std::size_t>(dict.size()) != want.size())
    fail(what, std::to_string(dict.size()) + " pairs", std::to_string(want.size()));
  for (std::size_t i = 0; i < want.size(); ++i) {
    check_eq(dict.pairs()[i].english, want[i].english, what);
    check_eq(dict.pairs()[i].galactic, want[i].galactic, what);
  }
}

}  // namespace
}  // namespace kez::fuzz

KEZ_FUZZ_TARGET(langfile) {
  RunDir dir;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RunDir::write("in.lng", text);

  const std::vector<PlainPair> want = plain_read(text);
  Dictionary first;
  FileSystem& disk = posix_file_system();
  const FileReport loaded = load_language_file(disk, first, "in.lng");
  check(loaded.ok && loaded.count == first.size(), "the load reports its count");
  check_table(first, want, "the load gives the pairs of a plain reading");

  const FileReport written = write_language_file(disk, first, "out.lng");
  check(written.ok && written.count == first.size(), "the write reports its count");
  Dictionary second;
  const FileReport reloaded = load_language_file(disk, second, "out.lng");
  check(reloaded.ok && reloaded.count == written.count, "the written file loads whole");
  check_table(second, want, "write then load gives the same pairs in the same order");

  // A table whose file is longer than the limit on written bytes.
  Dictionary other;
  other.append("cut", std::string(size, 'c'));
  FileFaults faults;
  faults.fail_after_bytes = size / 2;
  FaultFileSystem failing(disk, faults);
  const FileReport cut = write_language_file(failing, other, "out.lng");
  check(!cut.ok && cut.count == 0, "a write that fails part way reports it");
  Dictionary third;
  load_language_file(disk, third, "out.lng");
  check_table(third, want, "a failed write leaves the file as it was");
}
