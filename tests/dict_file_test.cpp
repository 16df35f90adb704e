// kezdict's file held whole and its tables: the lines found again from
// their starts alone, offsets past 4 GiB in four bytes, and the checks of
// repeated texts against a plain search of every earlier line.
#include "dict_tool/dict_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/unicode.h"
#include "dict_tool/checks.h"
#include "dict_tool/compact_offsets.h"
#include "dict_tool/first_of.h"

namespace kez {
namespace {

// Scans each text twice, once through DictFile and once with a LineScanner fed by hand, and
// expects the same lines, numbers and offsets. The scanner is the reference, so a change to how it
// splits lines moves both sides together.
TEST(DictFileTest, LinesFoundAgainAreTheScannersLines) {
  const std::string_view texts[] = {
      "",
      "\n",
      "\"a\", \"b\"",
      "\"a\", \"b\"\n\n\n",
      "# note\r\n\"a\", \"b\" # c\r\n\"x\" \"y\n\"\", \"\"",
      "\"a\", \"b\"\n\x1A\"c\", \"d\"\n",
      "\"hello\", \"zoxi\", \"and\" \"more\"\nno quote",
  };
  for (const std::string_view text : texts) {
    SCOPED_TRACE(testing::Message() << "text: \"" << text << "\"");
    DictFile file;
    ASSERT_TRUE(file.assign(std::string(text)).ok());
    std::vector<ScannedLine> want;
    std::vector<std::string> texts_want;
    LineScanner scanner;
    const auto line = [&](const ScannedLine& l) {
      want.push_back(l);
      // The two texts are copied into strings here, within the callback, so the comparison further
      // down does not depend on what the scanned line refers to once the scanner has moved on.
      texts_want.push_back(std::string(l.english) + "|" + std::string(l.galactic));
      return true;
    };
    // The scanner gets the bytes up to `text_end()` and no more, so that both sides read the same
    // text when the file's text ends before its bytes do.
    scanner.feed(text.substr(0, file.text_end()), line);
    scanner.finish(line);
    // An ASSERT, because the loop below uses `want.size()` as the bound for `file.line(i)` too.
    ASSERT_EQ(file.line_count(), want.size());
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const DictFile::Line l = file.line(i);
      EXPECT_EQ(l.number, want[i].number);
      EXPECT_EQ(l.start, want[i].start);
      EXPECT_EQ(l.end, want[i].end);
      EXPECT_EQ(l.quotes, want[i].quotes);
      // Lines without a pair are compared by number, offsets and quotes alone; the checks below
      // need a pair.
      if (!want[i].has_pair()) continue;
      ++pairs;
      EXPECT_EQ(l.after_pair, want[i].after_pair);
      EXPECT_EQ(std::string(file.english(l)) + "|" + std::string(file.galactic(l)),
                texts_want[i]);
      // Both ends of a line must map back to it: the offset `l.end` still counts as this line, not
      // as the next one.
      EXPECT_EQ(file.line_number_at(l.start), l.number);
      EXPECT_EQ(file.line_number_at(l.end), l.number);
    }
    EXPECT_EQ(file.pairs(), pairs);
  }
  // After the last line feed, the line that would follow.
  DictFile file;
  ASSERT_TRUE(file.assign("\"a\", \"b\"\n\x1A").ok());
  EXPECT_EQ(file.line_number_at(file.text_end()), 2u);
}

// The offsets never decrease, and sit where keeping 32 bits of each would go wrong: g4 - 1 is the
// largest value that fits, g4 has the low half 0, and equal neighbours occur both at a multiple of
// 4 GiB and at the end. The step from 3 * g4 + 2 to 10 * g4 passes several multiples at once.
TEST(DictFileTest, CompactOffsetsKeepOffsetsPastFourGibibytes) {
  const std::uint64_t g4 = std::uint64_t{1} << 32;
  const std::vector<std::uint64_t> offsets = {
      0, 7, g4 - 1, g4, g4, g4 + 5, 3 * g4 + 1, 3 * g4 + 2, 10 * g4, 10 * g4};
  CompactOffsets kept;
  for (const std::uint64_t o : offsets) kept.push_back(o);
  ASSERT_EQ(kept.size(), offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(kept[i], offsets[i]) << i;
}

TEST(DictFileTest, FirstOfKeepsTheFirstOfEachKeyAsItGrows) {
  // Few distinct keys among many items, and a hash with many collisions, in
  // a table sized for far fewer: the first of each key, as a map gives it.
  std::mt19937 random(3);
  std::vector<unsigned> keys(20000);
  for (unsigned& k : keys) k = random() % 5000;
  // At most 97 hash values for up to 5000 keys, so about 51 keys share each one. Keys 7 and 104
  // both hash to 7, and only the equality callback tells them apart.
  const auto hash = [&](std::size_t i) { return std::uint64_t{keys[i] % 97}; };
  FirstOf table(10);
  std::unordered_map<unsigned, std::size_t> first;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // `first` gives nothing when item i is the first of its key, else the index of the earlier
    // item. The table is handed indices, so the callbacks look the keys up in `keys`.
    const auto got = table.first(
        hash(i), i, [&](std::size_t e) { return keys[e] == keys[i]; }, hash);
    // `try_emplace` leaves an existing entry alone, so the map keeps the lowest index of each key.
    const auto [it, added] = first.try_emplace(keys[i], i);
    EXPECT_EQ(got, added ? std::nullopt : std::optional<std::size_t>(it->second)) << i;
    // Looked up after the insertion, so a key seen for the first time is expected to give i
    // itself.
    EXPECT_EQ(table.find(hash(i), [&](std::size_t e) { return keys[e] == keys[i]; }),
              std::optional<std::size_t>(it->second));
  }
}

/// The number after the last "line " in `message`, or 0.
std::size_t line_named(const std::string& message) {
  const std::size_t at = message.rfind("line ");
  return at == std::string::npos ? 0 : std::stoul(message.substr(at + 5));
}

TEST(DictFileTest, RepeatedTextsAreFoundAsAPlainSearchFindsThem) {
  // Random files of texts that repeat exactly, after case folding, and
  // after normalisation: each line's problems with earlier pairs are those
  // that searching every earlier line gives, naming the same earlier line.
  const std::string_view texts[] = {"hello", "Hello", "HELLO",      "zoxi",   "Zoxi",
                                    "café",  "CAFÉ",  "cafe\u0301", "straße", "STRASSE",
                                    "ǅ",     "ǆ",     "Ǆ",          "",       "a b"};
  // A fixed seed, so each run tries the same 200 files.
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    struct P {
      std::string english, galactic;
    };
    std::vector<P> pairs(1 + random() % 40);
    std::string bytes;
    for (P& p : pairs) {
      p = {std::string(texts[random() % std::size(texts)]),
           std::string(texts[random() % std::size(texts)])};
      // One pair to a line and no text with a quote or a line feed in it, so pair i stands on line
      // i + 1.
      bytes += "\"" + p.english + "\", \"" + p.galactic + "\"\n";
    }
    DictFile file;
    ASSERT_TRUE(file.assign(bytes).ok());
    std::vector<std::string> got, want;
    for (const Problem& p : check_file(file, {})) {
      const std::string name(p.check->name);
      // The suffix takes in the english, galactic and folded conflicts; problems of other checks
      // are left out of the comparison.
      if (name == "duplicate" || name.ends_with("conflict"))
        got.push_back(std::to_string(p.line) + " " + name + " " +
                      std::to_string(line_named(p.message)));
    }
    const auto fold = [](const std::string& t) { return unicode::folded_key(t); };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const std::string at = std::to_string(i + 1) + " ";
      const auto earliest = [&](auto&& same) -> std::optional<std::size_t> {
        for (std::size_t e = 0; e < i; ++e)
          if (same(pairs[e])) return e;
        return std::nullopt;
      };
      const P& p = pairs[i];
      if (const auto d = earliest([&](const P& e) {
            return e.english == p.english && e.galactic == p.galactic;
          })) {
        want.push_back(at + "duplicate " + std::to_string(*d + 1));
        // A repeated pair is reported as a duplicate and nothing else, so its texts are not tested
        // for conflicts.
        continue;
      }
      for (const bool english : {true, false}) {
        const auto text = [&](const P& e) { return english ? e.english : e.galactic; };
        const auto partner = [&](const P& e) { return english ? e.galactic : e.english; };
        // An exact repeat of the text goes before a folded one: once it is found, the folded
        // search is not made for this side.
        if (const auto e = earliest([&](const P& o) { return text(o) == text(p); })) {
          if (partner(pairs[*e]) != partner(p))
            want.push_back(at + (english ? "english" : "galactic") + "-conflict " +
                           std::to_string(*e + 1));
        } else if (!text(p).empty()) {
          if (const auto f =
                  earliest([&](const P& o) { return fold(text(o)) == fold(text(p)); });
              f && partner(pairs[*f]) != partner(p))
            want.push_back(at + "folded-conflict " + std::to_string(*f + 1));
        }
      }
    }
    // The order counts as well: by line, and within a line English before galactic.
    ASSERT_EQ(got, want) << bytes;
  }
}

}  // namespace
}  // namespace kez
