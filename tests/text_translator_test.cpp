// The translation that keeps the text against its plain reference: on a
// table of texts, fed whole and in small pieces, and on several threads in
// chunks of every small size; and on texts made at random.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary.h"
#include "core/engine/parallel_translator.h"
#include "core/text/compiled_dictionary.h"
#include "core/text/kept_text.h"
#include "core/text/text_translator.h"
#include "oracle/string_sink.h"
#include "oracle/text_reference.h"
#include "parallel_test_support.h"

namespace kez {
namespace {

using oracle::TextPair;

const std::vector<TextPair> kPairs = {
    {"hello", "zoxi"},
    {"world", "vorld"},
    {"dog", "zog"},
    {"water", "xevi"},
    {"don't", "nodo"},
    {"can", "kan"},
    {"café", "kafe"},
    {"école", "skola"},
    {"well-known", "famo"},
    {"ray", "rai"},
    {"x", "iks"},
    {"success", "Qapla'"},
    {"'tis", "tiz"},
    {"straße", "gata"},
    {"σοφός", "sofo"},
    {"a", "ka"},
    {"I", "mi"},
    {"istanbul", "stambo"},
    {"fire", "fuego"},
    {"new", "novo"},
    {"Hello", "Zoxi"},
    {"b", "a"},
    {"\xee\x80\x81\xee\x80\x82", "pua"},
    {"two words", "nope"},
    {"", "empty"},
    {"m", "em"},
};

const oracle::TextDirection kDirections[] = {oracle::TextDirection::english,
                                             oracle::TextDirection::galactic,
                                             oracle::TextDirection::automatic};
const oracle::TextCase kCases[] = {oracle::TextCase::both, oracle::TextCase::fold_only,
                                   oracle::TextCase::exact_only};
const oracle::TextMarks kMarks[] = {oracle::TextMarks::none, oracle::TextMarks::brackets,
                                    oracle::TextMarks::list};

// The engine matches phrases always.
constexpr oracle::TextPhrases kPhrases = oracle::TextPhrases::on;

Mode mode_of(oracle::TextDirection d) {
  return d == oracle::TextDirection::english    ? Mode::english
         : d == oracle::TextDirection::galactic ? Mode::galactic
                                                : Mode::automatic;
}

TextRules rules_of(oracle::TextCase c, oracle::TextMarks m) {
  return {.keys = c == oracle::TextCase::both        ? KeyUse::exact_then_folded
                  : c == oracle::TextCase::fold_only ? KeyUse::folded_only
                                                     : KeyUse::exact_only,
          .misses = m == oracle::TextMarks::none       ? Misses::copied
                    : m == oracle::TextMarks::brackets ? Misses::bracketed
                                                       : Misses::listed};
}

Dictionary dictionary_of(const std::vector<TextPair>& pairs) {
  Dictionary dict(Dictionary::kUnbounded);
  for (const TextPair& p : pairs) dict.append(p.english, p.galactic);
  return dict;
}

/// What one engine writes for `text`, fed `piece` bytes at a time.
std::string one_engine(std::shared_ptr<const CompiledDictionary> compiled,
                       TextRules rules, std::string_view text, std::size_t piece) {
  oracle::StringSink sink;
  TextTranslator engine(std::move(compiled), rules, sink);
  for (std::size_t at = 0; at < text.size(); at += piece)
    engine.feed(text.substr(at, piece));
  engine.finish(false);
  return sink.text;
}

/// What the parallel translator writes for `text`.
std::string threads(const Translator& translator, std::string_view text,
                    std::size_t count, std::size_t chunk) {
  test::MemorySource source(text, 7);
  test::MemoryOutput out;
  const ParallelOptions options{
      .threads = count, .chunk_size = chunk, .last_line = LastLine::no_break};
  EXPECT_TRUE(translate_in_parallel(translator, options, source, out).ok());
  return out.text;
}

const std::vector<std::string> kTexts = {
    "Hello, WORLD! \xe2\x80\x9chello\xe2\x80\x9d \xe2\x80\x94 42 times.\n",
    "don\xe2\x80\x99t don't DON'T Don\xe2\x80\x99t\n",
    "caf\xc3\xa9 cafe\xcc\x81 CAF\xc3\x89 caf\xe9\n",
    "\xc3\x89"
    "cole \xc3\x89"
    "COLE \xc4\xb0stanbul ISTANBUL\n",
    "stra\xc3\x9f"
    "e STRASSE Strasse \xce\xa3\xce\x9f\xce\xa6\xce\x8c\xce\xa3 "
    "\xcf\x83\xce\xbf\xcf\x86\xcf\x8c\xcf\x82\n",
    "dog\xe2\x80\x99s DOG'S dogs' can't well-known well-known's dog-water dog's-water\n",
    "x\xe2\x80\x91ray x-ray wa\xc2\xadter wa\xe2\x80\x8dter fire\xe2\x80\x94water\n",
    "at 8 a.m. e.g. U.S.A. John A. Smith. So do I. I. a.\n",
    "see https://x.org/dog now, www.Dog.org; dog-www.x.org mail dog@x.org or @dog\n",
    "Qapla' 'tis 'Tis rock 'n' roll ''hello'' 'hello\n",
    "\xee\x80\x81\xee\x80\x82 b a B A\r\n\ttab\tdog\r\n",
    "\xef\xbb\xbfhello\x1a world\0dog \xff\xfe\x80 hel\xc3lo\n",
    "cat's-water dog's-cat's kovido's-water\n",
    "kovido-19 kovido's zog-kovido HELLO Hello hELLO",
    "",
    "\n\n  \n",
    "a\xcc\x81 A. B. C. Smith, A. Smith A.B.\n",
};

/// Checks that the engine writes what the reference does for each of
/// `texts` with `pairs`, in every direction and setting, whole and in
/// pieces, on one thread and on several.
void expect_agreement(const std::vector<TextPair>& pairs,
                      const std::vector<std::string>& texts) {
  const Dictionary dict = dictionary_of(pairs);
  for (const auto direction : kDirections) {
    const auto compiled = CompiledDictionary::compile(dict, mode_of(direction));
    for (const auto c : kCases) {
      for (const auto m : kMarks) {
        const TextRules rules = rules_of(c, m);
        const TextKeepingTranslator translator(compiled, rules);
        for (const std::string& text : texts) {
          const std::string want =
              oracle::translate_text(pairs, text, direction, c, m, kPhrases);
          SCOPED_TRACE(testing::Message()
                       << "text \"" << text << "\" direction "
                       << static_cast<int>(direction) << " case " << static_cast<int>(c)
                       << " marks " << static_cast<int>(m));
          EXPECT_EQ(one_engine(compiled, rules, text, text.size() + 1), want);
          for (std::size_t piece : {1, 2, 3, 7})
            EXPECT_EQ(one_engine(compiled, rules, text, piece), want) << piece;
          EXPECT_EQ(threads(translator, text, 3, 5), want);
        }
      }
    }
  }
}

/// Checks the engine against the reference on `rounds` texts a direction,
/// each of up to 40 of `bits` drawn at random, in a setting at random and
/// fed in pieces of random size.
void expect_agreement_at_random(const std::vector<TextPair>& pairs,
                                const std::vector<std::string_view>& bits, int rounds,
                                std::uint32_t seed) {
  std::mt19937 random(seed);
  const Dictionary dict = dictionary_of(pairs);
  for (const auto direction : kDirections) {
    const auto compiled = CompiledDictionary::compile(dict, mode_of(direction));
    for (int round = 0; round < rounds; ++round) {
      std::string text;
      const int n = static_cast<int>(random() % 40);
      for (int i = 0; i < n; ++i) text += bits[random() % bits.size()];
      const auto c = kCases[random() % 3];
      const auto m = kMarks[random() % 3];
      const std::string want =
          oracle::translate_text(pairs, text, direction, c, m, kPhrases);
      ASSERT_EQ(one_engine(compiled, rules_of(c, m), text, 1 + random() % 9), want)
          << "text \"" << text << "\" case " << static_cast<int>(c) << " marks "
          << static_cast<int>(m);
    }
  }
}

// The engine writes what the reference does, in every direction and
// setting, whole and in pieces, on one thread and on several.
TEST(TextTranslatorTest, AgreesWithTheReference) {
  expect_agreement(kPairs, kTexts);
}

// One long text of every kind of line: the same on 2 to 4 threads in
// chunks of 1 to 64 bytes as on one engine.
TEST(TextTranslatorTest, SameOnEveryThreadCountAndChunkSize) {
  const Dictionary dict = dictionary_of(kPairs);
  const auto compiled = CompiledDictionary::compile(dict, Mode::automatic);
  const TextRules rules = rules_of(oracle::TextCase::both, oracle::TextMarks::brackets);
  const TextKeepingTranslator translator(compiled, rules);
  std::string text;
  for (int i = 0; i < 4; ++i) {
    for (const std::string& t : kTexts) text += t;
  }
  const std::string want = one_engine(compiled, rules, text, text.size());
  for (std::size_t count = 2; count <= 4; ++count) {
    for (std::size_t chunk = 1; chunk <= 64; ++chunk)
      ASSERT_EQ(threads(translator, text, count, chunk), want) << count << " " << chunk;
  }
}

// Texts made at random from the pieces the rules turn on, against the
// reference.
TEST(TextTranslatorTest, RandomTextsAgreeWithTheReference) {
  const std::vector<std::string_view> bits = {
      "hello",
      "Hello",
      "HELLO",
      "dog",
      "DOG",
      "water",
      "a",
      "A",
      "I",
      "x",
      "ray",
      "can",
      "don",
      "t",
      "s",
      "S",
      "caf",
      "\xc3\xa9",
      "e\xcc\x81",
      "\xc3\x89",
      "cole",
      "'",
      "\xe2\x80\x99",
      "-",
      "\xe2\x80\x91",
      "\xc2\xad",
      ".",
      ",",
      " ",
      "  ",
      "\t",
      "\n",
      "\r\n",
      "www.",
      "http",
      "://",
      "@",
      "\xff",
      "\xc3",
      "19",
      "\xe2\x80\x94",
      "\xce\xa3",
      "\xcf\x82",
      "stra",
      "\xc3\x9f",
      "e",
      "\xee\x80\x81",
      "\xc2\xa0",
  };
  expect_agreement_at_random(kPairs, bits, 300, 2026);
}

// A dictionary of phrases, some sharing words and beginnings, over single
// words that are their words too.
const std::vector<TextPair> kPhrasePairs = {
    {"new", "nov"},
    {"york", "jork"},
    {"new york", "Nova Jorko"},
    {"new york city", "urbo"},
    {"ice cream", "glacio"},
    {"ice", "glaci"},
    {"good morning", "bonan matenon"},
    {"abc def", "X1"},
    {"def ghi", "X2"},
    {"ghi jkl", "abc def"},
    {"abc def ghi jkl mno", "X5"},
    {"python programming", "pitonado"},
    {"distributed super computer", "dsc"},
    {"computer game", "ludo"},
    {"New York", "NY-exact"},
    {"caf\xc3\xa9 au lait", "kafolakto"},
    {"don't know", "nescias"},
    {"don't", "ne"},
    {"caf\xc3\xa9", "kafo"},
    {"au caf\xc3\xa9", "aukafo"},
    {"ice x-\xc3\xa9", "glacix"},
    {"a b", "ab"},
    {"x  y", "never"},
    {" lead in", "never"},
    {"tab\tbed", "never"},
    {"zoxi mondo", "hello world"},
    {"a", "un"},
};

const std::vector<std::string> kPhraseTexts = {
    "new york, New  York\tNEW YORK new\nyork New York.\n",
    "new york city and new york-based and brand-new york\n",
    "ice\xc2\xa0"
    "cream, ice - cream, ice\xe2\x80\x8b"
    "cream ICE CREAM\n",
    "abc def ghi jkl abc def ghi jkl mno abc def ghi\n",
    "I love Python programming; distributed super computer game\n",
    "Good Morning! good\r morning GOOD MORNING\n",
    "caf\xc3\xa9 au lait, cafe\xcc\x81 au lait, CAF\xc3\x89 AU LAIT\n",
    "au caf\xc3\xa9, au caf\xc3\xa9 au lait, AU CAF\xc3\x89\n",
    "ice x-\xc3\xa9 ice x-e ice x-\xc3\xa9s\n",
    "don't know DON'T KNOW don\xe2\x80\x99t know\n",
    "a b a. b A B b a x  y lead in tab\tbed\n",
    "zoxi mondo see https://new.york x@new york new york@x\n",
    "new\u3000york \"new york\" (ice cream) new york",
};

// Phrases: the engine writes what the reference does, in every direction
// and setting, whole and in pieces, on one thread and on several.
TEST(TextTranslatorTest, PhrasesAgreeWithTheReference) {
  expect_agreement(kPhrasePairs, kPhraseTexts);
}

// Token streams made at random from a phrase dictionary's words and what
// may or may not stand between them, against the reference's matching of
// every length at every word.
TEST(TextTranslatorTest, RandomPhraseStreamsAgreeWithTheReference) {
  const std::vector<std::string_view> bits = {
      "new",  "New",    "NEW",         "york",        "York", "city", "ice",   "cream",
      "abc",  "def",    "ghi",         "jkl",         "mno",  "a",    "A",     "b",
      "x",    "y",      " ",           " ",           " ",    "  ",   "\t",    "\xc2\xa0",
      "\n",   ",",      ".",           "-",           "'",    "\r",   "don't", "Don't",
      "know", "york's", "caf\xc3\xa9", "CAF\xc3\x89", "au",   "lait",
  };
  expect_agreement_at_random(kPhrasePairs, bits, 400, 2027);
}

// A dictionary of many phrases, some with one key and several partners, in
// capitals and not: compiled on one thread and on several, it translates a
// text of them alike.
TEST(TextTranslatorTest, ManyPhrasesCompileAlikeOnEveryThreadCount) {
  std::mt19937 random(11);
  const auto word = [&] { return "w" + std::to_string(random() % 97); };
  std::vector<TextPair> pairs;
  std::string text;
  for (int i = 0; i < 30000; ++i) {
    std::string phrase = word() + " " + word();
    if (i % 3 == 0) phrase += " " + word();
    if (i % 7 == 0) phrase[0] = 'W';
    pairs.push_back({phrase, "p" + std::to_string(i)});
    if (i % 5 == 0) text += phrase + (i % 2 ? " " : ", ");
  }
  const Dictionary dict = dictionary_of(pairs);
  for (const Mode mode : {Mode::english, Mode::automatic}) {
    const std::string want =
        one_engine(CompiledDictionary::compile(dict, mode, 1), {}, text, text.size());
    EXPECT_NE(want, text);
    for (const unsigned threads : {2u, 3u, 8u}) {
      EXPECT_EQ(one_engine(CompiledDictionary::compile(dict, mode, threads), {}, text,
                           text.size()),
                want)
          << threads;
    }
  }
}

// With an empty dictionary the output is the input, whatever the bytes.
// A text translated whole in memory is what the engine writes for it, and
// the misses it notes are where the engine's brackets go, in every
// direction and case, for words and phrases, and for random texts.
TEST(TextTranslatorTest, NotedMissesAreWhereTheBracketsGo) {
  std::mt19937 random(5);
  const std::string_view bits[] = {"hello",
                                   "Hello",
                                   "dog",
                                   "water",
                                   "new",
                                   "york",
                                   "ice",
                                   "cream",
                                   "x",
                                   "'",
                                   "-",
                                   ".",
                                   " ",
                                   "\n",
                                   "\t",
                                   "caf\xc3\xa9",
                                   "\xe2\x80\x99",
                                   "zz",
                                   "qq"};
  for (const auto* pairs : {&kPairs, &kPhrasePairs}) {
    std::vector<std::string> texts = kTexts;
    texts.insert(texts.end(), kPhraseTexts.begin(), kPhraseTexts.end());
    for (int round = 0; round < 100; ++round) {
      std::string text;
      for (int i = static_cast<int>(random() % 30); i > 0; --i)
        text += bits[random() % std::size(bits)];
      texts.push_back(text);
    }
    const Dictionary dict = dictionary_of(*pairs);
    for (const auto direction : kDirections) {
      const auto compiled = CompiledDictionary::compile(dict, mode_of(direction));
      for (const auto c : kCases) {
        const TextRules copied = rules_of(c, oracle::TextMarks::none);
        const auto forms = WordForms::build(compiled, copied.keys);
        for (const std::string& text : texts) {
          const KeptTranslation got = translate_kept(forms, text, true);
          ASSERT_EQ(got.text, one_engine(compiled, copied, text, text.size())) << text;
          std::string bracketed;
          std::uint64_t from = 0;
          for (const MissAt& m : got.misses) {
            ASSERT_LE(from, m.at) << text;
            bracketed += got.text.substr(from, m.at - from) + "[" +
                         got.text.substr(m.at, m.size) + "]";
            from = m.at + m.size;
          }
          bracketed += got.text.substr(from);
          ASSERT_EQ(bracketed,
                    one_engine(compiled, rules_of(c, oracle::TextMarks::brackets), text,
                               1 + random() % 9))
              << text;
          EXPECT_EQ(translate_kept(forms, text, false).text, got.text);
        }
      }
    }
  }
}

TEST(TextTranslatorTest, EmptyDictionaryGivesTheInputBack) {
  const auto compiled = CompiledDictionary::compile(Dictionary(), Mode::automatic);
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string text(random() % 300, '\0');
    for (char& c : text) c = static_cast<char>(random());
    EXPECT_EQ(one_engine(compiled, {}, text, 1 + random() % 50), text);
  }
}

// Which dictionary texts can match a word at all.
TEST(TextTranslatorTest, MatchableTexts) {
  const struct {
    std::string_view text;
    bool matchable;
  } cases[] = {
      {"hello", true},      {"don't", true},      {"don\xe2\x80\x99t", true},
      {"well-known", true}, {"'tis", true},       {"Qapla'", true},
      {"'n'", true},        {"caf\xe9", true},    {"42", true},
      {"", false},          {"two words", false}, {" hello", false},
      {"a.m.", false},      {"-x", false},        {"a--b", false},
      {"''a", false},       {"'", false},         {"x@y", false},
  };
  for (const auto& c : cases) EXPECT_EQ(matchable_text(c.text), c.matchable) << c.text;
}

// Which dictionary texts are phrases, and their words.
TEST(TextTranslatorTest, PhraseTexts) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> words;  // none: not a phrase
  } cases[] = {
      {"new york", {"new", "york"}},
      {"don't know", {"don't", "know"}},
      {"caf\xc3\xa9 au lait", {"caf\xc3\xa9", "au", "lait"}},
      {"well-known fact", {"well-known", "fact"}},
      {"hello", {}},
      {"new  york", {}},
      {" new york", {}},
      {"new york ", {}},
      {"new\tyork", {}},
      {"new\xc2\xa0york", {}},
      {"'new york", {}},
      {"new york'", {}},
      {"new, york", {}},
      {"a.m. now", {}},
  };
  for (const auto& c : cases) {
    const auto words = phrase_words(c.text);
    if (c.words.empty()) {
      EXPECT_FALSE(words) << c.text;
    } else {
      EXPECT_EQ(words, std::optional(c.words)) << c.text;
    }
  }
}

}  // namespace
}  // namespace kez
