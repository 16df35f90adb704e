// The stream engine on byte spans: whatever the pieces the text comes in, it
// writes what the plain meaning of stream translation says.
#include "core/engine/stream_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_mode.h"
#include "oracle/plain_translation.h"
#include "oracle/string_sink.h"

namespace kez {
namespace {

using oracle::StringSink;

/// The engine's translation of `text`, given in pieces of `piece` bytes (0:
/// all at once), by copying or straight into its buffer.
std::string translated(const Dictionary& dict, std::string_view text, std::size_t piece,
                       bool copy, Mode mode, Case letter_case) {
  StringSink sink;
  StreamTranslator engine(dict, mode, letter_case, sink);
  while (!text.empty()) {
    // The last piece may be shorter than the others.
    const std::size_t n = piece ? std::min(piece, text.size()) : text.size();
    if (copy) {
      engine.feed(text.substr(0, n));
    } else {
      const std::span<char> room = engine.input_space();
      // The engine may offer less room than the piece needs. Then only m bytes go in and the rest
      // waits for the next turn of the loop, which ends only if input_space offers at least one
      // byte each time.
      const std::size_t m = std::min(n, room.size());
      std::copy_n(text.data(), m, room.data());
      engine.commit(m);
      text.remove_prefix(m);
      continue;
    }
    text.remove_prefix(n);
  }
  // The last line may have no line feed, so its end is known only here. The sink is complete after
  // this call and not before.
  engine.finish();
  return sink.text;
}

TEST(StreamTranslatorTest, AnyPiecesGiveThePlainTranslation) {
  // The pairs bring in a capital for case folding, a key that ends in CR like a line end, a key of
  // 16 bytes, a translation longer than its key and an empty translation.
  std::vector<oracle::Pair> pairs = {{"hello", "neke"},
                                     {"Friend", "zaka"},
                                     {"cr\r", "carriage"},
                                     {"sixteen-letters!", "16"},
                                     {"sun", std::string(40, 's')},
                                     {"nothing", ""}};
  Dictionary dict;
  for (const oracle::Pair& p : pairs) dict.append(p.english, p.galactic);
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  oracle::Rng rng(11);
  std::vector<std::string> texts = {"",
                                    "\n",
                                    "hello",
                                    "hello\r\n",
                                    "cr\r\r\ncr\r",
                                    std::string(200, 'w') + "\r\nhello\r",
                                    std::string(70'000, 'q') + " friend\n"};
  for (int i = 0; i < 20; ++i) {
    std::string t;
    while (t.size() < 3000) {
      const std::size_t pick = rng.below(6);
      t += pick < pairs.size()
               ? (rng.below(2) ? pairs[pick].english : pairs[pick].galactic)
               : rng.text("aZ \r\n.,'", 12);
      t += rng.text(" \n\r", 2);
    }
    texts.push_back(t);
  }
  for (Mode mode : oracle::kModes) {
    for (Case letter_case : oracle::kCases) {
      for (const std::string& t : texts) {
        // The wanted text is worked out once from the whole input, since the pieces must make no
        // difference to it.
        const std::string want = oracle::stream(pairs, t, mode, letter_case);
        // Pieces of one byte part each CR from its LF, and the larger sizes let a piece end in the
        // middle of a word.
        for (std::size_t piece : {0, 1, 7, 64, 1000}) {
          for (bool copy : {true, false}) {
            ASSERT_EQ(translated(dict, t, piece, copy, mode, letter_case), want)
                << "piece " << piece << " copy " << copy << " mode "
                << direction(mode).label << " text " << t.substr(0, 40);
          }
        }
      }
    }
  }
}

TEST(StreamTranslatorTest, WordsTooLongToMatchAreNotHeld) {
  Dictionary dict;
  dict.append("hi", "ne");
  StringSink sink;
  StreamTranslator engine(dict, Mode::automatic, Case::respect, sink);
  // The longest text in the dictionary has 2 bytes, so this word is already too long to match
  // within its first piece.
  const std::string piece(4096, 'w');
  for (int i = 0; i < 100; ++i) engine.feed(piece);
  // Without the flush, output still buffered in the engine would be missing from the sink and the
  // size check could fail.
  engine.flush();
  // Nearly all of the word has gone out before its end is known.
  EXPECT_GE(sink.text.size(), 99u * 4096);
  // The CR LF arrives in a later piece than the word it ends and must still not become part of it.
  engine.feed("\r\nhi");
  engine.finish();
  EXPECT_EQ(sink.text, "[" + std::string(409'600, 'w') + "] \nne \n");
}

TEST(StreamTranslatorTest, CutShortDropsWhatIsNotTranslated) {
  Dictionary dict;
  dict.append("hi", "ne");
  // The first rest is a known word whose end has not been seen, so it must be dropped. The second
  // is too long to hold, so some of it may already be out.
  for (const std::string& rest : {std::string("hi"), std::string(100'000, 'w')}) {
    StringSink sink;
    StreamTranslator engine(dict, Mode::automatic, Case::respect, sink);
    engine.feed("hi hi\n" + rest);
    engine.cut_short();
    // The finished line is "ne ne \n", 7 bytes, which is why the search below starts at 7. A hit
    // there would mean the unfinished hi had been translated.
    EXPECT_EQ(sink.text.substr(0, 7), "ne ne \n");
    EXPECT_EQ(sink.text.back(), '\n');
    EXPECT_EQ(sink.text.find("ne", 7), std::string::npos);
  }
}

TEST(TextDecoderTest, CtrlZEndsTheTextAndCrLfReadsAsLf) {
  struct Row {
    std::vector<std::string> pieces;
    std::string text;
    bool ended;
  };
  // Once Ctrl-Z has been seen, later pieces add nothing: "a", "b\x1ac" and "d\x1a" give "ab". The
  // literal is split before c because c is a hex digit and would join the escape.
  const std::vector<Row> rows = {
      {{"ab", "cd"}, "abcd", false},
      {{"ab\x1a", "cd"}, "ab", true},
      {{"\x1a"}, "", true},
      {{"a",
        "b\x1a"
        "c",
        "d\x1a"},
       "ab",
       true},
      {{"a\r\n"}, "a\r\n", false},  // line ends are the reader's
  };
  for (const Row& r : rows) {
    TextDecoder decoder;
    std::string got;
    for (const std::string& p : r.pieces) got += decoder.take(p);
    EXPECT_EQ(got, r.text);
    EXPECT_EQ(decoder.ended(), r.ended);
  }
  EXPECT_EQ(line_content("a\r"), "a");
  // Only one CR belongs to the line end, so a second one stays as content.
  EXPECT_EQ(line_content("a\r\r"), "a\r");
  EXPECT_EQ(line_content("\r"), "");
  EXPECT_EQ(line_content("a"), "a");
}

}  // namespace
}  // namespace kez
