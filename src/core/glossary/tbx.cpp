// TBX glossaries: reading term pairs out of a pugixml tree, and writing them.
#include "core/glossary/tbx.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>

#include "core/ascii_case.h"
#include "core/text/unicode.h"

namespace kez::glossary {
namespace {

/// The white space of XML: space, tab, line feed and carriage return.
constexpr std::string_view kXmlWhiteSpace = " \t\n\r";

constexpr std::string_view kDoctypeRefused = "a document type declaration is refused";
constexpr std::string_view kNotUtf8 = "document encoding is not utf-8";

/// True when the code point `c` is a character XML 1.0 allows.
constexpr bool is_xml_character(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

/// The value of `c` as a digit in base 16 (`hexadecimal`) or 10; -1 when it
/// is none.
int digit_value(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hexadecimal && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hexadecimal && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Reads the reference at the start of `text`, which begins with "&": a
/// predefined entity, or a character reference to a character XML allows.
/// Returns its length, ";" included, and sets `c` to the character it stands
/// for; 0 when `text` begins with no such reference. Looks no further than
/// the name of the reference, so that reading a whole text stays linear.
std::size_t read_reference(std::string_view text, char32_t& c) {
  static constexpr std::pair<std::string_view, char32_t> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [entity, character] : kEntities) {
    if (text.starts_with(entity)) {
      c = character;
      return entity.size();
    }
  }
  if (!text.starts_with("&#")) return 0;
  std::size_t end = 2;
  const bool hexadecimal = end < text.size() && text[end] == 'x';
  if (hexadecimal) ++end;
  const std::size_t digits_begin = end;
  char32_t value = 0;
  for (; end < text.size() && text[end] != ';'; ++end) {
    const int digit = digit_value(text[end], hexadecimal);
    if (digit < 0) return 0;
    value = value * (hexadecimal ? 16 : 10) + static_cast<char32_t>(digit);
    if (value > 0x10FFFF) return 0;
  }
  if (end == digits_begin || end == text.size() || !is_xml_character(value)) return 0;
  c = value;
  return end + 1;
}

/// The text of an element, gathered piece by piece, with the white space
/// written as itself at either end left out. `kept_begin_` and `kept_end_`
/// bound the stretch of `text_` from its first to its last byte that is either
/// no white space or came from a reference.
class ElementText {
 public:
  /// Adds character data as the document writes it, references decoded.
  void add_character_data(std::string_view raw) {
    for (;;) {
      const std::size_t amp = raw.find('&');
      add_literal(raw.substr(0, amp));
      if (amp == std::string_view::npos) return;
      raw.remove_prefix(amp);
      char32_t c = 0;
      const std::size_t length = read_reference(raw, c);
      if (length == 0) {  // no reference: the "&" is text
        add_literal(raw.substr(0, 1));
        raw.remove_prefix(1);
        continue;
      }
      keep_from(text_.size());
      unicode::encode(c, text_);
      keep_to(text_.size());
      raw.remove_prefix(length);
    }
  }

  /// Adds text that holds no references (a CDATA section).
  void add_literal(std::string_view literal) {
    const std::size_t first = literal.find_first_not_of(kXmlWhiteSpace);
    if (first != std::string_view::npos) {
      keep_from(text_.size() + first);
      keep_to(text_.size() + literal.find_last_not_of(kXmlWhiteSpace) + 1);
    }
    text_ += literal;
  }

  /// The text gathered, white space and all.
  std::string whole() && { return std::move(text_); }

  /// The text gathered, without the white space written at either end.
  std::string trimmed() && {
    if (kept_begin_ >= kept_end_) return {};
    text_.resize(kept_end_);
    text_.erase(0, kept_begin_);
    return std::move(text_);
  }

 private:
  void keep_from(std::size_t offset) { kept_begin_ = std::min(kept_begin_, offset); }
  void keep_to(std::size_t offset) { kept_end_ = std::max(kept_end_, offset); }

  std::string text_;
  std::size_t kept_begin_ = std::string::npos;
  std::size_t kept_end_ = 0;
};

/// The node after `node` in document order that lies within `root`, or none.
/// Walks without recursion, so however deep elements nest, the stack does not
/// grow.
pugi::xml_node next_within(pugi::xml_node node, pugi::xml_node root) {
  if (pugi::xml_node child = node.first_child()) return child;
  for (; node && node != root; node = node.parent()) {
    if (pugi::xml_node sibling = node.next_sibling()) return sibling;
  }
  return {};
}

/// The text of `element` as `read_tbx` reads terms and notes. The tree is
/// parsed without decoding references, so that the reference kind of white
/// space can be told from the written kind here.
std::string text_of(pugi::xml_node element) {
  ElementText text;
  for (pugi::xml_node node = element.first_child(); node;
       node = next_within(node, element)) {
    if (node.type() == pugi::node_pcdata) text.add_character_data(node.value());
    if (node.type() == pugi::node_cdata) text.add_literal(node.value());
  }
  return std::move(text).trimmed();
}

/// The value of the attribute `name` of `element`, references decoded and
/// nothing trimmed.
std::string attribute_of(pugi::xml_node element, const char* name) {
  ElementText text;
  text.add_character_data(element.attribute(name).value());
  return std::move(text).whole();
}

/// Lines of a text by the byte offsets within it, counted from where the
/// previous question left off, so that asking in order costs one pass.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}

  /// The 1-based line on which the byte at `offset` stands; 0 for a negative
  /// offset (pugixml's "unknown").
  std::size_t line_at(std::ptrdiff_t offset) {
    if (offset < 0) return 0;
    const std::size_t target = std::min(static_cast<std::size_t>(offset), text_.size());
    if (target < counted_to_) {
      counted_to_ = 0;
      line_ = 1;
    }
    line_ += static_cast<std::size_t>(
        std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_to_),
                   text_.begin() + static_cast<std::ptrdiff_t>(target), '\n'));
    counted_to_ = target;
    return line_;
  }

  std::size_t line_of(pugi::xml_node node) { return line_at(node.offset_debug()); }

 private:
  std::string_view text_;
  std::size_t counted_to_ = 0;
  std::size_t line_ = 1;
};

/// True when the xml:lang `tag` is `language` or one of its subtags.
bool tag_matches(std::string_view tag, std::string_view language) {
  if (language.empty() || !starts_with(tag, language, Case::fold)) return false;
  return tag.size() == language.size() || tag[language.size()] == '-';
}

enum class Language { neither, english, galactic };

/// The language a section with the xml:lang `tag` belongs to.
Language language_of(std::string_view tag, const TbxLanguages& languages) {
  const bool english = tag_matches(tag, languages.english);
  const bool galactic = tag_matches(tag, languages.galactic);
  if (english && galactic) {
    return languages.english.size() >= languages.galactic.size() ? Language::english
                                                                 : Language::galactic;
  }
  if (english) return Language::english;
  if (galactic) return Language::galactic;
  return Language::neither;
}

/// The element names of one shape of TBX.
struct Shape {
  const char* entry;
  const char* section;
  const char* term_holder;   ///< holds the term directly
  const char* group_holder;  ///< holds a group that holds the term; null when none
  const char* group;
};

constexpr Shape kMartifShape{"termEntry", "langSet", "tig", "ntig", "termGrp"};
constexpr Shape kTbxShape{"conceptEntry", "langSec", "termSec", nullptr, nullptr};

/// A term found in an entry, with the elements whose notes count for it.
struct FoundTerm {
  pugi::xml_node term, section, holder, group;
};

/// The first term of `section` in document order, by the names of `shape`.
FoundTerm first_term_of(pugi::xml_node section, const Shape& shape) {
  for (pugi::xml_node holder : section.children()) {
    const std::string_view name = holder.name();
    if (name == shape.term_holder) {
      if (pugi::xml_node term = holder.child("term")) return {term, section, holder, {}};
    } else if (shape.group_holder != nullptr && name == shape.group_holder) {
      pugi::xml_node group = holder.child(shape.group);
      if (pugi::xml_node term = group.child("term")) {
        return {term, section, holder, group};
      }
    }
  }
  return {};
}

/// The first <note> in document order that is a child of one of `parents`.
pugi::xml_node first_note_of(std::initializer_list<pugi::xml_node> parents) {
  pugi::xml_node first;
  for (pugi::xml_node parent : parents) {
    pugi::xml_node note = parent.child("note");
    if (note && (!first || note.offset_debug() < first.offset_debug())) first = note;
  }
  return first;
}

/// The problem of an entry that lacks the English term, the galactic term or
/// both, given whether it has each.
const char* missing_terms_message(bool has_english, bool has_galactic) {
  if (!has_english && !has_galactic) return "entry without an English or a galactic term";
  return has_english ? "entry without a galactic term" : "entry without an English term";
}

/// Reads the entries of a parsed document with the root `root` of `shape`.
std::vector<TermPair> read_entries(pugi::xml_node root, const Shape& shape,
                                   const TbxLanguages& languages, LineCounter& lines,
                                   std::vector<TbxProblem>& problems) {
  std::vector<TermPair> pairs;
  for (pugi::xml_node entry : root.child("text").child("body").children(shape.entry)) {
    FoundTerm english, galactic;
    for (pugi::xml_node section : entry.children(shape.section)) {
      FoundTerm* wanted = nullptr;
      switch (language_of(attribute_of(section, "xml:lang"), languages)) {
        case Language::english:
          wanted = &english;
          break;
        case Language::galactic:
          wanted = &galactic;
          break;
        case Language::neither:
          break;
      }
      if (wanted != nullptr && !wanted->term) *wanted = first_term_of(section, shape);
    }
    const std::size_t line = lines.line_of(entry);
    if (!english.term || !galactic.term) {
      problems.push_back(
          {line, missing_terms_message(!english.term.empty(), !galactic.term.empty())});
      continue;
    }
    const pugi::xml_node note =
        first_note_of({entry, english.section, english.holder, english.group,
                       galactic.section, galactic.holder, galactic.group});
    pairs.push_back({line, text_of(english.term), text_of(galactic.term),
                     note ? text_of(note) : std::string()});
  }
  return pairs;
}

/// True when `encoding`, as an XML declaration names it, is UTF-8 or US-ASCII.
bool names_utf8(std::string_view encoding) {
  return equal_folded(encoding, "utf-8") || equal_folded(encoding, "us-ascii");
}

/// True when `xml` starts with a byte order mark of UTF-16 or UTF-32.
bool starts_with_wide_byte_order_mark(std::string_view xml) {
  using namespace std::string_view_literals;
  return xml.starts_with("\xFE\xFF"sv) || xml.starts_with("\xFF\xFE"sv) ||
         xml.starts_with("\x00\x00\xFE\xFF"sv);
}

/// The problem that refuses the parsed document `document` as a whole, if any.
std::optional<TbxProblem> refusal_of(const pugi::xml_document& document,
                                     LineCounter& lines) {
  pugi::xml_node root;
  for (pugi::xml_node node : document.children()) {
    switch (node.type()) {
      case pugi::node_doctype:
        return TbxProblem{lines.line_of(node), std::string(kDoctypeRefused)};
      case pugi::node_declaration:
        if (!names_utf8(node.attribute("encoding").as_string("utf-8"))) {
          return TbxProblem{0, std::string(kNotUtf8)};
        }
        break;
      case pugi::node_element:
        if (root) return TbxProblem{lines.line_of(node), "a second root element"};
        root = node;
        break;
      default:
        break;
    }
  }
  const std::string_view root_name = root.name();
  if (root_name != "martif" && root_name != "tbx") {
    return TbxProblem{lines.line_of(root), "root element is neither martif nor tbx"};
  }
  return std::nullopt;
}

/// Parses `xml` into `document`. Returns the problem that refuses it as a
/// whole, if any; then `document` is not to be read.
std::optional<TbxProblem> load_document(std::string_view xml,
                                        pugi::xml_document& document,
                                        LineCounter& lines) {
  if (starts_with_wide_byte_order_mark(xml)) return TbxProblem{0, std::string(kNotUtf8)};
  if (const std::size_t nul = xml.find('\0'); nul != std::string_view::npos) {
    return TbxProblem{lines.line_at(static_cast<std::ptrdiff_t>(nul)),
                      "nul byte in the document"};
  }
  // References are decoded by `text_of`, not by pugixml (see there). The
  // document type declaration is kept as a node only to be found and refused:
  // pugixml reads nothing it declares, and never opens a file or address.
  // White space between elements is kept: inside a term it is text.
  constexpr unsigned kOptions = (pugi::parse_default & ~pugi::parse_escapes) |
                                pugi::parse_ws_pcdata | pugi::parse_declaration |
                                pugi::parse_doctype;
  const pugi::xml_parse_result parsed =
      document.load_buffer(xml.data(), xml.size(), kOptions, pugi::encoding_utf8);
  if (!parsed) {
    std::string message = parsed.description();
    std::transform(message.begin(), message.end(), message.begin(), [](char c) {
      return static_cast<char>(fold_byte(static_cast<unsigned char>(c)));
    });
    const std::size_t line = parsed.status == pugi::status_no_document_element
                                 ? 0
                                 : lines.line_at(parsed.offset);
    return TbxProblem{line, std::move(message)};
  }
  return refusal_of(document, lines);
}

/// Appends `text` to `out` escaped for an attribute value in double quotes, or
/// for character data, so that `read_tbx` reads back `text` as it is.
void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
  const std::size_t first = text.find_first_not_of(kXmlWhiteSpace);
  const std::size_t inner_begin = first == std::string_view::npos ? text.size() : first;
  const std::size_t inner_end = first == std::string_view::npos
                                    ? text.size()
                                    : text.find_last_not_of(kXmlWhiteSpace) + 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool outer = i < inner_begin || i >= inner_end;
    switch (const char c = text[i]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '"':
        out += in_attribute ? "&quot;" : "\"";
        break;
      case '\t':
        out += in_attribute || outer ? "&#9;" : "\t";
        break;
      case ' ':
        out += !in_attribute && outer ? "&#32;" : " ";
        break;
      default:
        out += c;
    }
  }
}

/// Appends `indent` levels of indentation, `<name>`, `text` as character data,
/// `</name>` and a line feed to `out`.
void append_text_element(std::string& out, std::size_t indent, std::string_view name,
                         std::string_view text) {
  out.append(2 * indent, ' ');
  out.append("<").append(name).append(">");
  append_escaped(out, text, false);
  out.append("</").append(name).append(">\n");
}

/// Appends one <langSet> of `term` with the language tag `tag` to `out`.
void append_language_set(std::string& out, std::string_view tag, std::string_view term) {
  out += "        <langSet xml:lang=\"";
  append_escaped(out, tag, true);
  out += "\">\n          <tig>\n";
  append_text_element(out, 6, "term", term);
  out += "          </tig>\n        </langSet>\n";
}

}  // namespace

std::vector<TermPair> read_tbx(std::string_view xml, const TbxLanguages& languages,
                               std::vector<TbxProblem>& problems) {
  LineCounter lines(xml);
  pugi::xml_document document;
  if (std::optional<TbxProblem> refusal = load_document(xml, document, lines)) {
    problems.push_back(std::move(*refusal));
    return {};
  }
  const pugi::xml_node root = document.document_element();
  const Shape& shape =
      std::string_view(root.name()) == "martif" ? kMartifShape : kTbxShape;
  return read_entries(root, shape, languages, lines, problems);
}

bool write_tbx(std::string& out, std::span<const TermPair> pairs,
               const TbxLanguages& languages) {
  if (languages.english.empty() || languages.galactic.empty() ||
      equal_folded(languages.english, languages.galactic) ||
      !tbx_can_hold(languages.english) || !tbx_can_hold(languages.galactic)) {
    return false;
  }
  for (const TermPair& pair : pairs) {
    if (!tbx_can_hold(pair.english) || !tbx_can_hold(pair.galactic) ||
        !tbx_can_hold(pair.note)) {
      return false;
    }
  }
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"";
  append_escaped(out, languages.english, true);
  out +=
      "\">\n"
      "  <martifHeader>\n"
      "    <fileDesc>\n"
      "      <sourceDesc>\n"
      "        <p>kez language file</p>\n"
      "      </sourceDesc>\n"
      "    </fileDesc>\n"
      "  </martifHeader>\n"
      "  <text>\n"
      "    <body>\n";
  std::size_t number = 0;
  for (const TermPair& pair : pairs) {
    out += "      <termEntry id=\"e";
    out += std::to_string(++number);
    out += "\">\n";
    if (!pair.note.empty()) append_text_element(out, 4, "note", pair.note);
    append_language_set(out, languages.english, pair.english);
    append_language_set(out, languages.galactic, pair.galactic);
    out += "      </termEntry>\n";
  }
  out +=
      "    </body>\n"
      "  </text>\n"
      "</martif>\n";
  return true;
}

bool tbx_can_hold(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t c = lead;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07, smallest = 0x10000;
    } else if (lead >= 0x80) {
      return false;  // a continuation byte, or a lead byte no character has
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (c < smallest || !is_xml_character(c)) return false;
    i += length;
  }
  return true;
}

}  // namespace kez::glossary
