// kezdict, the built binary, on language files in a scratch directory: the
// problems check reports, word for word; the forms fmt, sort and merge
// write, and what they refuse; what stats counts; and usage errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kez::test {
namespace {

// Drives the built program from outside: a test writes its input files into the scratch directory,
// runs kezdict there and compares standard output, standard error and the exit status with exact
// text. GoogleTest makes a new fixture for each TEST_F, so no test sees another's files, and names
// such as g.lng or s.lng can be used again. Within a test the order of the runs counts, because an
// -i run rewrites the file that the next run reads.
class KezdictE2eTest : public testing::Test {
 protected:
  ScratchDir dir;
};

// Holds its own line feed, so it can be appended straight to a message. The help text opens with a
// shorter line, without the part in parentheses, so this string is not a prefix of it.
const std::string kUsage =
    "usage: kezdict COMMAND [OPTION]... FILE...  (kezdict --help lists the commands)\n";

// A file with one problem, or two, on each line, and every message check
// gives for them.
TEST_F(KezdictE2eTest, CheckReportsEveryProblemOnItsLine) {
  dir.write("t.lng",
            "\xef\xbb\xbf\"hello\", \"zoxi\"\n"
            "# a comment: no problem\n"
            "\"hello\", \"zog\"\n"
            "\"Hello\", \"zz\"\n"
            "\"water\", \"xevi\"\r\n"
            "\"a  b\", \"ab\"\n"
            "\"three \"quotes\n"
            "\"x\", \"y\", \"p\", \"q\"\n"
            "\"\", \"zoxi\"\n"
            "\"ice cream\", \"glacio\"\n"
            "\"tab\there\", \"t\"\n"
            "\"hello\", \"zoxi\"\n"
            "\"\xff\", \"bad\"\n" +
                std::string("\"x\0y\", \"nul\"\n", 13) +
                "\"ok\", \"ok\"\x1a\"after\", \"the end\"\n");
  const Result r = run_kezdict(dir.path(), {"check", "t.lng"});
  EXPECT_EQ(
      r.out,
      "t.lng:1: warning: the file begins with a byte order mark [bom]\n"
      "t.lng:3: warning: English \"hello\" has the partner \"zoxi\" on line 1: English "
      "input never gives \"zog\" [english-conflict]\n"
      "t.lng:4: warning: English \"Hello\" is \"hello\" of line 1 when case is folded: "
      "with -c it never gives \"zz\" [folded-conflict]\n"
      "t.lng:5: warning: a CR LF line end after lines that end in LF alone "
      "[line-ends]\n"
      "t.lng:6: warning: English \"a  b\" has two spaces in a row [spaces]\n"
      "t.lng:6: warning: kez matches English \"a  b\" only given on its command line: "
      "it holds a space [kez]\n"
      "t.lng:6: warning: kezcat never matches English \"a  b\": it is neither one word "
      "nor words with single spaces between them [kezcat]\n"
      "t.lng:7: error: 2 double quotes: no pair is read from this line [quotes]\n"
      "t.lng:8: error: a second pair after the first is never read [second-pair]\n"
      "t.lng:9: warning: the English text is empty [empty]\n"
      "t.lng:9: warning: kez never matches English \"\" [kez]\n"
      "t.lng:9: warning: galactic \"zoxi\" has the partner \"hello\" on line 1: "
      "galactic input never gives \"\" [galactic-conflict]\n"
      "t.lng:10: warning: kez matches English \"ice cream\" only given on its command "
      "line: it holds a space [kez]\n"
      "t.lng:11: warning: English \"tab\there\" holds a tab [invisible]\n"
      "t.lng:11: warning: kezcat never matches English \"tab\there\": it is neither "
      "one word nor words with single spaces between them [kezcat]\n"
      "t.lng:12: warning: the pair repeats line 1 [duplicate]\n"
      "t.lng:13: warning: bytes that are not valid UTF-8 [utf8]\n"
      "t.lng:14: warning: a NUL byte [nul]\n"
      "t.lng:14: warning: kezcat never matches English \"x" +
          std::string(1, '\0') +
          "y\": it is not one word [kezcat]\n"
          "t.lng:15: warning: a Ctrl-Z ends the text here: the 19 bytes after it are not "
          "read [ctrl-z]\n"
          "2 errors, 18 warnings\n");
  EXPECT_EQ(r.err, "");
  // The two errors make the status 1, not the warnings: the next run has the same 18 warnings and
  // ends with 0.
  EXPECT_EQ(r.status, 1);

  // Checks turned off, and warnings alone: status 0.
  const Result quiet = run_kezdict(
      dir.path(), {"check", "--ignore", "quotes", "--ignore=second-pair", "t.lng"});
  EXPECT_EQ(quiet.out.find("[quotes]"), std::string::npos);
  EXPECT_NE(quiet.out.find("0 errors, 18 warnings\n"), std::string::npos);
  EXPECT_EQ(quiet.status, 0);
  const Result unknown = run_kezdict(dir.path(), {"check", "--ignore", "tabs", "t.lng"});
  EXPECT_EQ(unknown.err,
            "kezdict: no check is named 'tabs'; `kezdict --help` lists them\n");
  // Status 2 tells a run that could not be made as asked from status 1, a run that found errors.
  EXPECT_EQ(unknown.status, 2);
}

// A file of text and no pair is an error; an empty file is none; the
// shipped dictionaries have nothing to report.
TEST_F(KezdictE2eTest, CheckOfFilesWithoutPairsAndOfTheShippedOnes) {
  dir.write("list.csv", "hello,zoxi\n");
  dir.write("empty.lng", "");
  // Both files go into one run with one total, so the single error also shows that empty.lng added
  // nothing.
  Result r = run_kezdict(dir.path(), {"check", "list.csv", "empty.lng"});
  EXPECT_EQ(r.out,
            "list.csv:1: error: the file holds text but not one pair [no-pairs]\n"
            "1 error, 0 warnings\n");
  EXPECT_EQ(r.status, 1);
  // These are the real dictionaries, not copies made here. An edit to either that brings in even
  // one warning fails this test, because both totals must be zero.
  r = run_kezdict(dir.path(), {"check", KEZ_SAMPLE_DICTIONARY, KEZ_VULCAN_DICTIONARY});
  EXPECT_EQ(r.out, "0 errors, 0 warnings\n");
  EXPECT_EQ(r.status, 0);
  r = run_kezdict(dir.path(), {"check", "missing.lng"});
  EXPECT_EQ(r.err, "kezdict: missing.lng: No such file or directory\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(KezdictE2eTest, FmtWritesTheCanonicalFormAndRefusesLostLines) {
  // Has one departure from the form for each thing fmt puts right: a byte order mark, CR LF ends,
  // a missing or surplus space around a comma, an indent, a repeated pair and no line feed at the
  // end. The comment after a pair stays, with the three spaces before it.
  const std::string messy =
      "\xef\xbb\xbf# greetings\r\n"
      "\"hello\",\"zoxi\"\r\n"
      "  \"water\" ,   \"xevi\"   # a note\n"
      "\"hello\", \"zoxi\"\n"
      "\"dog\", \"zog\"";
  dir.write("m.lng", messy);
  Result r = run_kezdict(dir.path(), {"fmt", "m.lng"});
  EXPECT_EQ(r.out,
            "# greetings\n"
            "\"hello\", \"zoxi\"\n"
            "\"water\", \"xevi\"   # a note\n"
            "\"dog\", \"zog\"\n");
  EXPECT_EQ(r.err, "kezdict: m.lng:4: the pair repeats line 2: dropped\n");
  EXPECT_EQ(r.status, 0);
  // Without -i the result goes to standard output only, and the file keeps its bytes.
  EXPECT_EQ(dir.read("m.lng"), messy);
  // In place, and again: nothing more changes.
  r = run_kezdict(dir.path(), {"fmt", "-i", "m.lng"});
  EXPECT_EQ(r.status, 0);
  const std::string once = dir.read("m.lng");
  EXPECT_EQ(run_kezdict(dir.path(), {"fmt", "m.lng"}).out, once);

  // A line that holds no pair but has quotes is not dropped unasked.
  const std::string bad = "\"hello\", \"zoxi\"\n\"three\" \"quotes\n";
  dir.write("bad.lng", bad);
  r = run_kezdict(dir.path(), {"fmt", "-i", "bad.lng"});
  EXPECT_EQ(
      r.err,
      "kezdict: bad.lng:2: a line of 3 double quotes holds no pair\n"
      "kezdict: bad.lng: not changed: lines hold no pair (--drop-bad drops them)\n");
  EXPECT_EQ(r.status, 1);
  // A refused -i run must leave the file as it was, not write the good lines alone. That takes
  // --drop-bad, after which only the first line remains.
  EXPECT_EQ(dir.read("bad.lng"), bad);
  r = run_kezdict(dir.path(), {"fmt", "-i", "--drop-bad", "bad.lng"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("bad.lng"), "\"hello\", \"zoxi\"\n");
}

// Sorting keeps what every lookup gives: kezcat translates the same before
// and after; a sort that would change the other column's lookups is
// refused unless forced; sorting twice is sorting once.
TEST_F(KezdictE2eTest, SortKeepsEveryLookupsWinner) {
  // "dog", "Dog" and "DOG" are equal once case is folded, and with -c the first of them answers.
  // They must therefore keep their order: if "DOG" moved to the front, -c would give "zog3"
  // instead of "zog". The "# dogs" line moves along with the pair below it.
  const std::string file =
      "\"water\", \"xevi\"\n"
      "# dogs\n"
      "\"dog\", \"zog\"\n"
      "\"Dog\", \"zog2\"\n"
      "\"apple\", \"pomo\"\n"
      "\"DOG\", \"zog3\"\n";
  // The name matters: kezcat is run without -f and takes kez.lng from the current directory, so
  // the in-place sort changes the very dictionary that the later kezcat runs load.
  dir.write("kez.lng", file);
  dir.write("in", "water dog Dog DOG apple\n");
  const Result before = run_kezcat(dir.path(), {"in"});
  const Result before_c = run_kezcat(dir.path(), {"-c", "in"});
  Result r = run_kezdict(dir.path(), {"sort", "-i", "kez.lng"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("kez.lng"),
            "\"apple\", \"pomo\"\n"
            "# dogs\n"
            "\"dog\", \"zog\"\n"
            "\"Dog\", \"zog2\"\n"
            "\"DOG\", \"zog3\"\n"
            "\"water\", \"xevi\"\n");
  EXPECT_EQ(run_kezcat(dir.path(), {"in"}).out, before.out);
  EXPECT_EQ(run_kezcat(dir.path(), {"-c", "in"}).out, before_c.out);
  EXPECT_EQ(run_kezdict(dir.path(), {"sort", "kez.lng"}).out, dir.read("kez.lng"));

  // "ba" gives "zebra" first; sorted by English, "apple" would come first.
  const std::string shared = "\"zebra\", \"ba\"\n\"apple\", \"ba\"\n";
  dir.write("s.lng", shared);
  r = run_kezdict(dir.path(), {"sort", "-i", "s.lng"});
  EXPECT_EQ(
      r.err,
      "kezdict: s.lng:2: galactic \"ba\" would give \"apple\" instead of \"zebra\" of "
      "line 1\n"
      "kezdict: s.lng: not sorted: the sort would change what the other column gives "
      "(--force sorts all the same)\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.read("s.lng"), shared);
  // Without -i, --force prints the sorted pairs and leaves s.lng in its first order, which the
  // --by galactic run below relies on.
  r = run_kezdict(dir.path(), {"sort", "--force", "s.lng"});
  EXPECT_EQ(r.out, "\"apple\", \"ba\"\n\"zebra\", \"ba\"\n");
  EXPECT_EQ(r.status, 0);
  // By galactic, the same pairs are in order already.
  r = run_kezdict(dir.path(), {"sort", "--by", "galactic", "s.lng"});
  // Both pairs have the key "ba", so equal keys must keep their input order: "zebra" stays ahead
  // of "apple", and there is nothing to warn about.
  EXPECT_EQ(r.out, shared);
  EXPECT_EQ(r.err, "");
}

TEST_F(KezdictE2eTest, MergeTakesTheUnionAndSaysWhereFilesDisagree) {
  dir.write("a.lng", "\"a\", \"1\"\n\"b\", \"2\"\n");
  dir.write("b.lng", "\"b\", \"3\"\n\"c\", \"4\"\n\"a\", \"1\"\n");
  // The same line is expected under first, last and fail: the choice settles what is written, not
  // whether the conflict is reported. The pair "a", "1" is in both files and is written once
  // without a message.
  const std::string conflict =
      "kezdict: b.lng:1: \"b\", \"3\" conflicts with a.lng:2: \"b\", \"2\"\n";
  // By default both partners of "b" stay, "2" ahead of "3", so the first file's still answers.
  // With last, "3" takes the place of "2" and "2" is gone. With fail, nothing reaches standard
  // output.
  const struct {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  } cases[] = {
      {{"merge", "a.lng", "b.lng"},
       "\"a\", \"1\"\n\"b\", \"2\"\n\"b\", \"3\"\n\"c\", \"4\"\n",
       conflict,
       0},
      {{"merge", "--on-conflict", "last", "a.lng", "b.lng"},
       "\"a\", \"1\"\n\"b\", \"3\"\n\"c\", \"4\"\n",
       conflict,
       0},
      {{"merge", "--on-conflict=fail", "a.lng", "b.lng"},
       "",
       conflict + "kezdict: 1 conflict: nothing written\n",
       1},
      {{"merge", "--on-conflict", "never", "a.lng"},
       "",
       "kezdict: --on-conflict takes first, last or fail, not 'never'\n",
       2},
  };
  for (const auto& c : cases) {
    const Result r = run_kezdict(dir.path(), c.args);
    // The second argument labels a failure, so a case added here needs at least two.
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(r.status, c.status) << c.args[1];
  }
}

TEST_F(KezdictE2eTest, StatsCountsWhatEachTranslationReaches) {
  dir.write("s.lng",
            "\"hello\", \"zoxi\"\n\"ice cream\", \"glacio\"\n\"42\", \"kvar\"\n"
            "\"hello\", \"zoxi\"\n\"hi\", \"zoxi\"\n");
  const Result r = run_kezdict(dir.path(), {"stats", "s.lng"});
  // Without the repeated "hello" four pairs are left. The galactic counts of 4 match those pairs,
  // with "zoxi" standing for both "hello" and "hi", though only three galactic texts differ. The
  // one earlier partner is that of "zoxi": "hello" comes before "hi". In a stream kez matches
  // "hello" and "hi", but neither "ice cream" nor "42".
  EXPECT_EQ(r.out,
            "pairs: 5\n"
            "duplicates: 1\n"
            "phrases: 1 English, 0 galactic\n"
            "texts kez matches in a stream: 2 English, 4 galactic\n"
            "texts kezcat matches: 4 English, 4 galactic\n"
            "texts with another partner earlier: 0 English, 1 galactic\n"
            "longest text: 9 bytes, \"ice cream\"\n");
  EXPECT_EQ(r.status, 0);
}

// A glossary from a spreadsheet: its header found by name, whatever the
// case, a comment column after the pair, fields a language file cannot hold
// said and skipped; and back, and in again, every pair kept.
TEST_F(KezdictE2eTest, ImportAndExportGlossariesAndBack) {
  // The byte order mark is a literal of its own because the C of "Comment" is a hex digit and
  // would be read as part of the \xbf escape.
  dir.write("g.csv",
            "\xef\xbb\xbf"
            "Comment,English,Galactic\n"
            "a greeting,hello,zoxi\n"
            ",\"ice, cream\",glacio\n"
            ",\"say \"\"hi\"\"\",x\n"
            ",\"two\nlines\",y\n"
            "\"note, with comma\",water,xevi\n"
            ",\" spaced \",\"caf\xc3\xa9\"\r\n");
  const std::string lng =
      "\"hello\", \"zoxi\" # a greeting\n"
      "\"ice, cream\", \"glacio\"\n"
      "\"water\", \"xevi\" # note, with comma\n"
      "\" spaced \", \"caf\xc3\xa9\"\n";
  Result r = run_kezdict(dir.path(), {"import", "--from", "csv", "g.csv"});
  EXPECT_EQ(r.out, lng);
  EXPECT_EQ(r.err,
            "kezdict: g.csv:4: the English field holds a double quote or a line break, "
            "which a language file cannot hold: the record is skipped\n"
            "kezdict: g.csv:5: the English field holds a double quote or a line break, "
            "which a language file cannot hold: the record is skipped\n");
  // Skipped records make the status 1, yet the other three are written in full, and that output
  // becomes g.lng for the round trips.
  EXPECT_EQ(r.status, 1);
  dir.write("g.lng", r.out);
  for (const std::string format : {"csv", "tsv"}) {
    r = run_kezdict(dir.path(), {"export", "--to", format, "g.lng"});
    EXPECT_EQ(r.status, 0) << format;
    dir.write("back", r.out);
    r = run_kezdict(dir.path(), {"import", "--from", format, "back"});
    EXPECT_EQ(r.out, lng) << format;
    EXPECT_EQ(r.status, 0) << format;
  }
  // Export has its own column order, with the comment last. Only fields that need quotes get them:
  // those with a comma, and " spaced " for its outer spaces.
  EXPECT_EQ(run_kezdict(dir.path(), {"export", "--to", "csv", "g.lng"}).out,
            "english,galactic,comment\n"
            "hello,zoxi,a greeting\n"
            "\"ice, cream\",glacio,\n"
            "water,xevi,\"note, with comma\"\n"
            "\" spaced \",caf\xc3\xa9,\n");

  // Without a header: the first columns; by number; another delimiter.
  dir.write("plain.csv", "hello;zoxi\nwater;xevi;wet\n");
  // With no header the third column serves as the comment, and a record may leave it out, as the
  // first one does.
  r = run_kezdict(dir.path(), {"import", "--from=csv", "--delimiter", ";", "plain.csv"});
  EXPECT_EQ(r.out, "\"hello\", \"zoxi\"\n\"water\", \"xevi\" # wet\n");
  dir.write("swapped.tsv", "zoxi\thello\n");
  // The numbers name the English column first, then the galactic one, so 2,1 swaps the two fields.
  r = run_kezdict(dir.path(),
                  {"import", "--from", "tsv", "--columns", "2,1", "swapped.tsv"});
  EXPECT_EQ(r.out, "\"hello\", \"zoxi\"\n");
  r = run_kezdict(dir.path(),
                  {"import", "--from", "csv", "--columns", "en,gal", "g.csv"});
  EXPECT_EQ(r.err,
            "kezdict: g.csv: no columns 'en,gal' in its header (--columns "
            "ENGLISH,GALACTIC)\n");
  EXPECT_EQ(r.status, 2);
  r = run_kezdict(dir.path(), {"import", "--from", "xls", "g.csv"});
  EXPECT_EQ(r.err, "kezdict: --from takes csv, tsv or tbx, not 'xls'\n");
  EXPECT_EQ(r.status, 2);
}

// TBX from a terminology tool, v2 and v3, with other language tags; back
// again; and documents that declare entities refused before anything is
// read from them.
TEST_F(KezdictE2eTest, ImportAndExportTbxAndRefuseDeclaredEntities) {
  dir.write(
      "v3.tbx",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<tbx type=\"TBX-Basic\" style=\"dct\" xml:lang=\"en\" "
      "xmlns=\"urn:iso:std:iso:30042:ed-2\">\n"
      "<text><body>\n"
      "<conceptEntry id=\"c1\"><note>a greeting</note>\n"
      "<langSec xml:lang=\"en-GB\"><termSec><term>hello</term></termSec></langSec>\n"
      "<langSec xml:lang=\"x-gal\"><termSec><term>zoxi</term></termSec></langSec>\n"
      "</conceptEntry>\n"
      "<conceptEntry id=\"c2\">\n"
      "<langSec xml:lang=\"en\"><termSec><term>R&amp;D</term></termSec></langSec>\n"
      "</conceptEntry>\n"
      "</body></text></tbx>\n");
  Result r = run_kezdict(
      dir.path(), {"import", "--from", "tbx", "--languages", "en,x-gal", "v3.tbx"});
  EXPECT_EQ(r.out, "\"hello\", \"zoxi\" # a greeting\n");
  EXPECT_EQ(r.err, "kezdict: v3.tbx:8: entry without a galactic term\n");
  EXPECT_EQ(r.status, 1);

  // The characters &, < and > must be escaped in XML and come back unchanged, as must the outer
  // spaces of " spaced ".
  const std::string lng =
      "\"hello\", \"zoxi\" # a greeting\n\"R&D <x>\", \"caf\xc3\xa9\"\n\" spaced \", "
      "\"s\"\n";
  dir.write("g.lng", lng);
  r = run_kezdict(dir.path(), {"export", "--to", "tbx", "g.lng"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("<martif type=\"TBX\" xml:lang=\"en\">"), std::string::npos);
  EXPECT_NE(r.out.find("<langSet xml:lang=\"qga\">"), std::string::npos);
  dir.write("g.tbx", r.out);
  // No --languages is given here, so import has to accept by default the "en" and "qga" tags that
  // export writes.
  r = run_kezdict(dir.path(), {"import", "--from", "tbx", "g.tbx"});
  EXPECT_EQ(r.out, lng);
  EXPECT_EQ(r.status, 0);

  // Nothing is read from a file that declares its own entities, however
  // harmless the rest of it looks.
  const std::string entry =
      "<martif type=\"TBX\"><text><body><termEntry>"
      "<langSet xml:lang=\"en\"><tig><term>&x;</term></tig></langSet>"
      "<langSet xml:lang=\"qga\"><tig><term>y</term></tig></langSet>"
      "</termEntry></body></text></martif>\n";
  for (const std::string& doctype :
       {std::string(
            "<!DOCTYPE martif [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
            "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY x \"&b;&b;&b;&b;&b;\">]>\n"),
        std::string("<!DOCTYPE martif [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n")}) {
    dir.write("bad.tbx", "<?xml version=\"1.0\"?>\n" + doctype + entry);
    r = run_kezdict(dir.path(), {"import", "--from", "tbx", "bad.tbx"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kezdict: bad.tbx:2: a document type declaration is refused\n");
    EXPECT_EQ(r.status, 1);
  }
}

// The shell's completion offers what kezdict's help lists: subcommands,
// each one's options, the checks, and the values an option names.
TEST_F(KezdictE2eTest, ShellCompletionReadsTheHelp) {
  if (std::system("bash -c true") != 0) GTEST_SKIP() << "no bash";
  // The script is looked up from the sample dictionary's directory, so moving either one breaks
  // this test.
  const std::string script = (std::filesystem::path(KEZ_SAMPLE_DICTIONARY).parent_path() /
                              "completion" / "kez.bash")
                                 .string();
  const std::string bin = std::filesystem::path(kezdict_binary()).parent_path().string();
  // Plays the part of bash at a Tab press: it fills COMP_WORDS and COMP_CWORD, calls _kezdict and
  // prints COMPREPLY on one line. The words go through a file, which spares them shell quoting. A
  // space at the end means a new word has begun, so an empty one is added: "kezdict " gives index
  // 1 with "", while "kezdict s" gives index 1 with "s".
  const auto offers = [&](const std::string& words) {
    dir.write("words", words);
    const std::string command =
        "cd \"" + dir.path() + "\" && PATH=\"" + bin + ":$PATH\" bash -c 'source \"" +
        script +
        "\"; read -r -a COMP_WORDS < words; "
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "[[ $(tail -c 1 words) == \" \" ]] && COMP_WORDS+=(\"\") && "
        "((COMP_CWORD++)); _kezdict; echo \"${COMPREPLY[*]}\"' > out";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string out = dir.read("out");
    // Only the line feed that echo adds is dropped, so no offers at all come out as an empty
    // string.
    if (!out.empty()) out.pop_back();
    return out;
  };
  EXPECT_EQ(offers("kezdict "),
            "check fmt sort merge stats import export --help --version");
  EXPECT_EQ(offers("kezdict s"), "sort stats");
  EXPECT_EQ(offers("kezdict sort -"), "--by -i --force");
  EXPECT_EQ(offers("kezdict sort --by "), "english galactic");
  EXPECT_EQ(offers("kezdict import --from t"), "tsv tbx");
  EXPECT_EQ(offers("kezdict check --ignore f"), "folded-conflict");
  EXPECT_EQ(offers("kezdict import --columns "), "");
}

TEST_F(KezdictE2eTest, UsageErrors) {
  // No file named here exists, so these messages also show that the command line is checked before
  // a file is opened. Unlike a bad value for --from or --on-conflict, which gets one line, each of
  // these errors ends with the usage line; the status is 2 in both kinds.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "kezdict: no command\n" + kUsage},
      {{"frobnicate", "x"}, "kezdict: no command is named 'frobnicate'\n" + kUsage},
      {{"check"}, "kezdict: check needs a file\n" + kUsage},
      {{"fmt", "a", "b"}, "kezdict: fmt takes one file\n" + kUsage},
      {{"fmt", "-x", "a"}, "kezdict: fmt has no option -x\n" + kUsage},
      {{"sort", "--by"}, "kezdict: --by needs a value\n" + kUsage},
  };
  for (const auto& c : cases) {
    const Result r = run_kezdict(dir.path(), c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 2);
  }
  const Result help = run_kezdict(dir.path(), {"--help"});
  EXPECT_TRUE(help.out.starts_with("usage: kezdict COMMAND [OPTION]... FILE...\n"));
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(run_kezdict(dir.path(), {"--version"}).out,
            "kezdict (kez) " + std::string(KEZ_TEST_VERSION) + "\n");
}

}  // namespace
}  // namespace kez::test
