// The plain reference of text mode on cases worked out by hand from its
// rules: words, keys, capitals, apostrophes, possessives, hyphens,
// abbreviations, links and addresses, marks and lists, phrases, and the text
// given back whole when nothing is translated.
#include "oracle/text_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kez::oracle {
namespace {

/// The dictionary of most cases, English text first. Non-ASCII texts are in
/// NFC, written with escapes so that their normal form can be seen.
const std::vector<TextPair> kPairs = {
    {"hello", "zoxi"},
    {"world", "vorld"},
    {"dog", "zog"},
    {"water", "xevi"},
    {"don't", "nodo"},
    {"can", "kan"},
    {"caf\u00E9", "kafe"},    // café
    {"\u00E9cole", "skola"},  // école
    {"well-known", "famo"},
    {"ray", "rai"},
    {"x", "iks"},
    {"success", "Qapla'"},
    {"'tis", "tiz"},
    {"a", "un"},
    {"m", "em"},
    {"i", "ego"},
    {"stra\u00DFe", "strada"},  // straße
    {"street", "stra\u00DFe"},
    {"istanbul", "polis"},
    {"\u03BB\u03CC\u03B3\u03BF\u03C2", "logos"},  // λόγος, with a final sigma
    {"word", "\u03BB\u03CC\u03B3\u03BF\u03C2"},
    {"caf\xE9", "latin"},     // café in Latin-1: not UTF-8
    {"\uE000\uE001", "pua"},  // private-use letters
    {"nothing", ""},
};

/// A dictionary without `well-known`, for words translated by their parts.
const std::vector<TextPair> kParts = {
    {"well", "bon"}, {"known", "kono"}, {"dog", "zog"}, {"water", "xevi"}, {"19", "dizi"},
};

struct Row {
  std::string input;
  std::string want;
};

void expect_rows(const std::vector<Row>& rows, const std::vector<TextPair>& pairs,
                 TextDirection direction, TextCase letter_case, TextMarks marks,
                 TextPhrases phrases = TextPhrases::off) {
  for (const Row& r : rows)
    EXPECT_EQ(translate_text(pairs, r.input, direction, letter_case, marks, phrases),
              r.want)
        << "input: " << r.input;
}

TEST(TextReferenceTest, KeepsTheTextAndReplacesWords) {
  expect_rows(
      {
          // Punctuation, quotes, dashes and digits stay; capitals carried.
          {"Hello, WORLD! \u201Chello\u201D \u2014 42 times.",
           "Zoxi, VORLD! \u201Czoxi\u201D \u2014 42 times."},
          {"don\u2019t don't Don\u2019t DON'T", "nodo nodo Nodo NODO"},
          // NFC and NFD find the same pair.
          {"caf\u00E9 cafe\u0301 CAFE\u0301 Caf\u00E9", "kafe kafe KAFE Kafe"},
          {"\u00C9cole \u00C9COLE \u00E9cole E\u0301COLE", "Skola SKOLA skola SKOLA"},
          // İ folds to i and a combining dot, not to i.
          {"\u0130stanbul ISTANBUL Istanbul istanbul", "\u0130stanbul POLIS Polis polis"},
          // ß folds to ss; it is no cased letter, and upper case keeps it.
          {"stra\u00DFe Stra\u00DFe STRASSE STRA\u00DFE strasse",
           "strada Strada STRADA STRADA strada"},
          {"street Street STREET", "stra\u00DFe Stra\u00DFe STRA\u00DFE"},
          // Final and medial sigma fold alike; upper case of ς is Σ.
          {"\u03BB\u03CC\u03B3\u03BF\u03C2 \u039B\u038C\u0393\u039F\u03A3 "
           "\u039B\u03CC\u03B3\u03BF\u03C2 \u03BB\u03CC\u03B3\u03BF\u03C3",
           "logos LOGOS Logos logos"},
          {"WORD Word", "\u039B\u038C\u0393\u039F\u03A3 \u039B\u03CC\u03B3\u03BF\u03C2"},
          // Possessives; a plural's apostrophe is no possessive.
          {"dog\u2019s DOG'S Dog's dogs' 'dog'", "zog\u2019s ZOG'S Zog's dogs' 'zog'"},
          {"can can't", "kan can't"},
          {"well-known Well-Known WELL-KNOWN", "famo Famo FAMO"},
          // U+2011 is a hyphen: the parts are translated. Each part carries
          // its own capitals, so the one-letter X is only capitalised.
          {"x\u2011ray X\u2011RAY x-ray", "iks\u2011rai Iks\u2011RAI iks-rai"},
          // The soft hyphen is left out of the key, and splits nothing.
          {"wa\u00ADter dog\u00ADwater WA\u00ADTER", "xevi dog\u00ADwater XEVI"},
          // Abbreviations and initials are left; other one-letter words not.
          {"8 a.m., e.g. U.S.A. A.M.", "8 a.m., e.g. U.S.A. A.M."},
          {"I am a dog.", "Ego am un zog."},
          {"John A. Smith.", "John A. Smith."},
          {"John\tA. Smith\rA. x", "John\tA. Smith\rA. iks"},
          {"So do I.", "So do Ego."},
          {"john A. Smith", "john Un. Smith"},
          {"A. Smith", "Un. Smith"},
          // Links and addresses are copied whole.
          {"see https://x.org/dog now", "see https://x.org/dog now"},
          {"dog-www.x.org", "zog-www.x.org"},
          {"(WWW.dog.org) dog:https://dog.org dogwww.dog.org",
           "(WWW.dog.org) zog:https://dog.org dogwww.zog.org"},
          {"mail dog@x.org, dog.", "mail dog@x.org, zog."},
          {"<dog@water> @dog dog@", "<dog@water> @zog zog@"},
          // A dictionary text with an apostrophe outside its word.
          {"success Success SUCCESS", "Qapla' Qapla' QAPLA'"},
          {"'Tis so. \u2019tis 'tis' 'TIS", "Tiz so. tiz tiz' TIZ"},
          {"\uE000\uE001. \uE002", "pua. \uE002"},
          // An empty translation is written as such.
          {"say nothing.", "say ."},
          // Line ends, tabs, NUL and Ctrl-Z are copied; a CR is white space.
          {"hello\r\nWorld\r\n", "zoxi\r\nVorld\r\n"},
          {"see https://x.org\r\ndog@x.org\rdog", "see https://x.org\r\ndog@x.org\rzog"},
          {"dog\twater\t42\t", "zog\txevi\t42\t"},
          {std::string("dog\0dog\x1a"
                       "dog",
                       11),
           std::string("zog\0zog\x1a"
                       "zog",
                       11)},
          {"hello\nworld", "zoxi\nvorld"},
          {"\n\nhello\n", "\n\nzoxi\n"},
          {"", ""},
          // Bytes that are not UTF-8 are word characters and compare as
          // themselves: Latin-1 café is not UTF-8 café.
          {"caf\xE9 CAF\xE9 caf\xC3 dog \xFF", "latin LATIN caf\xC3 zog \xFF"},
          {"\xEF\xBB\xBF"
           "hello world",
           "\xEF\xBB\xBF"
           "zoxi vorld"},
      },
      kPairs, TextDirection::english, TextCase::both, TextMarks::none);
}

TEST(TextReferenceTest, MarksUntranslatedWordsThatHoldALetter) {
  expect_rows(
      {
          {"Hello, WORLD! \u201Chello\u201D \u2014 42 times.",
           "Zoxi, VORLD! \u201Czoxi\u201D \u2014 42 [times]."},
          {"can can't", "kan [can't]"},
          {"\u0130stanbul ISTANBUL", "[\u0130stanbul] POLIS"},
          {"wa\u00ADter dog\u00ADwater", "xevi [dog\u00ADwater]"},
          // Never the letters of abbreviations and initials, links or
          // addresses; private-use characters are no letters.
          {"8 a.m., e.g. U.S.A. A.M.", "8 a.m., e.g. U.S.A. A.M."},
          {"John A. Smith.", "[John] A. [Smith]."},
          {"So do I.", "[So] [do] Ego."},
          {"see https://x.org/dog now", "[see] https://x.org/dog [now]"},
          {"mail dog@x.org, dog.", "[mail] dog@x.org, zog."},
          {"'Tis so.", "Tiz [so]."},
          {"\uE000\uE001. \uE002", "pua. \uE002"},
          // Bytes that are not UTF-8 count as letters; a joiner between two
          // of them does not make them one character.
          {"caf\xE9 caf\xC3 dog \xFF", "latin [caf\xC3] zog [\xFF]"},
          {"\xC0\xAF"
           "dog \xED\xA0\x80 caf\xC3\u00AD\xA9",
           "[\xC0\xAF"
           "dog] [\xED\xA0\x80] [caf\xC3\u00AD\xA9]"},
          {"Hello kovido, dog's zorp's! 'quux' kovido-19 zorp-dog 42 x\n"
           "8 a.m. see https://k.org a@b",
           "Zoxi [kovido], zog's [zorp's]! '[quux]' [kovido-19] [zorp]-zog 42 iks\n"
           "8 a.m. [see] https://k.org a@b"},
      },
      kPairs, TextDirection::english, TextCase::both, TextMarks::brackets);
}

TEST(TextReferenceTest, ListsWhatWouldBeMarkedOnePerLine) {
  expect_rows(
      {
          {"Hello kovido, dog's zorp's! 'quux' kovido-19 zorp-dog 42 x\n"
           "8 a.m. see https://k.org a@b\n",
           "kovido\nzorp's\nquux\nkovido-19\nzorp\nsee\n"},
          {"kovido\r\n\tzorp", "kovido\nzorp\n"},
          {"hello world\n", ""},
          {"", ""},
      },
      kPairs, TextDirection::english, TextCase::both, TextMarks::list);
}

TEST(TextReferenceTest, HyphenPartsAndPossessives) {
  const std::vector<Row> rows = {
      {"well-known Well-known dog-water dog's-water water-dog's kovido-dog",
       "bon-kono Bon-kono zog-xevi zog's-xevi xevi-zog's kovido-zog"},
      {"kovido-19 dog-42 kovido-42 kovido's-dog dog-kovido's",
       "kovido-dizi zog-42 kovido-42 kovido's-zog zog-kovido's"},
  };
  expect_rows(rows, kParts, TextDirection::english, TextCase::both, TextMarks::none);
  expect_rows(
      {
          // Of a partly translated word, its untranslated parts that hold a
          // letter; of a word with no part translated, the whole.
          {"well-known kovido-dog", "bon-kono [kovido]-zog"},
          {"kovido-19 dog-42 kovido-42 kovido's-dog dog-kovido's",
           "[kovido]-dizi zog-42 [kovido-42] [kovido's]-zog zog-[kovido]'s"},
      },
      kParts, TextDirection::english, TextCase::both, TextMarks::brackets);
}

TEST(TextReferenceTest, ApostropheFormsInTheirOrder) {
  const std::vector<TextPair> all = {
      {"dog", "zog"}, {"'dog", "before"}, {"dog'", "after"}, {"'dog'", "both"}};
  expect_rows({{"'dog' dog' 'dog dog", "both after before zog"}}, all,
              TextDirection::english, TextCase::both, TextMarks::none);
  const std::vector<TextPair> sides = {{"'dog", "before"}, {"dog\u2019", "after"}};
  // The apostrophe a form does not take is copied.
  expect_rows({{"\u2018dog' 'dog\u2019 'DOG", "\u2018after 'after BEFORE"}}, sides,
              TextDirection::english, TextCase::both, TextMarks::none);
}

TEST(TextReferenceTest, ExactKeysBeforeFoldedOnes) {
  const std::vector<TextPair> pairs = {{"HELLO", "upper"}, {"hello", "lower"}};
  expect_rows({{"hello HELLO Hello", "lower upper Upper"}}, pairs, TextDirection::english,
              TextCase::both, TextMarks::none);
  expect_rows({{"hello HELLO Hello", "upper UPPER Upper"}}, pairs, TextDirection::english,
              TextCase::fold_only, TextMarks::none);
  expect_rows({{"hello HELLO Hello", "lower upper Hello"}}, pairs, TextDirection::english,
              TextCase::exact_only, TextMarks::none);
  expect_rows({{"Hello, WORLD! \u201Chello\u201D \u2014 42 times.",
                "[Hello], [WORLD]! \u201Czoxi\u201D \u2014 42 [times]."}},
              kPairs, TextDirection::english, TextCase::exact_only, TextMarks::brackets);
  expect_rows({{"Hello, WORLD! \u201Chello\u201D \u2014 42 times.",
                "Zoxi, VORLD! \u201Czoxi\u201D \u2014 42 times."}},
              kPairs, TextDirection::english, TextCase::fold_only, TextMarks::none);
}

TEST(TextReferenceTest, Directions) {
  expect_rows({{"zoxi Vorld zog hello", "hello World dog hello"},
               {"Qapla'! qapla\u2019 QAPLA' Qapla", "success! success SUCCESS Qapla"}},
              kPairs, TextDirection::galactic, TextCase::both, TextMarks::none);
  expect_rows({{"hello zoxi Qapla'", "zoxi hello success"}}, kPairs,
              TextDirection::automatic, TextCase::both, TextMarks::none);
  // A swap pair: each word is found in the English column first.
  expect_rows({{"sun nus Sun", "nus sun Nus"}}, {{"sun", "nus"}, {"nus", "sun"}},
              TextDirection::automatic, TextCase::both, TextMarks::none);
  // An exact match in the galactic column beats a folded one in the
  // English column.
  expect_rows({{"hello Hello HELLO", "x zoxi ZOXI"}}, {{"Hello", "zoxi"}, {"x", "hello"}},
              TextDirection::automatic, TextCase::both, TextMarks::none);
}

TEST(TextReferenceTest, DictionaryTextsThatAreNoWordNeverMatch) {
  const std::vector<TextPair> pairs = {
      {"dog ", "space"},         {" hello", "space"}, {"", "empty"},
      {"hello world", "phrase"}, {"dog.", "stop"},    {"www.x", "link"},
      {"a@b", "mail"},           {"''dog", "two"},    {"dog\x1a", "ctrl"},
      {"-dog", "hyphen"},
  };
  expect_rows({{"dog hello world www.x a@b ''dog dog\x1a -dog",
                "[dog] [hello] [world] www.x a@b ''[dog] [dog]\x1a -[dog]"}},
              pairs, TextDirection::automatic, TextCase::both, TextMarks::brackets);
}

/// The dictionary of most phrase cases: phrases beside their own words.
const std::vector<TextPair> kPhrases = {
    {"new", "nov"},
    {"york", "jork"},
    {"new york", "nova jorko"},
    {"ice cream", "glaci"},
    {"good morning", "bonan  matenon"},
    {"caf\u00E9 au lait", "kafo"},
    {"i am", "ego estas"},
};

TEST(TextReferenceTest, PhrasesMatchAcrossTabsAndSpaceSeparatorsOnly) {
  expect_rows(
      {
          {"new york, new, york", "nova jorko, nov, jork"},
          // The capitals are those of the whole match.
          {"New  York New\tYork NEW YORK new YORK NEW york",
           "Nova jorko Nova jorko NOVA JORKO nova jorko Nova jorko"},
          {"I AM I am", "EGO ESTAS Ego estas"},
          {"new\nyork new\r york new, york", "nov\njork nov\r jork nov, jork"},
          {"ice\u00A0cream ice\u3000cream ice \t\u202Fcream", "glaci glaci glaci"},
          {"ice - cream ice\u200Bcream", "ice - cream ice\u200Bcream"},
          // The translation as the dictionary spaces it; each word by its keys.
          {"good\t\tmorning", "bonan  matenon"},
          {"Cafe\u0301 au LAIT", "Kafo"},
          // Never inside a joined word, a link or an address.
          {"new york-based brand-new york new york's",
           "nov jork-based brand-nov jork nov jork's"},
          {"see www.new york, new york@x.org", "see www.new jork, nov york@x.org"},
          // At the end of a line, with or without its line feed, and beside
          // punctuation and apostrophes.
          {"in new york\r\nnew york", "in nova jorko\r\nnova jorko"},
          {"new york. (New York) \u201Cnew york\u201D 'new york'",
           "nova jorko. (Nova jorko) \u201Cnova jorko\u201D 'nova jorko'"},
      },
      kPhrases, TextDirection::english, TextCase::both, TextMarks::none, TextPhrases::on);
}

TEST(TextReferenceTest, LongestPhraseFirstInOnePass) {
  const struct {
    std::vector<TextPair> pairs;
    TextDirection direction;
    std::vector<Row> rows;
  } cases[] = {
      // The first match takes its words; what is left is matched after it.
      {{{"ABC DEF", "x"}, {"DEF GHI", "y"}},
       TextDirection::english,
       {{"ABC DEF GHI", "x GHI"}, {"DEF GHI ABC DEF", "y x"}}},
      {{{"ABC DEF", "GHI JKL"}, {"GHI JKL", "ABC DEF"}},
       TextDirection::english,
       {{"ABC DEF GHI JKL", "GHI JKL ABC DEF"}}},
      {{{"abc def", "ghi jkl"}},
       TextDirection::automatic,
       {{"abc def ghi jkl Abc def", "ghi jkl abc def Ghi jkl"}}},
      {{{"python", "pitono"}, {"python programming", "pitonado"}, {"love", "ami"}},
       TextDirection::english,
       {{"I love Python programming", "I ami Pitonado"},
        {"love python, python python programming!", "ami pitono, pitono pitonado!"}}},
      {{{"distributed super", "ds"},
        {"distributed super computer", "dsc"},
        {"computer game", "ludo"},
        {"super computer", "sc"},
        {"distributed", "dis"}},
       TextDirection::english,
       {{"distributed super computer game", "dsc game"},
        {"distributed super distributed super computer game", "ds dsc game"},
        {"super computer game", "sc game"},
        {"distributed computer game", "dis ludo"}}},
  };
  for (const auto& c : cases)
    expect_rows(c.rows, c.pairs, c.direction, TextCase::both, TextMarks::none,
                TextPhrases::on);
}

TEST(TextReferenceTest, PhrasesByKeysThenColumnsThenPairs) {
  const std::vector<TextPair> cased = {{"New York", "nyc"}, {"new york", "ny"}};
  // Exact for all words or folded for all: `new York` is no exact match.
  const std::string input = "new york New York NEW YORK new York";
  expect_rows({{input, "ny nyc NYC nyc"}}, cased, TextDirection::english, TextCase::both,
              TextMarks::none, TextPhrases::on);
  expect_rows({{input, "nyc Nyc NYC nyc"}}, cased, TextDirection::english,
              TextCase::fold_only, TextMarks::none, TextPhrases::on);
  expect_rows({{input, "ny nyc NEW YORK new York"}}, cased, TextDirection::english,
              TextCase::exact_only, TextMarks::none, TextPhrases::on);
  // A longer match by the folded keys beats a shorter exact one.
  const std::vector<TextPair> longer = {{"new", "nov"}, {"New York", "nyc"}};
  expect_rows({{"new york", "nyc"}}, longer, TextDirection::english, TextCase::both,
              TextMarks::none, TextPhrases::on);
  expect_rows({{"new york", "nov york"}}, longer, TextDirection::english,
              TextCase::exact_only, TextMarks::none, TextPhrases::on);
  // At one length: the English column before the galactic one, whatever
  // the pairs' order; an exact match in either before a folded one.
  expect_rows({{"new york", "y"}}, {{"x", "new york"}, {"new york", "y"}},
              TextDirection::automatic, TextCase::both, TextMarks::none, TextPhrases::on);
  expect_rows({{"new york New York", "b a"}}, {{"New York", "a"}, {"b", "new york"}},
              TextDirection::automatic, TextCase::both, TextMarks::none, TextPhrases::on);
  // A phrase in the galactic column beats a word in the English one.
  const std::vector<TextPair> greeting = {{"bonan", "sun"},
                                          {"good morning", "bonan matenon"}};
  expect_rows(
      {{"bonan matenon, Bonan matenon! bonan", "good morning, Good morning! sun"}},
      greeting, TextDirection::automatic, TextCase::both, TextMarks::none,
      TextPhrases::on);
  expect_rows({{"bonan matenon", "sun matenon"}}, greeting, TextDirection::english,
              TextCase::both, TextMarks::none, TextPhrases::on);
}

TEST(TextReferenceTest, PhraseTextsNotSingleSpacedNeverMatch) {
  const std::vector<TextPair> pairs = {
      {"new  york", "two"},   {" new york", "lead"},     {"new york ", "trail"},
      {"new\tyork", "tab"},   {"new\u00A0york", "nbsp"}, {"new, york", "comma"},
      {"'new york", "quote"},
  };
  expect_rows(
      {{"new york new  york new\tyork new\u00A0york 'new york",
        "[new] [york] [new]  [york] [new]\t[york] [new]\u00A0[york] '[new] [york]"}},
      pairs, TextDirection::automatic, TextCase::both, TextMarks::brackets,
      TextPhrases::on);
}

TEST(TextReferenceTest, MarksAndListsLeaveAPhraseOut) {
  const std::string input = "we saw new york, ice cream and new york-based kovido";
  expect_rows({{input, "[we] [saw] nova jorko, glaci [and] nov jork-[based] [kovido]"}},
              kPhrases, TextDirection::english, TextCase::both, TextMarks::brackets,
              TextPhrases::on);
  expect_rows({{input, "we\nsaw\nand\nbased\nkovido\n"}}, kPhrases,
              TextDirection::english, TextCase::both, TextMarks::list, TextPhrases::on);
}

TEST(TextReferenceTest, PhrasesBeforeKeptLettersAndApostropheForms) {
  const std::vector<TextPair> pairs = {
      {"john a", "jona"},         {"at a", "ata"}, {"s army", "sarmeo"}, {"a", "un"},
      {"new york", "nova jorko"}, {"'new", "x"},
  };
  expect_rows(
      {
          // A phrase may take a letter that would be left as it stands; a
          // letter no phrase took is judged by the words as they were split,
          // those of a phrase among them.
          {"John A. Smith", "Jona. Smith"},
          {"at a.m.", "ata.m."},
          {"U.S army", "U.Sarmeo"},
          {"New York A. Smith", "Nova jorko A. Smith"},
          // The apostrophe forms are of one word: a phrase beats them.
          {"'new york 'new", "'nova jorko x"},
      },
      pairs, TextDirection::english, TextCase::both, TextMarks::none, TextPhrases::on);
}

TEST(TextReferenceTest, WithoutPhrasesOnlyWordsMatch) {
  expect_rows({{"new york, ice cream", "nov jork, ice cream"}}, kPhrases,
              TextDirection::english, TextCase::both, TextMarks::none);
}

/// Inputs that test the copying: every row above, and stranger bytes.
std::vector<std::string> nasty_inputs() {
  return {
      "Hello, WORLD! \u201Chello\u201D \u2014 42 times. don\u2019t x\u2011ray 'tis "
      "Qapla'",
      std::string("\xFF\xFE\0\x1a\r\n\r", 7),
      "https:// www. a@b @ :// a'b'-c- ''' -a- --",
      "\xEF\xBB\xBF\xF4\x90\x80\x80 \xF0\x8F\xBF\xBF \xED\xA0\x80 \xC0\xAF \xE2\x82",
      " \t \n\n\r\n",
      "A. B. c.d J. R. R. Tolkien x\u0301.y\u0301.",
      "\u00AD\u200D\u2060a\u00AD\u200C\u2060",
      "cafe\u0301 \u0130stanbul STRA\u00DFE \uE000\uE001",
  };
}

TEST(TextReferenceTest, EmptyDictionaryGivesTheInputBack) {
  for (const std::string& input : nasty_inputs())
    for (TextDirection d :
         {TextDirection::english, TextDirection::galactic, TextDirection::automatic})
      for (TextCase c : {TextCase::both, TextCase::fold_only, TextCase::exact_only})
        EXPECT_EQ(translate_text({}, input, d, c, TextMarks::none), input) << input;
}

TEST(TextReferenceTest, PhrasesChangeNothingWithoutPhraseTexts) {
  for (const std::string& input : nasty_inputs())
    for (TextDirection d :
         {TextDirection::english, TextDirection::galactic, TextDirection::automatic})
      for (TextCase c : {TextCase::both, TextCase::fold_only, TextCase::exact_only})
        for (TextMarks m : {TextMarks::none, TextMarks::brackets, TextMarks::list})
          EXPECT_EQ(translate_text(kPairs, input, d, c, m, TextPhrases::on),
                    translate_text(kPairs, input, d, c, m))
              << input;
}

TEST(TextReferenceTest, DictionaryOfEachWordToItselfGivesTheInputBack) {
  const std::string text =
      "Hello, WORLD! \u201Cdog\u201D \u2014 42 times.\r\n"
      "don\u2019t x\u2011ray caf\u00E9 STRA\u00DFE \u039B\u038C\u0393\u039F\u03A3 "
      "\u0130stanbul\tcaf\xE9 \uE000 8 a.m. 'tis Qapla' dog\u2019s\n";
  std::vector<TextPair> pairs;
  for (const char* w :
       {"Hello", "WORLD", "dog", "42", "times", "don\u2019t", "x\u2011ray", "caf\u00E9",
        "STRA\u00DFE", "\u039B\u038C\u0393\u039F\u03A3", "\u0130stanbul", "caf\xE9",
        "\uE000", "8", "a", "m", "tis", "Qapla", "dog\u2019s"})
    pairs.push_back({w, w});
  for (TextDirection d :
       {TextDirection::english, TextDirection::galactic, TextDirection::automatic})
    for (TextCase c : {TextCase::both, TextCase::fold_only, TextCase::exact_only})
      EXPECT_EQ(translate_text(pairs, text, d, c, TextMarks::none), text);
}

}  // namespace
}  // namespace kez::oracle
