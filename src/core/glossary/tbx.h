// TermBase eXchange (TBX, ISO 30042) glossaries, as terminology tools export
// them: reading the term pairs of a TBX document, and writing pairs as one.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kez::glossary {

/// One entry of a glossary: a term in each of the two languages, and a note.
struct TermPair {
  /// 1-based line of the input where its entry begins (0 when unknown).
  std::size_t line = 0;
  std::string english, galactic, note;
};

/// Something wrong in the input, as a 1-based line (0 when it concerns the
/// whole input) and a short lower-case phrase.
struct TbxProblem {
  std::size_t line = 0;
  std::string message;
};

/// The language tags a TBX file gives its two languages (compared
/// case-insensitively, and a tag matches its own subtags: "en" matches
/// "en-US", "en-GB").
struct TbxLanguages {
  std::string english = "en";
  std::string galactic = "qga";  // a private-use code (ISO 639 reserves qaa-qtz)
};

/// Reads the term entries of the TBX document `xml` and appends what is wrong
/// in it to `problems` (whose earlier entries are kept). Memory use is linear
/// in the size of `xml`; any bytes are read safely.
///
/// Two shapes are read, chosen by the root element:
///   <martif> (TBX v2): <text><body><termEntry><langSet xml:lang="..."> holding
///       <tig><term> or the older <ntig><termGrp><term>;
///   <tbx> (TBX v3): <text><body><conceptEntry><langSec xml:lang="...">
///       holding <termSec><term>.
/// Elements are found by these names, directly inside one another; namespace
/// declarations are ignored, and other elements (a <back>, <descrip>s, admin
/// data, langSets of other languages) are skipped.
///
/// A language section belongs to the language whose tag in `languages`
/// matches its xml:lang: equal to it, or beginning with it and a "-", with the
/// ASCII letters compared case-insensitively ("en" matches "EN" and "en-GB",
/// not "eng"). When both tags match, the longer one wins, and English when
/// they are equal. A section without xml:lang belongs to neither.
///
/// Each entry whose sections hold a <term> in both languages gives one
/// TermPair, on the line of the entry's start tag: the first term of each
/// language in document order (an empty term counts), and as its note the
/// first <note> in document order that is a child of the entry, of the
/// section of either chosen term, or of the element holding that term (tig,
/// ntig or its termGrp, termSec); empty when there is none. An entry without
/// an English term, a galactic term, or either, is skipped with the problem
/// "entry without an English term", "entry without a galactic term" or
/// "entry without an English or a galactic term", on the entry's line.
///
/// The text of a term or a note is all the character data within it, in
/// order: that of elements inside it (<hi>, <ph>, ...) and CDATA sections
/// included. The predefined entities (&amp; &lt; &gt; &quot; &apos;) and
/// character references (&#233; &#xE9;) to characters XML allows are decoded;
/// any other "&" stays as it is written. White space (space, tab, line feed,
/// carriage return) written as itself at the start and end of the text is
/// trimmed; written as a character reference (&#32;) it is kept, so
/// `write_tbx` can keep it. Line ends inside are read as line feeds, as XML
/// reads them. The bytes are passed through as the document holds them: the
/// document is taken as UTF-8 and its UTF-8 is not checked.
///
/// The whole document is refused, nothing is read and one problem is given,
/// when it:
///   - starts with a UTF-16 or UTF-32 byte order mark, or declares an encoding
///     other than UTF-8 (or its subset US-ASCII): "document encoding is not
///     utf-8", line 0;
///   - holds a NUL byte, which XML cannot hold: "nul byte in the document", on
///     its line;
///   - is XML that pugixml cannot parse: pugixml's description of the fault
///     in lower case ("start-end tags mismatch", "error parsing start element
///     tag", ...), on the line where pugixml found it (line 0 for "no
///     document element found"). pugixml is lenient: text after the root
///     element, for one, is ignored;
///   - has a document type declaration (<!DOCTYPE ...>), anywhere: "a document
///     type declaration is refused", on its line. So no entity a document
///     declares is ever expanded (no "billion laughs") and no external entity
///     or DTD is ever looked at. The declaration itself is not interpreted
///     either: pugixml only checks its syntax, never loads anything, and knows
///     no entities but the predefined ones;
///   - has a second element at the top level: "a second root element", on its
///     line;
///   - has a root element other than <martif> and <tbx>: "root element is
///     neither martif nor tbx", on its line.
std::vector<TermPair> read_tbx(std::string_view xml, const TbxLanguages& languages,
                               std::vector<TbxProblem>& problems);

/// Appends to `out` a TBX v2 document of `pairs`, in order, with the language
/// tags of `languages`, so that `read_tbx` with the same `languages` reads
/// back the same english, galactic and note texts, byte for byte. Returns
/// true when it did.
///
/// The document, in UTF-8 and with a line feed after each element and each
/// element indented by two spaces a level:
///   <?xml version="1.0" encoding="UTF-8"?>
///   <martif type="TBX" xml:lang="[english tag]">
///     <martifHeader><fileDesc><sourceDesc><p>kez language file</p>...
///     <text><body>
///       <termEntry id="e1"> (counted from 1), holding the pair's <note>
///       unless its note is empty, then a <langSet xml:lang="[tag]"><tig>
///       <term>[term]</term></tig></langSet> for English, then for galactic.
/// A pair's `line` is not written. In text, "&", "<" and ">" are written as
/// entities, and so are every carriage return and line feed and the white
/// space at the start and end of a text (as character references), so the
/// document keeps one element a line and reading keeps that white space. In
/// attributes, "&", "<", ">", a double quote, tab, line feed and carriage
/// return are written as entities.
///
/// Writes nothing and returns false when a term, a note or a language tag
/// does not pass `tbx_can_hold`, when a language tag is empty, or when the
/// two tags are the same (compared case-insensitively), since reading could
/// not tell the languages apart.
bool write_tbx(std::string& out, std::span<const TermPair> pairs,
               const TbxLanguages& languages);

/// True when `text` can be written in an XML 1.0 document: it is valid UTF-8
/// (no overlong forms, no surrogates, nothing past U+10FFFF) and holds only
/// characters XML 1.0 allows: no NUL nor other C0 control character but tab,
/// line feed and carriage return, and neither U+FFFE nor U+FFFF.
bool tbx_can_hold(std::string_view text);

}  // namespace kez::glossary
