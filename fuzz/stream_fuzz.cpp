// Stream translation of arbitrary bytes into memory: one output line per
// input line, each the per-word translation of its words (checked against a
// plain splitting and a scan of the table), and one line break at the end;
// and the same from the engine alone, fed the text in the same pieces, and
// from the engine on several threads in tiny chunks, also with the ending of
// a filter, which adds no line.
//
// The input: a byte of settings (mode, case, where the text comes from, a
// read error at its end, which of two fixed dictionaries), a byte for the
// size of the pieces it arrives in, pairs to add to the dictionary ("eng gal"
// lines up to a NUL byte, when asked for), then the text. In the text, 0xFE n c stands
// for 1024 (n + 1) copies of the byte c, so that short inputs make long words and lines.
#include <algorithm>
#include <array>
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "cli/stream.h"
#include "core/dictionary.h"
#include "core/engine/parallel_translator.h"
#include "core/engine/stream_translator.h"
#include "core/text_mode.h"
#include "doubles/standard_streams.h"
#include "fuzz_support.h"
#include "oracle/edge_pairs.h"
#include "oracle/string_sink.h"
#include "platform/cpus.h"
#include "texts/texts.h"

namespace kez::fuzz {
namespace {

/// The pairs at the fast paths' edges, and some no language file can hold:
/// a NUL inside a key, a text with a space, mixed case.
const std::vector<PlainPair> kPairs = [] {
  std::vector<PlainPair> pairs;
  for (const auto& [eng, gal] : oracle::kEdgePairs) pairs.push_back({eng, gal});
  pairs.push_back({"MiXeD", "mixed"});
  pairs.push_back({std::string("nu\0l", 4), "null"});
  pairs.push_back({"ice cream", "glace"});
  return pairs;
}();

/// Pairs whose texts are all short, so that most words of a text are longer
/// than any of them and go out the way of words that cannot match: a
/// carriage return as a whole key and at the end of one, an empty text.
const std::vector<PlainPair> kShortPairs = {
    {"hi", "ne"}, {"a", "b"}, {"cr\r", "c"}, {"\r", "r"}, {"Ab", ""}, {"xyz", "q"},
};

/// The text with its runs expanded, at most 512 KB of it.
std::string expand(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size() && out.size() < (512u << 10); ++i) {
    if (static_cast<unsigned char>(in[i]) == 0xFE && i + 2 < in.size()) {
      out.append(1024 * (static_cast<unsigned char>(in[i + 1]) + 1u), in[i + 2]);
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

}  // namespace
}  // namespace kez::fuzz

KEZ_FUZZ_TARGET(stream) {
  Bytes in(data, size);
  const std::uint8_t settings = in.byte();
  const Mode mode = oracle::kModes[settings % oracle::kModes.size()];
  const Case letter_case = settings >> 2 & 1 ? Case::respect : Case::fold;
  const bool from_file = settings >> 3 & 1;
  const bool read_error = settings >> 4 & 1;
  const std::size_t piece = in.byte();

  std::vector<PlainPair> table = settings >> 6 & 1 ? kShortPairs : kPairs;
  std::string_view body = in.rest();
  if (settings >> 5 & 1) {
    const std::size_t end = body.find('\0');
    std::string_view lines = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    while (!lines.empty()) {
      const std::string_view line = lines.substr(0, lines.find('\n'));
      const std::size_t space = line.find(' ');
      table.push_back({std::string(line.substr(0, space)),
                       space == std::string_view::npos
                           ? std::string()
                           : std::string(line.substr(space + 1))});
      lines.remove_prefix(std::min(lines.size(), line.size() + 1));
    }
  }
  Dictionary dict;
  for (const PlainPair& p : table) dict.append(p.english, p.galactic);
  const std::string text = expand(body);

  RunDir dir;
  // At most about a thousand pieces, however long the text: small pieces
  // find the edges, and a long text in tiny ones would only be slow.
  const std::size_t pieces_of = piece ? std::max(piece, text.size() / 1024) : 0;
  test::PieceInput std_in(from_file ? std::string() : text, pieces_of,
                          read_error && !from_file ? EIO : 0);
  test::StringOutput std_out;
  std::ostringstream output, errors;
  StreamEnds ends(posix_file_system(), {std_in, std_out, output, errors},
                  usable_cpu_count());
  if (from_file) {
    RunDir::write("in.txt", text);
    ends.open_input("in.txt");
  }
  ends.translate_stream(dict, mode, letter_case);
  const std::string want = oracle::stream(table, text, mode, letter_case);
  const std::string_view read = std::string_view(text).substr(0, text.find('\x1a'));
  const std::string got = output.str();
  check(std::count(got.begin(), got.end(), '\n') ==
            std::count(read.begin(), read.end(), '\n') + 1,
        "one output line per input line, and one more at the end");
  check_eq(got, want, "each input line gives its translated line");

  // The engine alone, on byte spans in the same pieces, writes the same.
  {
    oracle::StringSink sink;
    StreamTranslator engine(dict, mode, letter_case, sink);
    TextDecoder decoder;
    std::string_view rest = text;
    while (!rest.empty() && !decoder.ended()) {
      const std::size_t n = pieces_of ? std::min(pieces_of, rest.size()) : rest.size();
      engine.feed(decoder.take(rest.substr(0, n)));
      rest.remove_prefix(n);
    }
    engine.finish();
    check_eq(sink.text, want, "the engine on byte spans writes what the stream does");
  }
  // The engine on 2 to 4 threads, in chunks of 1 to 64 bytes (at most about
  // 4000 of them), writes the same.
  {
    const std::size_t read_piece = pieces_of ? pieces_of : text.size() + 1;
    PieceSource source(text, read_piece);
    KeptOutput out;
    const ParallelOptions options{
        .threads = 2 + piece % 3,
        .chunk_size = std::max<std::size_t>(1 + piece % 64, text.size() / 4000)};
    (void)translate_in_parallel(dict, mode, letter_case, options, source, out);
    check_eq(out.text, want, "the engine on several threads writes what one does");

    // Ending as a filter does, the translation lacks the last line break
    // when the text is empty or ends in a line feed.
    PieceSource again(text, read_piece);
    out.text.clear();
    ParallelOptions filter = options;
    filter.last_line = LastLine::break_if_open;
    (void)translate_in_parallel(dict, mode, letter_case, filter, again, out);
    const bool line_ended = read.empty() || read.back() == '\n';
    check_eq(out.text, line_ended ? want.substr(0, want.size() - 1) : want,
             "a filter's ending leaves out the line break of an ended last line");
  }
  // A Ctrl-Z ends the text before the read that would fail.
  const bool met_error =
      read_error && !from_file && text.find('\x1a') == std::string::npos;
  check(ends.failed() == met_error, "a read error is remembered");
  check(errors.str() == (met_error ? standard_input_error_text() : std::string()),
        "the error stream holds the report of a read error, and nothing else");

  // Standard input, once ended, gives nothing more.
  if (!from_file) {
    ends.translate_stream(dict, mode, letter_case);
    check_eq(output.str(), want, "ended standard input translates to nothing");
  }
}
