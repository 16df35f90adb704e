// The translation that keeps the text, on arbitrary bytes: with no pairs it
// gives the input back; with pairs and a text made from the input it writes
// what the plain reference (tests/oracle/text_reference) writes, fed whole
// and in pieces, in every direction, case and marks setting; and on 2 to 4
// threads in chunks of 1 to 64 bytes it writes what one engine does.
//
// The input: a byte of settings (direction, case and marks, and whether the
// text's first words become pairs too), a byte for the size of the pieces
// the engine is fed, a byte for the threads and the chunk size; then pairs,
// one a line ("english", a tab, "galactic"; a line without a tab pairs its
// text with nothing), up to a NUL byte; then the text. Without a NUL byte
// everything after the three bytes is the text. The whole input, settings
// and all, is also the text that an empty dictionary must give back.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary.h"
#include "core/engine/parallel_translator.h"
#include "core/text/compiled_dictionary.h"
#include "core/text/text_translator.h"
#include "fuzz_support.h"
#include "oracle/string_sink.h"
#include "oracle/text_reference.h"

namespace kez::fuzz {
namespace {

using oracle::TextCase;
using oracle::TextDirection;
using oracle::TextMarks;
using oracle::TextPair;

/// The most bytes of text and pairs checked: the reference scans every pair
/// for every word, and longer inputs would only be slow.
constexpr std::size_t kMostText = 4096;
constexpr std::size_t kMostPairs = 48;
/// How many of the text's first words become pairs when the settings ask.
constexpr std::size_t kWordPairs = 16;

Mode mode_of(TextDirection d) {
  return d == TextDirection::english    ? Mode::english
         : d == TextDirection::galactic ? Mode::galactic
                                        : Mode::automatic;
}

TextRules rules_of(TextCase c, TextMarks m) {
  return {.keys = c == TextCase::both        ? KeyUse::exact_then_folded
                  : c == TextCase::fold_only ? KeyUse::folded_only
                                             : KeyUse::exact_only,
          .misses = m == TextMarks::none       ? Misses::copied
                    : m == TextMarks::brackets ? Misses::bracketed
                                               : Misses::listed};
}

/// The pairs of the "english\tgalactic" lines of `lines`.
std::vector<TextPair> pairs_of(std::string_view lines) {
  std::vector<TextPair> pairs;
  while (!lines.empty() && pairs.size() < kMostPairs) {
    const std::string_view line = lines.substr(0, lines.find('\n'));
    const std::size_t tab = line.find('\t');
    pairs.push_back({std::string(line.substr(0, tab)),
                     tab == std::string_view::npos ? std::string()
                                                   : std::string(line.substr(tab + 1))});
    lines.remove_prefix(std::min(lines.size(), line.size() + 1));
  }
  return pairs;
}

/// Pairs of the first words of `text` (its runs between ASCII spaces, tabs
/// and line breaks), so that a text finds some of its words: each word in
/// the English column and in the galactic one by turns, with a partner that
/// is the word after a "z".
void add_word_pairs(std::string_view text, std::vector<TextPair>& pairs) {
  std::vector<std::string> words;
  while (words.size() < kWordPairs) {
    const std::size_t from = text.find_first_not_of(" \t\r\n");
    if (from == std::string_view::npos) break;
    text.remove_prefix(from);
    const std::string word(text.substr(0, text.find_first_of(" \t\r\n")));
    text.remove_prefix(word.size());
    words.push_back(word);
    const std::size_t n = words.size();
    const auto add = [&](const std::string& text, const std::string& partner) {
      if (n % 2 == 1) {
        pairs.push_back({text, partner});
      } else {
        pairs.push_back({partner, text});
      }
    };
    add(word, "z" + word);
    // Every third word with the words before it as phrases of two and of
    // three words, as a dictionary writes them.
    if (n % 3 == 0) {
      add(words[n - 2] + " " + word, "p" + word);
      add(words[n - 3] + " " + words[n - 2] + " " + word, "q" + word);
    }
  }
}

/// What one engine writes for `text`, fed `piece` bytes at a time (the whole
/// text at once when `piece` is 0).
std::string one_engine(std::shared_ptr<const CompiledDictionary> dict, TextRules rules,
                       std::string_view text, std::size_t piece) {
  oracle::StringSink sink;
  TextTranslator engine(std::move(dict), rules, sink);
  if (piece == 0) piece = text.size() + 1;
  for (std::size_t at = 0; at < text.size(); at += piece)
    engine.feed(text.substr(at, piece));
  engine.finish(false);
  return sink.text;
}

}  // namespace
}  // namespace kez::fuzz

KEZ_FUZZ_TARGET(text) {
  Bytes in(data, size);
  const std::uint8_t settings = in.byte();
  const auto direction = static_cast<TextDirection>(settings % 3);
  const auto letter_case = static_cast<TextCase>(settings / 3 % 3);
  const auto marks = static_cast<TextMarks>(settings / 9 % 3);
  const bool word_pairs = settings / 27 % 2;
  const std::size_t piece = in.byte() % 17;
  const std::uint8_t threading = in.byte();

  // With no pairs, every byte comes back as it was, whatever the keys.
  {
    const std::string_view whole(reinterpret_cast<const char*>(data),
                                 std::min(size, kMostText));
    const auto empty = CompiledDictionary::compile(Dictionary(), mode_of(direction));
    check_eq(one_engine(empty, rules_of(letter_case, TextMarks::none), whole, piece),
             whole, "with no pairs the output is the input");
  }

  std::string_view body = in.rest();
  std::vector<TextPair> pairs;
  if (const std::size_t nul = body.find('\0'); nul != std::string_view::npos) {
    pairs = pairs_of(body.substr(0, nul));
    body.remove_prefix(nul + 1);
  }
  const std::string_view text = body.substr(0, kMostText);
  if (word_pairs) add_word_pairs(text, pairs);

  Dictionary dict(Dictionary::kUnbounded);
  for (const TextPair& p : pairs) dict.append(p.english, p.galactic);
  const auto compiled = CompiledDictionary::compile(dict, mode_of(direction));
  const TextRules rules = rules_of(letter_case, marks);

  // One engine, whole and in pieces, writes what the reference does.
  const std::string want = oracle::translate_text(pairs, text, direction, letter_case,
                                                  marks, oracle::TextPhrases::on);
  const std::string got = one_engine(compiled, rules, text, 0);
  check_eq(got, want, "the engine writes what the reference does");
  if (piece)
    check_eq(one_engine(compiled, rules, text, piece), want,
             "the engine fed in pieces writes what it writes fed whole");

  // On 2 to 4 threads, in chunks of 1 to 64 bytes, the same as one engine.
  PieceSource source(text, piece ? piece : text.size() + 1);
  KeptOutput out;
  const TextKeepingTranslator translator(compiled, rules);
  const ParallelOptions options{.threads = 2 + threading % 3u,
                                .chunk_size = 1 + threading / 3u % 64u,
                                .last_line = LastLine::no_break};
  check(translate_in_parallel(translator, options, source, out).ok(),
        "the parallel translation reads and writes without failing");
  check_eq(out.text, got, "the engine on several threads writes what one does");
}
