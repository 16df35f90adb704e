// Reading and writing delimiter-separated glossaries: tables of CSV and TSV
// texts with the records and problems they hold, exact output of the writer,
// round trips of awkward fields, and reading of arbitrary bytes.
#include "core/glossary/delimited.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kez::glossary {
namespace {

using namespace std::string_literals;

using Fields = std::vector<std::string>;
/// Records as gtest compares and prints them: (line, fields).
using Rows = std::vector<std::pair<std::size_t, Fields>>;
/// Problems as gtest compares and prints them: (line, message).
using Faults = std::vector<std::pair<std::size_t, std::string>>;

Rows rows_of(const std::vector<Record>& records) {
  Rows rows;
  for (const Record& r : records) rows.emplace_back(r.line, r.fields);
  return rows;
}

Faults faults_of(const std::vector<Problem>& problems) {
  Faults faults;
  for (const Problem& p : problems) faults.emplace_back(p.line, p.message);
  return faults;
}

/// Appends one record of `fields` to `out`.
void write_fields(std::string& out, const Fields& fields, char delimiter,
                  Quoting quoting) {
  // The views borrow from `fields`, which outlives the call, so no text is copied.
  std::vector<std::string_view> views(fields.begin(), fields.end());
  write_record(out, views, delimiter, quoting);
}

/// The 1-based line on which the byte at `offset` of `text` stands.
std::size_t line_at(std::string_view text, std::size_t offset) {
  // An offset equal to the size is allowed and gives the line where the next byte would go: 2 for
  // "a\n" at offset 2.
  return 1 +
         static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

/// Writes `records` into one text, reads it back and expects the same fields,
/// each record on the line where it was written.
void expect_round_trip(const std::vector<Fields>& records, char delimiter,
                       Quoting quoting) {
  std::string text;
  Rows expected;
  for (const Fields& fields : records) {
    expected.emplace_back(line_at(text, text.size()), fields);
    write_fields(text, fields, delimiter, quoting);
  }
  std::vector<Problem> problems;
  EXPECT_EQ(rows_of(read_delimited(text, delimiter, quoting, problems)), expected)
      << "text: " << ::testing::PrintToString(text);
  EXPECT_EQ(faults_of(problems), Faults{});
}

// Compared with the reader's messages character for character, so a change of wording there must
// be made here too.
constexpr const char* kUnterminated = "unterminated quoted field";
constexpr const char* kAfterQuote = "text after closing quote";

// The text is a std::string so that cases can hold NUL bytes, which need the s suffix on the
// literal to survive.
struct ReadCase {
  const char* name;
  std::string text;
  Rows rows;
  Faults faults = {};
  char delimiter = ',';
};

TEST(DelimitedTest, ReadsCsvRecordsAndProblems) {
  const ReadCase cases[] = {
      {"plain",
       "hello,neke\nfriend,zaka\n",
       {{1, {"hello", "neke"}}, {2, {"friend", "zaka"}}}},
      {"no final line end", "a,b\nc", {{1, {"a", "b"}}, {2, {"c"}}}},
      {"empty text", "", {}},
      {"quoted delimiter and doubled quotes",
       "\"a,b\",\"say \"\"hi\"\"\",\"\"\"\"\n",
       {{1, {"a,b", "say \"hi\"", "\""}}}},
      {"empty quoted and unquoted fields", "\"\",,\"\"", {{1, {"", "", ""}}}},
      {"trailing delimiter", "a,\n,\n,", {{1, {"a", ""}}, {2, {"", ""}}, {3, {"", ""}}}},
      {"line breaks in quoted field",
       "one,\"two\nthree\r\nfour\"\nfive,\"\n\"\nsix\n",
       {{1, {"one", "two\nthree\r\nfour"}}, {4, {"five", "\n"}}, {6, {"six"}}}},
      {"crlf", "a,b\r\n\"c\"\r\n\"d\"", {{1, {"a", "b"}}, {2, {"c"}}, {3, {"d"}}}},
      {"lone cr is a byte", "a\rb,c\r", {{1, {"a\rb", "c\r"}}}},
      {"empty lines", "\n\na\r\n\r\n\nb\n\n", {{3, {"a"}}, {6, {"b"}}}},
      {"line of spaces", " \n", {{1, {" "}}}},
      {"bom", "\xEF\xBB\xBFword,\"w\"\n", {{1, {"word", "w"}}}},
      {"only a bom", "\xEF\xBB\xBF", {}},
      {"bom after the start is a byte",
       "a\n\xEF\xBB\xBF\n",
       {{1, {"a"}}, {2, {"\xEF\xBB\xBF"}}}},
      {"nul bytes", "a\0b,\"\0\"\n\0"s, {{1, {"a\0b"s, "\0"s}}, {2, {"\0"s}}}},
      {"quotes inside unquoted fields",
       "5\" screen,a\"b\"\n",
       {{1, {"5\" screen", "a\"b\""}}}},
      {"space before quote", " \"a\",b\n", {{1, {" \"a\"", "b"}}}},
      {"unicode",
       "na\xC3\xAFve,\"\xE6\x97\xA5\xE6\x9C\xAC\"\n",
       {{1, {"na\xC3\xAFve", "\xE6\x97\xA5\xE6\x9C\xAC"}}}},
      {"unterminated quote", "a,b\nc,\"d\ne\n", {{1, {"a", "b"}}}, {{2, kUnterminated}}},
      {"quote at the very end", "a\n\"", {{1, {"a"}}}, {{2, kUnterminated}}},
      {"doubled quote at the very end", "\"a\"\"", {}, {{1, kUnterminated}}},
      {"text after closing quote",
       "\"a\"b,c\nd,e\n",
       {{2, {"d", "e"}}},
       {{1, kAfterQuote}}},
      {"cr alone after closing quote", "\"a\"\rb\nc\n", {{2, {"c"}}}, {{1, kAfterQuote}}},
      {"text after quote on a later line",
       "x,\"p\nq\" r,s\nt\n",
       {{3, {"t"}}},
       {{2, kAfterQuote}}},
      {"reading goes on quoted after stray text",
       "\"a\"b,\"c\nd\"\ne\n",
       {{3, {"e"}}},
       {{1, kAfterQuote}}},
      {"every fault is told",
       "\"a\"x,\"b\"y\n\"c\"z,\"",
       {},
       {{1, kAfterQuote}, {1, kAfterQuote}, {2, kAfterQuote}, {2, kUnterminated}}},
      {"semicolon", "a,b;\"c;d\";\n", {{1, {"a,b", "c;d", ""}}}, {}, ';'},
      {"tab", "a b\t\"c\td\"\n", {{1, {"a b", "c\td"}}}, {}, '\t'},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry already present proves that the reader appends to the list and does not clear it.
    std::vector<Problem> problems = {{7, "earlier"}};
    Faults expected_faults = {{7, "earlier"}};
    expected_faults.insert(expected_faults.end(), c.faults.begin(), c.faults.end());
    EXPECT_EQ(rows_of(read_delimited(c.text, c.delimiter, Quoting::rfc4180, problems)),
              c.rows);
    EXPECT_EQ(faults_of(problems), expected_faults);
  }
}

// Without quoting no input is a fault: a quote is a plain byte, so a tab between quotes still
// splits the field, and "\"b\tc\"" gives two fields.
TEST(DelimitedTest, ReadsTsvWithQuotesAsBytes) {
  const ReadCase cases[] = {
      {"plain",
       "hello\tneke\nfriend\tzaka",
       {{1, {"hello", "neke"}}, {2, {"friend", "zaka"}}}},
      {"quotes are bytes",
       "\"a\"\t\"b\tc\"\n\"\n",
       {{1, {"\"a\"", "\"b", "c\""}}, {2, {"\""}}}},
      {"crlf", "a\tb\r\nc\r\n", {{1, {"a", "b"}}, {2, {"c"}}}},
      {"lone cr is a byte", "a\rb\tc\r", {{1, {"a\rb", "c\r"}}}},
      {"empty lines and trailing tab",
       "\n\r\na\t\n\t\n\t",
       {{3, {"a", ""}}, {4, {"", ""}}, {5, {"", ""}}}},
      {"bom", "\xEF\xBB\xBFx\ty\n", {{1, {"x", "y"}}}},
      {"only a bom", "\xEF\xBB\xBF", {}},
      {"commas are bytes", "a,b\t\"c,d\"\n", {{1, {"a,b", "\"c,d\""}}}},
      {"nul bytes", "\0\t\0\n"s, {{1, {"\0"s, "\0"s}}}},
      {"other delimiter", "a\tb|c\n", {{1, {"a\tb", "c"}}}, {}, '|'},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Problem> problems;
    // The default comma of ReadCase stands for a tab in this table, so a case here cannot ask for
    // a comma as delimiter.
    const char delimiter = c.delimiter == ',' ? '\t' : c.delimiter;
    EXPECT_EQ(rows_of(read_delimited(c.text, delimiter, Quoting::none, problems)),
              c.rows);
    EXPECT_EQ(faults_of(problems), Faults{});
  }
}

// Besides delimiters, quotes and line breaks, a space at either end of a field calls for quotes. A
// lone empty field is written as "\"\"", since the reader would skip an empty line; two empty
// fields need only the delimiter.
TEST(DelimitedTest, WritesQuotesOnlyWhereNeeded) {
  struct WriteCase {
    Fields fields;
    std::string written;
    char delimiter = ',';
    Quoting quoting = Quoting::rfc4180;
  };
  // A byte order mark is guarded only at the start of a record, where the reader might drop it. In
  // the case with delimiter \xBF the first field holds just \xEF\xBB, but the delimiter after it
  // would complete the mark, so that field is quoted as well.
  const WriteCase cases[] = {
      {{"hello", "neke"}, "hello,neke\n"},
      {{"a,b", "say \"hi\"", "5\" screen"},
       "\"a,b\",\"say \"\"hi\"\"\",\"5\"\" screen\"\n"},
      {{" lead", "trail ", "in side"}, "\" lead\",\"trail \",in side\n"},
      {{"two\nlines", "cr\r", "a\tb"}, "\"two\nlines\",\"cr\r\",a\tb\n"},
      {{""}, "\"\"\n"},
      {{"", ""}, ",\n"},
      {{}, "\n"},
      {{"\xEF\xBB\xBFx", "y\xEF\xBB\xBF"}, "\"\xEF\xBB\xBFx\",y\xEF\xBB\xBF\n"},
      {{"a,b", "c;d"}, "a,b;\"c;d\"\n", ';'},
      {{"\xEF\xBB", "x"}, "\"\xEF\xBB\"\xBFx\n", '\xBF'},
      {{"a\"b", " c ", ""}, "a\"b\t c \t\n", '\t', Quoting::none},
  };
  for (const WriteCase& c : cases) {
    // Text already in the output must stay as it is, since the writer appends.
    std::string out = "before\n";
    write_fields(out, c.fields, c.delimiter, c.quoting);
    EXPECT_EQ(out, "before\n" + c.written) << ::testing::PrintToString(c.fields);
  }
}

// Quotes and outer spaces do not matter here, as they are plain bytes without quoting. A carriage
// return rules a field out even in the middle, and the empty field fits although it cannot stand
// alone in a record.
TEST(DelimitedTest, FieldFitsUnquotedUnlessItHoldsDelimiterOrLineBreak) {
  struct FitCase {
    std::string field;
    char delimiter;
    bool fits;
  };
  const FitCase cases[] = {
      {"", '\t', true},      {"\"quoted\" ", '\t', true},
      {"a,b", '\t', true},   {"a\tb", '\t', false},
      {"a\tb", ',', true},   {"a,b", ',', false},
      {"a\rb", '\t', false}, {"a\n", '\t', false},
      {"\0"s, '\t', true},   {"na\xC3\xAFve", '|', true},
      {"|", '|', false},
  };
  for (const FitCase& c : cases)
    EXPECT_EQ(field_fits_unquoted(c.field, c.delimiter), c.fits)
        << ::testing::PrintToString(c.field) << " with " << c.delimiter;
}

// The literal before "bom" is split because "b" is a hex digit and would be taken into the \xBF
// escape. The empty field comes first, which the TSV round trip relies on.
const Fields kAwkwardFields = {
    "",
    " ",
    "  padded  ",
    "\"",
    "\"\"",
    "\"quoted\"",
    "a\"b",
    ",",
    "a,b",
    ";",
    "\t",
    "\n",
    "\r",
    "\r\n",
    "two\nlines\n",
    "\xEF\xBB\xBF",
    "\xEF\xBB\xBF"
    "bom",
    "na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x80",
    "\0"s,
    "back\\slash",
};

TEST(DelimitedTest, CsvRoundTripsAwkwardFields) {
  std::vector<Fields> records;
  // Puts each field alone, first, last and next to itself, because quoting can depend on the place
  // in the record.
  for (const std::string& field : kAwkwardFields) {
    records.push_back({field});
    records.push_back({field, "x"});
    records.push_back({"x", field});
    records.push_back({field, field});
  }
  records.push_back(kAwkwardFields);
  // The space and NUL delimiters also occur inside the awkward fields, so those fields must come
  // back through quoting.
  for (char delimiter : {',', ';', '\t', ' ', '\0'}) {
    SCOPED_TRACE(::testing::PrintToString(delimiter));
    expect_round_trip(records, delimiter, Quoting::rfc4180);
  }
}

/// Records of one to four fields of bytes drawn from `alphabet`, of which
/// none is one lone empty field when `lone_empty` is false.
std::vector<Fields> random_records(std::string_view alphabet, bool lone_empty,
                                   unsigned seed) {
  // A fixed seed repeats the same records on every run with the same library, so a failure can be
  // reproduced.
  std::mt19937 random(seed);
  // Gives 0 to n - 1; n must not be 0, as n - 1 would wrap around.
  auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  std::vector<Fields> records(500);
  for (Fields& fields : records) {
    // Draws the whole record again until it is allowed. Fields have 0 to 6 bytes, so a lone empty
    // one does turn up.
    do {
      fields.assign(1 + below(4), "");
      for (std::string& field : fields)
        for (std::size_t n = below(7); n > 0; --n)
          field += alphabet[below(alphabet.size())];
    } while (!lone_empty && fields.size() == 1 && fields[0].empty());
  }
  return records;
}

TEST(DelimitedTest, CsvRoundTripsRandomRecords) {
  // The three bytes of the byte order mark are drawn one by one, which yields broken marks as well
  // as whole ones.
  const std::string alphabet = "\",;\t \r\nx\0\xEF\xBB\xBF"s;
  for (char delimiter : {',', ';', '\t'}) {
    SCOPED_TRACE(::testing::PrintToString(delimiter));
    // Lone empty fields are allowed, since CSV writes them quoted. Adding the delimiter to the
    // seed gives each delimiter different records.
    expect_round_trip(random_records(alphabet, true, 1 + delimiter), delimiter,
                      Quoting::rfc4180);
  }
}

TEST(DelimitedTest, TsvRoundTripsFieldsThatFit) {
  std::vector<Fields> records;
  for (const std::string& field : kAwkwardFields) {
    if (!field_fits_unquoted(field, '\t')) continue;
    // Without quotes a lone empty field would become an empty line, which the reader skips, and
    // the record would be lost.
    if (!field.empty()) records.push_back({field});
    // For the empty field this is the first record of the text. It keeps the fields that begin
    // with a byte order mark away from the very start, where the reader would drop the mark.
    records.push_back({field, "x"});
    records.push_back({"x", field});
    records.push_back({field, field});
  }
  expect_round_trip(records, '\t', Quoting::none);
  // The alphabet has no tab or line break, so every field drawn fits unquoted.
  expect_round_trip(random_records("\",; x\0\xEF\xBB\xBF"s, false, 7), '\t',
                    Quoting::none);
}

// Checks properties instead of exact results: record lines rise strictly, all lines lie within the
// text, reading without quoting reports nothing, and CSV read without problems survives being
// written and read again.
TEST(DelimitedTest, ArbitraryBytesReadSafelyAndStably) {
  const std::string alphabet = "\",\r\nx \0\xEF\xBB\xBF"s;
  std::mt19937 random(42);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
    if (round % 3 == 0) text.insert(0, "\xEF\xBB\xBF");
    // \xBF is also the last byte of the byte order mark, so every second round tests the delimiter
    // against the mark.
    const char delimiter = round % 2 == 0 ? ',' : '\xBF';
    SCOPED_TRACE(::testing::PrintToString(text));
    // An upper bound: when the text ends in a line break, this is one past the last line with
    // content.
    const std::size_t last_line = line_at(text, text.size());
    for (Quoting quoting : {Quoting::rfc4180, Quoting::none}) {
      std::vector<Problem> problems;
      const std::vector<Record> records =
          read_delimited(text, delimiter, quoting, problems);
      std::size_t previous_line = 0;
      for (const Record& r : records) {
        EXPECT_GT(r.line, previous_line) << "records begin on lines of their own";
        EXPECT_LE(r.line, last_line);
        previous_line = r.line;
      }
      for (const Problem& p : problems) {
        EXPECT_GE(p.line, 1u);
        EXPECT_LE(p.line, last_line);
      }
      if (quoting == Quoting::none) {
        EXPECT_TRUE(problems.empty());
      }
      // Unquoted reading is left out because it need not be stable: a field that begins with a
      // byte order mark would lose it when written at the start of a new text.
      if (quoting == Quoting::none || !problems.empty()) continue;
      // What was read, written again, reads back the same.
      std::string rewritten;
      std::vector<Fields> fields_read;
      for (const Record& r : records) {
        write_fields(rewritten, r.fields, delimiter, quoting);
        fields_read.push_back(r.fields);
      }
      std::vector<Problem> reread_problems;
      std::vector<Fields> fields_reread;
      for (const Record& r :
           read_delimited(rewritten, delimiter, quoting, reread_problems))
        fields_reread.push_back(r.fields);
      EXPECT_EQ(fields_reread, fields_read);
      EXPECT_TRUE(reread_problems.empty());
    }
  }
}

}  // namespace
}  // namespace kez::glossary
