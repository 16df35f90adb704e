// Tables far past kez's own cap, as kezcat builds them: at 100 000 and at
// 1 000 000 pairs every way of looking a word up answers as a scan of the
// table does, at the slots around 65 536 and at the last one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/engine/parallel_translator.h"
#include "core/engine/stream_translator.h"
#include "core/engine/translation_table.h"
#include "core/lookup.h"
#include "core/translate.h"
#include "oracle/letters.h"
#include "oracle/plain_translation.h"
#include "oracle/string_sink.h"

namespace kez {
namespace {

using oracle::kCases;
using oracle::kModes;
using oracle::letters;

/// The English and galactic texts of the plain slot `i`.
std::string eng(std::size_t i) {
  return "e" + letters(i);
}
std::string gal(std::size_t i) {
  return "g" + letters(i);
}

/// The pairs of a table of `n` pairs (more than 100 000 at least): in slot
/// i, `eng(i)` and `gal(i)`, but for the duplicates, case variants and keys
/// in both columns below, all past slot 65 536 (16 bits of slot numbers).
std::vector<oracle::Pair> large_pairs(std::size_t n) {
  std::vector<oracle::Pair> pairs;
  pairs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) pairs.push_back({eng(i), gal(i)});
  pairs[70000].english = eng(5);  // the first of equal texts wins
  pairs[70001].english = pairs[90001].english = "twice";
  pairs[70002].galactic = pairs[90002].galactic = "shared";
  pairs[70003].english = "Mixed";  // and, with case folded, over the later "mixed"
  pairs[90003].english = "mixed";
  pairs[70004].galactic = "both";  // English wins where the direction searches it first
  pairs[90004].english = "both";
  pairs[n - 2].english = eng(65536);
  pairs[n - 3].galactic = gal(65535);
  return pairs;
}

/// The words looked up: the slots around 65 536, the last ones, the ones
/// `large_pairs` changes, words in other case and words no slot holds.
std::vector<std::string> probe_words(std::size_t n) {
  std::vector<std::string> words = {"twice", "shared", "Mixed", "mixed",
                                    "MIXED", "both",   "BOTH",  "absent"};
  for (std::size_t i : {std::size_t{0}, std::size_t{5}, std::size_t{65534},
                        std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                        std::size_t{70000}, std::size_t{70001}, n - 3, n - 2, n - 1, n}) {
    words.push_back(eng(i));
    words.push_back(gal(i));
  }
  std::string upper = eng(65536);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(c - 'a' + 'A'); });
  words.push_back(upper);
  return words;
}

/// A table of `n` pairs, with its plain copy.
struct LargeTable {
  std::vector<oracle::Pair> plain;
  /// The pairs of `plain` that hold a probe word in either column, with case
  /// folded, in order: for those words a scan of these answers as a scan of
  /// all, in a fraction of the time.
  std::vector<oracle::Pair> relevant;
  std::vector<int> relevant_slots;  // the slot in `plain` of each of them
  std::vector<std::string> words;
  Dictionary dict{Dictionary::kUnbounded};
};

/// The text `s` with ASCII letters folded.
std::string folded(std::string s) {
  for (char& c : s) c = static_cast<char>(fold_byte(static_cast<unsigned char>(c)));
  return s;
}

/// The table of `n` pairs, made once per process. The table of 100 000
/// pairs gets its indexes early, so that its appends go into built indexes
/// and grow them; the other is indexed whole at its first lookups.
const LargeTable& large_table(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<LargeTable>> made;
  std::unique_ptr<LargeTable>& t = made[n];
  if (t) return *t;
  t = std::make_unique<LargeTable>();
  t->plain = large_pairs(n);
  t->words = probe_words(n);
  std::unordered_set<std::string> keys;
  for (const std::string& w : t->words) keys.insert(folded(w));
  for (const oracle::Pair& p : t->plain) {
    if (keys.contains(folded(p.english)) || keys.contains(folded(p.galactic))) {
      t->relevant.push_back(p);
      t->relevant_slots.push_back(t->dict.size());
    }
    t->dict.append(p.english, p.galactic);
    if (n <= 100'000 && t->dict.size() == 1000) {
      for (int i = 0; i < 10; ++i)
        for (Case letter_case : kCases) t->dict.slots("x", letter_case);
    }
  }
  return *t;
}

class LargeTableTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  const LargeTable& table = large_table(GetParam());
};

/// The lowest slot of the table whose text in a column is `word`, a probe
/// word, or -1: a scan of the pairs that can hold it.
int plain_slot(const LargeTable& table, bool english, std::string_view word,
               Case letter_case) {
  const int at = oracle::slot(table.relevant, english, word, letter_case);
  return at < 0 ? -1 : table.relevant_slots[static_cast<std::size_t>(at)];
}

TEST_P(LargeTableTest, LookupsInEachColumnDirectionAndCase) {
  const Dictionary& dict = table.dict;
  for (const std::string& word : table.words) {
    for (Case letter_case : kCases) {
      SCOPED_TRACE(word + (letter_case == Case::fold ? ", case folded" : ""));
      const WordIndex::Entry slots = dict.slots(word, letter_case);
      EXPECT_EQ(slots.slot(kEngColumn), plain_slot(table, true, word, letter_case));
      EXPECT_EQ(slots.slot(kGalColumn), plain_slot(table, false, word, letter_case));
      for (Mode mode : kModes) {
        std::string got;
        append_word(got, dict, word, mode, letter_case);
        EXPECT_EQ(got, oracle::word(table.relevant, word, mode, letter_case) + " ")
            << "mode " << direction(mode).label;
      }
    }
  }
  // The scan of the whole table, at the slots that matter, agrees.
  const std::size_t n = GetParam();
  for (const std::string& word :
       {eng(65535), eng(65536), gal(n - 1), std::string("both")})
    for (bool english : {true, false})
      EXPECT_EQ(oracle::slot(table.plain, english, word, Case::fold),
                plain_slot(table, english, word, Case::fold))
          << word;
  EXPECT_EQ(oracle::slot(table.plain, true, eng(65535), Case::respect), 65535);
  EXPECT_EQ(oracle::slot(table.plain, true, eng(65536), Case::respect), 65536);
  EXPECT_EQ(oracle::slot(table.plain, false, gal(n - 1), Case::respect),
            static_cast<int>(n - 1));
  EXPECT_EQ(oracle::slot(table.plain, true, "mixed", Case::fold), 70003);
}

/// The probe words as lines of text, each word between separators.
std::string probe_text(const LargeTable& table) {
  std::string text;
  for (std::size_t i = 0; i < table.words.size(); ++i)
    text += table.words[i] + (i % 5 == 4 ? "\r\n" : i % 2 ? ", " : " ");
  return text;
}

TEST_P(LargeTableTest, LineTranslation) {
  const std::string line = probe_text(table);
  for (Case letter_case : kCases) {
    for (Mode mode : kModes) {
      std::string got;
      append_translation(got, line, table.dict, mode, letter_case);
      EXPECT_EQ(got, oracle::line(table.relevant, line, mode, letter_case))
          << "mode " << direction(mode).label << " fold " << (letter_case == Case::fold);
    }
  }
}

/// A text from memory, at most `piece` bytes a read.
class StringSource final : public TextSource {
 public:
  StringSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
  Status read(std::span<char> room, std::size_t& got) override {
    got = std::min({room.size(), piece_, text_.size()});
    std::copy_n(text_.data(), got, room.data());
    text_.remove_prefix(got);
    return {};
  }

 private:
  std::string_view text_;
  std::size_t piece_;
};

/// An output into memory.
struct StringOutput final : TextOutput {
  std::string text;
  Status write(std::string_view bytes) override {
    text.append(bytes);
    return {};
  }
};

// The stream engine and the parallel engine on four threads, both through
// one table of finished translations per direction and case setting.
TEST_P(LargeTableTest, StreamAndParallelEngines) {
  const std::string text = probe_text(table);
  std::string many;  // enough for many chunks
  for (int i = 0; i < 40; ++i) many += text;
  for (Case letter_case : kCases) {
    for (Mode mode : kModes) {
      SCOPED_TRACE("mode " + std::string(direction(mode).label) + " fold " +
                   (letter_case == Case::fold ? "1" : "0"));
      TranslationTable finished;
      finished.build(table.dict, mode, letter_case);
      ASSERT_TRUE(finished.usable());
      const auto one_engine = [&](std::string_view t) {
        oracle::StringSink sink;
        StreamTranslator engine(table.dict, finished, mode, letter_case, sink);
        engine.feed(t);
        engine.finish();
        return sink.text;
      };
      EXPECT_EQ(one_engine(text),
                oracle::stream(table.relevant, text, mode, letter_case));
      StringSource source(many, 1000);
      StringOutput out;
      EXPECT_TRUE(translate_in_parallel(table.dict, finished, mode, letter_case,
                                        {.threads = 4, .chunk_size = 512}, source, out)
                      .ok());
      EXPECT_EQ(out.text, oracle::stream(table.relevant, many, mode, letter_case));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, LargeTableTest, ::testing::Values(100'000, 1'000'000),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace kez
