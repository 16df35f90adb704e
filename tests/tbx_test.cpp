// Reading and writing TBX glossaries: a v2 and a v3 document with the pairs
// and problems they hold, a table of entries for the choice of terms, notes,
// text and languages, documents refused whole (hostile ones among them), and
// round trips of awkward texts through write_tbx and read_tbx.
#include "core/glossary/tbx.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kez::glossary {
namespace {

using namespace std::string_literals;

/// Pairs as gtest compares and prints them: (line, english, galactic, note).
using Rows = std::vector<std::tuple<std::size_t, std::string, std::string, std::string>>;
/// Problems as gtest compares and prints them: (line, message).
using Faults = std::vector<std::pair<std::size_t, std::string>>;

/// What `read_tbx` gives for a document.
struct Reading {
  Rows rows;
  Faults faults;
};

/// What `read_tbx` gives for `xml`, after checking that it keeps the problems
/// it was handed.
Reading read(std::string_view xml, const TbxLanguages& languages = {}) {
  // An entry put in beforehand shows whether read_tbx appends to the list or replaces it.
  std::vector<TbxProblem> problems = {{99, "earlier"}};
  Reading reading;
  for (const TermPair& p : read_tbx(xml, languages, problems)) {
    // The row holds its own strings, so it stays valid after the vector returned by read_tbx is
    // gone.
    reading.rows.emplace_back(p.line, p.english, p.galactic, p.note);
  }
  EXPECT_EQ(problems.front().message, "earlier");
  // Starts at 1 to leave out the entry put in above.
  for (std::size_t i = 1; i < problems.size(); ++i) {
    reading.faults.emplace_back(problems[i].line, problems[i].message);
  }
  return reading;
}

// Messages are compared whole, so a change of wording in the reader has to be made here as well.
constexpr const char* kNoGalactic = "entry without a galactic term";
constexpr const char* kNoEnglish = "entry without an English term";
constexpr const char* kNeither = "entry without an English or a galactic term";
constexpr const char* kDoctype = "a document type declaration is refused";
constexpr const char* kNotUtf8 = "document encoding is not utf-8";

TEST(TbxTest, ReadsVersion2Document) {
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX" xml:lang="en-US">
  <martifHeader>
    <fileDesc><sourceDesc><p>from a terminology tool</p></sourceDesc></fileDesc>
  </martifHeader>
  <text>
    <body>
      <termEntry id="t1">
        <descrip type="definition">a greeting</descrip>
        <note>said on meeting</note>
        <langSet xml:lang="en-US">
          <tig><term>hello</term></tig>
        </langSet>
        <langSet xml:lang="qga">
          <tig><term>blorp</term></tig>
        </langSet>
      </termEntry>
      <termEntry id="t2">
        <langSet xml:lang="fr"><tig><term>frites</term><note>French</note></tig></langSet>
        <langSet xml:lang="en-GB">
          <tig>
            <term>fish &amp; chips</term>
            <note>a dish</note>
          </tig>
          <tig><term>chips</term></tig>
        </langSet>
        <langSet xml:lang="QGA">
          <ntig><termGrp><term>fleeb &lt;zot&gt; &#x1F47D;</term></termGrp></ntig>
        </langSet>
      </termEntry>
      <termEntry id="t3">
        <langSet xml:lang="en"><tig><term>only English</term></tig></langSet>
      </termEntry>
      <termEntry id="t4">
        <langSet xml:lang="en"><tig><term>the <hi type="italics">big</hi> one</term></tig></langSet>
        <langSet xml:lang="qga"><tig><term>gron</term></tig></langSet>
      </termEntry>
    </body>
    <back><termEntry><langSet xml:lang="en"><tig><term>x</term></tig></langSet></termEntry></back>
  </text>
</martif>
)";
  const Reading reading = read(xml);
  // The second entry passes over the French section together with its note, takes the first of two
  // English terms, and accepts QGA for qga. The descrip of the first entry is not used as a note.
  // Inline markup goes but its text stays, which gives "the big one".
  EXPECT_EQ(reading.rows, (Rows{{8, "hello", "blorp", "said on meeting"},
                                {18, "fish & chips", "fleeb <zot> \U0001F47D", "a dish"},
                                {34, "the big one", "gron", ""}}));
  // The entry without a galactic term costs only itself: the one after it is still read. The entry
  // inside back gives neither a pair nor a problem, because only those in body count.
  EXPECT_EQ(reading.faults, (Faults{{31, kNoGalactic}}));
}

TEST(TbxTest, ReadsVersion3Document) {
  const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<?xml-model href="TBXcoreStructV03.rng" type="application/xml"?>
<tbx style="dca" type="TBX-Basic" xml:lang="en" xmlns="urn:iso:std:iso:30042:ed-2">
  <tbxHeader>
    <fileDesc><sourceDesc><p>exported</p></sourceDesc></fileDesc>
  </tbxHeader>
  <text>
    <body>
      <conceptEntry id="c1">
        <langSec xml:lang="qga">
          <termSec><term>zib</term><note>galactic first</note></termSec>
        </langSec>
        <langSec xml:lang="en-US">
          <note>on the English side</note>
          <termSec><term>
            star
          </term></termSec>
        </langSec>
      </conceptEntry>
      <conceptEntry id="c2">
        <langSec xml:lang="qga"><termSec><term>quux</term></termSec></langSec>
      </conceptEntry>
      <conceptEntry id="c3">
        <langSec xml:lang="en"><termSec><term>Tom &amp; Jerry&apos;s &quot;show&quot;</term></termSec></langSec>
        <langSec xml:lang="qga-x-old"><termSec><term><![CDATA[<raw> & ]]>text</term></termSec></langSec>
      </conceptEntry>
      <conceptEntry id="c4"/>
    </body>
  </text>
</tbx>
)";
  const Reading reading = read(xml);
  // The sections may come in either order. The galactic one stands first here, so its note wins
  // over the one on the English side. The line breaks around star are trimmed. The space at the
  // end of the CDATA section stays, because "text" follows it and it is not at the end of the
  // term.
  EXPECT_EQ(reading.rows, (Rows{{9, "star", "zib", "galactic first"},
                                {23, "Tom & Jerry's \"show\"", "<raw> & text", ""}}));
  // An entry closed in its own start tag is still an entry and is reported as lacking both terms.
  EXPECT_EQ(reading.faults, (Faults{{20, kNoEnglish}, {27, kNeither}}));
}

struct EntryCase {
  const char* name;
  std::string entries;  ///< the inside of <body>, which begins on line 1
  Rows rows;
  // A case that leaves this out expects no problem at all, since the list is compared whole.
  Faults faults = {};
  // Comes last so that most cases can leave it out. A case that sets it has to write the faults
  // too, even when empty.
  TbxLanguages languages = {};
};

/// A v2 entry of one English and one galactic section, written `en` and `ga`.
std::string entry(std::string_view en, std::string_view ga) {
  // The s suffix makes a std::string that can append a string_view, which the + operator may not
  // accept. For the same reason ga is converted first.
  return "<termEntry><langSet xml:lang=\"en\">"s.append(en) +
         "</langSet><langSet xml:lang=\"qga\">" + std::string(ga) +
         "</langSet></termEntry>";
}

/// A v2 entry whose English term is written `en`, and galactic term "g".
std::string english_term(std::string_view en) {
  return entry("<tig><term>"s.append(en) + "</term></tig>", "<tig><term>g</term></tig>");
}

TEST(TbxTest, ChoosesTermsNotesTextAndLanguages) {
  const std::string g = "<tig><term>g</term></tig>";
  // Trimming has to look at the text as written, before references are decoded, or "&#32;x" would
  // lose its space. References are decoded once, so "&amp;lt;" becomes "&lt;" and not "<". The
  // number in "&#x100000041;" does not fit in 32 bits: cut down to them it would be 0x41, the
  // letter A, so the reader must notice the overflow and leave the text as it stands. "&#65 "
  // lacks its semicolon and stays too, while "&#65;&#x42;" gives "AB".
  const EntryCase cases[] = {
      {"first term in document order, across tig and ntig",
       "<termEntry><langSet xml:lang='en'><ntig><termGrp><term>a</term></termGrp></ntig>"
       "<tig><term>b</term></tig></langSet><langSet xml:lang='en'><tig><term>c</term>"
       "</tig></langSet><langSet xml:lang='qga'>" +
           g + "</langSet></termEntry>",
       {{1, "a", "g", ""}}},
      {"a section without a term gives way to the next",
       "<termEntry><langSet xml:lang='en'><tig/></langSet><langSet xml:lang='qga'>" + g +
           "</langSet><langSet xml:lang='en'><tig><term>b</term></tig></langSet>"
           "</termEntry>",
       {{1, "b", "g", ""}}},
      {"an empty term counts",
       entry("<tig><term/></tig><tig><term>b</term></tig>", g),
       {{1, "", "g", ""}}},
      {"the first note in document order",
       "<termEntry><langSet xml:lang='en'><tig><term>e</term></tig></langSet>"
       "<langSet xml:lang='qga'><tig><term>g</term><note>tig</note></tig>"
       "<note>section</note></langSet><note>entry</note></termEntry>",
       {{1, "e", "g", "tig"}}},
      {"a note of the termGrp of an ntig",
       entry("<ntig><termGrp><term>e</term><note>group</note></termGrp></ntig>", g),
       {{1, "e", "g", "group"}}},
      {"notes elsewhere do not count",
       "<termEntry><descripGrp><note>d</note></descripGrp>"
       "<langSet xml:lang='fr'><note>fr</note></langSet>"
       "<langSet xml:lang='en'><tig><term>e</term></tig><tig><term>f</term>"
       "<note>later tig</note></tig></langSet><langSet xml:lang='qga'>" +
           g + "</langSet></termEntry>",
       {{1, "e", "g", ""}}},
      {"a note with markup and entities",
       "<termEntry><note> a <hi>b</hi> &amp; c </note><langSet xml:lang='en'>"
       "<tig><term>e</term></tig></langSet><langSet xml:lang='qga'>" +
           g + "</langSet></termEntry>",
       {{1, "e", "g", "a b & c"}}},
      {"white space written as itself at the ends is trimmed",
       english_term("\n   two\twords \r\n"),
       {{1, "two\twords", "g", ""}}},
      {"white space written as references is kept",
       english_term("&#32;x&#9; &#10;"),
       {{1, " x\t \n", "g", ""}}},
      {"white space in CDATA at the ends is trimmed",
       english_term(" <![CDATA[ y ]]> "),
       {{1, "y", "g", ""}}},
      {"white space between inner elements is text",
       english_term("<hi>A</hi> <hi>B</hi>"),
       {{1, "A B", "g", ""}}},
      {"line ends inside read as line feeds",
       english_term("a\r\nb\rc&#13;"),
       {{1, "a\nb\nc\r", "g", ""}}},
      {"a reference to no character stays as written",
       english_term(
           "&unknown; &#0; &#xD800; &#X41; &#x100000041; &#65 & &amp;lt;&#65;&#x42;"),
       {{1, "&unknown; &#0; &#xD800; &#X41; &#x100000041; &#65 & &lt;AB", "g", ""}}},
      {"language tags compare without case, subtags included",
       "<termEntry><langSet xml:lang='EN-us'><tig><term>e</term></tig></langSet>"
       "<langSet xml:lang='Qga-Latn'>" +
           g + "</langSet></termEntry>",
       {{1, "e", "g", ""}}},
      {"a longer tag is no subtag",
       "<termEntry><langSet xml:lang='eng'><tig><term>e</term></tig></langSet>"
       "<langSet xml:lang='qgax'>" +
           g + "</langSet></termEntry>",
       {},
       {{1, kNeither}}},
      {"a section without xml:lang belongs to neither language",
       "<termEntry><langSet><tig><term>e</term></tig></langSet><langSet xml:lang='qga'>" +
           g + "</langSet></termEntry>",
       {},
       {{1, kNoEnglish}}},
      {"other language tags",
       entry("<tig><term>e</term></tig>", g),
       {},
       {{1, kNoEnglish}},
       {"de", "qga"}},
      {"when both tags match, the longer one wins",
       "<termEntry><langSet xml:lang='en-x-gal'>" + g +
           "</langSet><langSet xml:lang='en'><tig><term>e</term></tig></langSet>"
           "</termEntry>",
       {{1, "e", "g", ""}},
       {},
       {"en", "en-x-gal"}},
      {"references in xml:lang are decoded",
       "<termEntry><langSet xml:lang='&#101;n'><tig><term>e</term></tig></langSet>"
       "<langSet xml:lang='qga'>" +
           g + "</langSet></termEntry>",
       {{1, "e", "g", ""}}},
      {"each entry on the line of its start tag",
       "\n\n" + english_term("a") + "\n<termEntry\n>" + "</termEntry>\n" +
           english_term("b"),
       {{3, "a", "g", ""}, {6, "b", "g", ""}},
       {{4, kNeither}}},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading reading =
        read("<martif><text><body>" + c.entries + "</body></text></martif>", c.languages);
    // Rows and problems are separate lists, so a case with both does not check how the two
    // interleave, only the order within each.
    EXPECT_EQ(reading.rows, c.rows);
    EXPECT_EQ(reading.faults, c.faults);
  }
}

TEST(TbxTest, ReadsTextNestedDeeply) {
  // At this depth a reader that called itself once for each nested element could run out of stack.
  // The whole chain is one term, so collecting its text has to cope with the depth as well as
  // parsing does.
  constexpr int kDepth = 200000;
  std::string term;
  for (int i = 0; i < kDepth; ++i) term += "<hi>";
  term += "deep";
  for (int i = 0; i < kDepth; ++i) term += "</hi>";
  const Reading reading =
      read("<martif><text><body>" + english_term(term) + "</body></text></martif>");
  // None of the tags leaves a trace in the text.
  EXPECT_EQ(reading.rows, (Rows{{1, "deep", "g", ""}}));
  EXPECT_EQ(reading.faults, Faults{});
}

struct RefusedCase {
  const char* name;
  std::string xml;
  // Has no default, since a refused document must say why. The tests compare the whole list, so a
  // second message for the same document is a failure as well.
  Faults faults;
};

/// A document whose only entry holds `term` in both languages.
std::string document_with_term(std::string_view term) {
  // Using the term on both sides makes the entry complete, so an empty result comes from the
  // refusal and not from a missing term.
  return "<martif><text><body>" +
         entry("<tig><term>"s.append(term) + "</term></tig>",
               "<tig><term>"s.append(term) + "</term></tig>") +
         "</body></text></martif>";
}

TEST(TbxTest, RefusesDocumentTypeDeclarations) {
  std::string laughs =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE martif [\n<!ENTITY lol \"lol\">\n";
  // Each level refers ten times to the level below, and the first refers to lol itself. Expanding
  // lol9 would give 10 to the power 9 copies of a 3-byte text, about 3 GB, so the refusal has to
  // come before any expansion.
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k)
      laughs += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n" + document_with_term("&lol9;");
  // The problem carries the line on which the declaration starts, even when its inner part runs
  // over several lines. In the last case a complete entry stands before the declaration and still
  // gives no row, so pairs may be handed out only once the whole document has been accepted.
  const RefusedCase cases[] = {
      {"billion laughs", laughs, {{2, kDoctype}}},
      {"an external entity",
       "<!DOCTYPE martif [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>" +
           document_with_term("&xxe;"),
       {{1, kDoctype}}},
      {"an external parameter entity",
       "<!DOCTYPE martif [\n<!ENTITY % p SYSTEM \"file:///etc/passwd\">\n%p;\n]>\n" +
           document_with_term("x"),
       {{1, kDoctype}}},
      {"an external DTD",
       "<?xml version=\"1.0\"?>\n\n<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n" +
           document_with_term("x"),
       {{3, kDoctype}}},
      {"a document type declaration alone",
       "<!DOCTYPE martif>" + document_with_term("x"),
       {{1, kDoctype}}},
      {"a document type declaration after the root",
       document_with_term("x") + "\n<!DOCTYPE martif>",
       {{2, kDoctype}}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading reading = read(c.xml);
    // A refused document gives no pairs at all, not even those that could have been read.
    EXPECT_EQ(reading.rows, Rows{});
    EXPECT_EQ(reading.faults, c.faults);
  }
}

TEST(TbxTest, RefusesDocumentsItCannotRead) {
  const RefusedCase cases[] = {
      {"an element left open",
       "<martif>\n<text>\n</martif>",
       {{3, "start-end tags mismatch"}}},
      {"a broken start tag",
       "<martif>\n<text\n\"></text></martif>",
       {{3, "error parsing start element tag"}}},
      {"no text at all", "", {{0, "no document element found"}}},
      {"a declaration alone",
       "<?xml version=\"1.0\"?>\n",
       {{0, "no document element found"}}},
      {"another root",
       "<?xml version=\"1.0\"?>\n<html><body/></html>",
       {{2, "root element is neither martif nor tbx"}}},
      {"a second root", "<martif/>\n<tbx/>", {{2, "a second root element"}}},
      {"a nul byte",
       "<martif>\n<text>\0</text></martif>"s,
       {{2, "nul byte in the document"}}},
      {"a UTF-16 byte order mark", "\xFF\xFE<\0m\0/\0>\0"s, {{0, kNotUtf8}}},
      {"another declared encoding",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + document_with_term("\xE9"),
       {{0, kNotUtf8}}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading reading = read(c.xml);
    EXPECT_EQ(reading.rows, Rows{});
    EXPECT_EQ(reading.faults, c.faults);
  }
}

/// Writes `pairs` with `languages`, reads the document back, and expects the
/// same texts, each pair on the line of its <termEntry>.
void expect_round_trip(const std::vector<TermPair>& pairs,
                       const TbxLanguages& languages) {
  std::string xml;
  // ASSERT returns from this function only, which therefore has to be void. The caller goes on
  // with its next set of languages.
  ASSERT_TRUE(write_tbx(xml, pairs, languages));
  std::vector<std::string_view> lines;
  // Splits the document so that lines[k] is line k + 1. It counts on the last line ending in a
  // line feed, as write_tbx gives it: if find returned npos, end + 1 would be 0 and the loop would
  // start over. The views point into xml, which must stay unchanged while they are used.
  for (std::size_t begin = 0, end; begin < xml.size(); begin = end + 1) {
    end = xml.find('\n', begin);
    lines.push_back(std::string_view(xml).substr(begin, end - begin));
  }
  const Reading reading = read(xml, languages);
  // Has to stop on a mismatch, since the loop below indexes rows by the position in pairs.
  ASSERT_EQ(reading.rows.size(), pairs.size()) << xml;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& [line, english, galactic, note] = reading.rows[i];
    EXPECT_EQ(english, pairs[i].english) << xml;
    EXPECT_EQ(galactic, pairs[i].galactic) << xml;
    EXPECT_EQ(note, pairs[i].note) << xml;
    // Lines count from 1, so both bounds are checked before line - 1 is used as an index.
    ASSERT_GE(line, 1u);
    ASSERT_LE(line, lines.size());
    // Ids follow the position in pairs and also start at 1: pair 0 is e1. Comparing the whole
    // line, indent included, shows that line feeds within earlier texts have not thrown off the
    // reader's count.
    EXPECT_EQ(lines[line - 1], "      <termEntry id=\"e" + std::to_string(i + 1) + "\">");
  }
  EXPECT_EQ(reading.faults, Faults{});
}

TEST(TbxTest, RoundTripsAwkwardTexts) {
  // Several of these survive only as references. Plain or CDATA white space at the ends is trimmed
  // on reading, and a plain CR is read as a line feed. The empty text needs a term element even
  // so, because a section without one counts as having no term. Texts that look like references or
  // markup must come back as the same characters and not decoded.
  const std::string texts[] = {
      "fish & chips",
      "a < b > c",
      "\"double\" and 'single' quotes",
      "]]> and <![CDATA[",
      "&amp; &#32; &lol; written out",
      "<hi>not markup</hi>",
      "Gr\u00FC\u00DFe, \u65E5\u672C\u8A9E, \U0001F47D",
      "  outer spaces  ",
      "\ttabs\t",
      "line\nfeed",
      "carriage\rreturn\r\n",
      " ",
      "\n",
      "",
      "\x7F and \U0010FFFF",
  };
  std::vector<TermPair> pairs;
  const std::size_t n = std::size(texts);
  for (std::size_t i = 0; i < n; ++i) {
    // Shifting by one and two puts each text once into each role: English, galactic and note. For
    // the last of the 15 texts, index 14, the remainder wraps to texts 0 and 1. The line is 0
    // because writing does not depend on it.
    pairs.push_back({0, texts[i], texts[(i + 1) % n], texts[(i + 2) % n]});
  }
  // With en and en-x-gal the galactic tag is also a subtag of the English one, so reading back
  // relies on the longer match winning. The last set holds characters that must be written as
  // references to survive in an attribute value.
  for (const TbxLanguages& languages :
       {TbxLanguages{}, TbxLanguages{"de", "qga"}, TbxLanguages{"en", "en-x-gal"},
        TbxLanguages{"x\"&<\t", "qga"}}) {
    SCOPED_TRACE(languages.english + " " + languages.galactic);
    expect_round_trip(pairs, languages);
  }
}

TEST(TbxTest, RoundTripsRandomTexts) {
  // The pieces are chosen for what they form side by side: "\r" and "\n" make a CR LF pair, and
  // "&", "#" and "x;" make something close to a reference. The writer must escape by character and
  // not by recognising whole references.
  const std::string_view pieces[] = {"a",  " ",   "\t",     "\n",    "\r", "\r\n",
                                     "&",  "<",   ">",      "\"",    "'",  ";",
                                     "#",  "]]>", "&amp;",  "&#32;", "é",  "\U0001F47D",
                                     "x;", "&#",  "&#x20;", "\x7F"};
  // The seed fixes the engine's numbers, but the standard leaves the method of the distributions
  // open, so another standard library may produce other texts.
  std::mt19937 random(20240229);
  // Both bounds are included, hence the - 1.
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  // Zero is allowed, so empty terms and notes turn up as well.
  std::uniform_int_distribution<int> length(0, 6);
  auto text = [&] {
    std::string t;
    for (int i = length(random); i > 0; --i) t += pieces[piece(random)];
    return t;
  };
  std::vector<TermPair> pairs;
  // Braces evaluate their parts from left to right, so the three texts of a pair are drawn in a
  // fixed order.
  for (int i = 0; i < 500; ++i) pairs.push_back({0, text(), text(), text()});
  expect_round_trip(pairs, {});
}

TEST(TbxTest, WritesOneElementALine) {
  const TermPair pairs[] = {{7, "bread & butter", "zorp", "a <staple>"},
                            {0, "star", "zib", ""}};
  // Text already in the string must stay in front, since write_tbx appends.
  std::string out = "kept: ";
  ASSERT_TRUE(write_tbx(out, pairs, {"de", "qga"}));
  // The English tag is also the language of the whole document. The 7 given as the first pair's
  // line appears nowhere: ids come from the position. The second pair has an empty note and so
  // gets no note element. The text ends with a line feed, which the line splitting in
  // expect_round_trip needs.
  EXPECT_EQ(out, R"(kept: <?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX" xml:lang="de">
  <martifHeader>
    <fileDesc>
      <sourceDesc>
        <p>kez language file</p>
      </sourceDesc>
    </fileDesc>
  </martifHeader>
  <text>
    <body>
      <termEntry id="e1">
        <note>a &lt;staple&gt;</note>
        <langSet xml:lang="de">
          <tig>
            <term>bread &amp; butter</term>
          </tig>
        </langSet>
        <langSet xml:lang="qga">
          <tig>
            <term>zorp</term>
          </tig>
        </langSet>
      </termEntry>
      <termEntry id="e2">
        <langSet xml:lang="de">
          <tig>
            <term>star</term>
          </tig>
        </langSet>
        <langSet xml:lang="qga">
          <tig>
            <term>zib</term>
          </tig>
        </langSet>
      </termEntry>
    </body>
  </text>
</martif>
)");
}

TEST(TbxTest, RefusesTextsXmlCannotHold) {
  // Covers control characters, bytes that are not well-formed UTF-8, including a sequence cut off
  // at the end of the text, and well-formed characters that XML leaves out. The accepted
  // neighbours \x7F and U+10FFFF are in the round trip above.
  const std::string unwritable[] = {
      "nul \0 byte"s,
      "\x01",
      "escape \x1B",
      "\x1F",
      "\x80",
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x81\x81",
      "\xF0\x80\x81\x81",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "cut \xE2\x82",
      "\xEF\xBF\xBE",
      "\xEF\xBF\xBF",
      "\xFF",
  };
  for (const std::string& bad : unwritable) {
    // PrintToString shows the bytes as escapes, so a failure can be read even when the text is not
    // printable.
    SCOPED_TRACE(::testing::PrintToString(bad));
    EXPECT_FALSE(tbx_can_hold(bad));
    // The bad text takes each role in turn. In the first list a good pair stands before it, so a
    // writer that checked each pair only on reaching it would already have written something.
    const std::vector<TermPair> pairs_with_bad[] = {
        {{0, "ok", "ok", ""}, {0, bad, "ok", ""}},
        {{0, "ok", bad, ""}},
        {{0, "ok", "ok", bad}},
    };
    for (const std::vector<TermPair>& pairs : pairs_with_bad) {
      std::string out = "before";
      EXPECT_FALSE(write_tbx(out, pairs, {}));
      // A refusal must leave the string exactly as it was, so all texts have to be checked before
      // the first byte is appended, or the addition has to be undone.
      EXPECT_EQ(out, "before");
    }
    std::string out = "before";
    // The tags are checked even when there are no pairs to write.
    EXPECT_FALSE(write_tbx(out, {}, {bad, "qga"}));
    EXPECT_FALSE(write_tbx(out, {}, {"en", bad}));
    EXPECT_EQ(out, "before");
  }
}

TEST(TbxTest, RefusesLanguageTagsReadingCannotTellApart) {
  // Tags compare without case, so QGA and qga are one language and a section could belong to
  // either side. An empty tag is refused on either side.
  const TbxLanguages ambiguous[] = {{"", "qga"}, {"en", ""}, {"QGA", "qga"}};
  for (const TbxLanguages& languages : ambiguous) {
    std::string out;
    EXPECT_FALSE(write_tbx(out, {}, languages))
        << languages.english << " " << languages.galactic;
    EXPECT_EQ(out, "");
  }
}

TEST(TbxTest, EveryCutDocumentIsRefused) {
  const TermPair pairs[] = {{0, "fish & chips", "\U0001F47D", "a note"}};
  std::string xml;
  ASSERT_TRUE(write_tbx(xml, pairs, {}));
  // Leaves out what follows the last closing bracket. A document that lacks only its final line
  // feed is still complete and would be read.
  const std::size_t whole = xml.rfind('>') + 1;
  // Goes from the empty text to the one that lacks only the final bracket. Some cuts fall inside a
  // tag, a reference or the bytes of a single character, and in the later ones the only entry is
  // already complete.
  for (std::size_t size = 0; size < whole; ++size) {
    SCOPED_TRACE(size);
    const Reading reading = read(std::string_view(xml).substr(0, size));
    EXPECT_EQ(reading.rows, Rows{});
    // One problem for each cut: the reader stops at the first cause and does not also report the
    // entry it was in.
    EXPECT_EQ(reading.faults.size(), 1u);
  }
}

}  // namespace
}  // namespace kez::glossary
