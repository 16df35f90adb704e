// The language-file reader on arbitrary bytes: the load, in reads of any
// size, gives exactly the pairs a plain reading of the text gives, and
// writing them and loading the written file gives the same pairs in the same
// order; a write that fails part way leaves the written file as it was.
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/langfile.h"
#include "doubles/fault_file_system.h"
#include "fuzz_support.h"
#include "oracle/plain_language_file.h"

namespace kez::fuzz {
namespace {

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

  std::vector<PlainPair> want = oracle::language_file_pairs(text);
  if (want.size() > Dictionary::kMaxPairs) want.resize(Dictionary::kMaxPairs);
  Dictionary first;
  FileSystem& disk = posix_file_system();
  const FileReport loaded = load_language_file(disk, first, "in.lng");
  check(loaded.ok() && loaded.count == first.size(), "the load reports its count");
  check_table(first, want, "the load gives the pairs of a plain reading");
  // Read a few bytes at a time: texts and quotes cut at every place.
  FileFaults pieces;
  pieces.read_piece = 1 + size % 5;
  FaultFileSystem piecewise(disk, pieces);
  Dictionary in_pieces;
  load_language_file(piecewise, in_pieces, "in.lng");
  check_table(in_pieces, want, "a load in small reads gives the same pairs");

  const FileReport written = write_language_file(disk, first, "out.lng");
  check(written.ok() && written.count == first.size(), "the write reports its count");
  Dictionary second;
  const FileReport reloaded = load_language_file(disk, second, "out.lng");
  check(reloaded.ok() && reloaded.count == written.count, "the written file loads whole");
  check_table(second, want, "write then load gives the same pairs in the same order");

  // A table whose file is longer than the limit on written bytes.
  Dictionary other;
  other.append("cut", std::string(size, 'c'));
  FileFaults faults;
  faults.fail_after_bytes = size / 2;
  FaultFileSystem failing(disk, faults);
  const FileReport cut = write_language_file(failing, other, "out.lng");
  check(!cut.ok() && cut.count == 0, "a write that fails part way reports it");
  Dictionary third;
  load_language_file(disk, third, "out.lng");
  check_table(third, want, "a failed write leaves the file as it was");
}
