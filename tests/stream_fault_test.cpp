// Stream translation at the edges that fuzzing found: a long word arriving
// in small pieces, and every entry of the table of finished translations,
// the last one included, giving its text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/stream.h"
#include "core/dictionary.h"
#include "core/settings.h"
#include "doubles/standard_streams.h"

namespace kez {
namespace {

/// The stream translation of `text`, read `piece` bytes at a time.
std::string translate(const Dictionary& dict, const std::string& text, std::size_t piece,
                      Mode mode = Mode::automatic, Case letter_case = Case::respect) {
  // As a pipe fed slowly hands it out.
  test::PieceInput in(text, piece);
  test::StringOutput out_file;
  std::ostringstream out, err;
  StreamEnds ends(posix_file_system(), {in, out_file, out, err}, 1);
  ends.translate_stream(dict, mode, letter_case);
  EXPECT_FALSE(ends.failed());
  return out.str();
}

// Each piece of a word that goes on must not cost the length of the word so
// far: an 8 MB word in 64-byte pieces is read in a moment, not in minutes.
TEST(StreamFaultTest, LongWordInSmallPieces) {
  Dictionary dict;
  const std::string word(8u << 20, 'q');
  dict.append(word, "found");
  EXPECT_EQ(translate(dict, "a " + word + " b\n", 64), "[a] found [b] \n\n");
}

// The fast path copies 16 bytes of a finished text kept in its entry; the
// last entry of the table must allow that as much as any other.
TEST(StreamFaultTest, EveryEntryOfTheTableGivesItsText) {
  for (int pairs = 1; pairs <= 64; ++pairs) {
    Dictionary dict;
    std::string text, want;
    for (int i = 0; i < pairs; ++i) {
      std::string eng(1, 'w');
      eng.append(1 + i % 7, static_cast<char>('a' + i % 26));
      eng.push_back(static_cast<char>('a' + i / 26));
      std::string gal(1, 'g');
      gal += std::to_string(i);
      dict.append(eng, gal);
      text.append(eng).push_back(' ');
      want.append(gal).push_back(' ');
    }
    for (Mode mode : {Mode::english, Mode::automatic}) {
      EXPECT_EQ(translate(dict, text + "\n", text.size() + 1, mode), want + "\n\n")
          << pairs << " pairs, mode " << direction(mode).label;
    }
  }
}

}  // namespace
}  // namespace kez
