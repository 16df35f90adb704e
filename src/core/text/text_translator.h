// The translation that keeps the text: the input with each translated word
// replaced by its translation and every other byte copied as it is, words
// found and looked up by the Unicode rules of text mode.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/engine.h"
#include "core/text/compiled_dictionary.h"
#include "core/text/words.h"

namespace kez {

/// What becomes of the words the dictionary lacks.
enum class Misses : std::uint8_t {
  copied,     // copied as they are
  bracketed,  // written in square brackets when they hold a letter (kezcat -m)
  listed,     // written alone, one to a line, and nothing else (kezcat -l)
};

/// How a text is translated when it is kept.
struct TextRules {
  KeyUse keys = KeyUse::exact_then_folded;
  Misses misses = Misses::copied;
};

/// Translates one text, kept, into a sink. Lines are translated apart:
/// nothing joins across a line feed. A run of text without white space is
/// held whole until it ends, so memory is bounded by the longest such run
/// and the output buffer (about 1 MiB).
///
/// The dictionary and the sink must outlive the engine. Out of memory, a
/// call throws std::bad_alloc and the engine may not be used further.
class TextTranslator final : public Engine {
 public:
  TextTranslator(std::shared_ptr<const CompiledDictionary> dict, TextRules rules,
                 ByteSink& sink);

  std::span<char> input_space() override;
  void commit(std::size_t n) override;
  /// Translates what is left; `closing_break` adds a line feed (a kept text
  /// asks for none).
  void finish(bool closing_break) override;
  void cut_short() override;
  void flush() override;

 private:
  /// One piece of a word that is translated by its parts: bytes of the run,
  /// replaced by a translation in `found_` or left as they are.
  struct Piece {
    std::size_t from = 0, to = 0;  // in the run
    std::size_t found_at = 0, found_size = 0;
    bool translated = false;
    bool kept_ending = false;  // the 's kept after a translated part
  };

  /// Translates [p, end), which ends at white space or at the end of the text.
  void translate(const char* p, const char* end);
  /// Translates one run of text without white space whose characters
  /// `chars` gives (the bytes themselves for ASCII, else decoded).
  template <class Chars>
  void translate_run(const Chars& chars, std::string_view run);
  /// Translates the word of characters [first, last) of the run; `joined`
  /// tells whether joiners lie within it.
  template <class Chars>
  void translate_word(const Chars& chars, std::string_view run, std::size_t first,
                      std::size_t last, bool joined);
  /// Appends to `found_` the translation of the text `form` by its keys,
  /// with its capitals; false, appending nothing, when it has none.
  /// `known_ascii` says the form is ASCII without looking.
  bool look_up(std::string_view form, bool known_ascii = false);
  /// Translates a word with no match as a whole by its parts: an ending 's
  /// kept, or the parts between hyphens. Adds the pieces to `pieces_`.
  template <class Chars>
  void translate_parts(const Chars& chars, std::string_view run, std::size_t first,
                       std::size_t last);
  /// As `translate_parts`, for the part before an ending 's; returns false
  /// when the word does not end so.
  template <class Chars>
  bool translate_possessive(const Chars& chars, std::string_view run, std::size_t first,
                            std::size_t last, bool hyphens);

  /// Writes `with` in place of the text's bytes [from, to), after the bytes
  /// before them not yet written.
  void replace(const char* from, const char* to, std::string_view with);
  /// Writes the text's bytes [from, to), a miss, as the rules say.
  void miss(const char* from, const char* to);
  void put(std::string_view bytes) {
    if (bytes.size() > out_room_) return put_far(bytes);
    std::memcpy(out_end_, bytes.data(), bytes.size());
    out_end_ += bytes.size();
    out_room_ -= bytes.size();
  }
  void put(const char* from, const char* to) {
    put(std::string_view(from, static_cast<std::size_t>(to - from)));
  }
  /// `put` for bytes the output buffer has no room for.
  void put_far(std::string_view bytes);
  /// The translation of the text `form` by its keys, with its capitals, or
  /// nothing: a view into the dictionary or into `capitals_`, valid until
  /// the next lookup. `known_ascii` says the form is ASCII without looking.
  std::optional<std::string_view> translation_of(std::string_view form, bool known_ascii);

  std::shared_ptr<const CompiledDictionary> dict_;
  TextRules rules_;
  ByteSink& sink_;
  /// Makes the input buffer `size` bytes long, keeping what it holds.
  void grow_input(std::size_t size);

  std::unique_ptr<char[]> in_;  // the text not yet translated, then room for more
  std::size_t in_size_ = 0;
  std::size_t kept_ = 0;             // bytes of `in_` not yet translated
  const char* unwritten_ = nullptr;  // the text from here on is not written yet
  std::unique_ptr<char[]> out_;      // translated text not yet handed on
  char* out_end_ = nullptr;
  std::size_t out_room_ = 0;
  std::string capitals_;  // a translation with a word's capitals // translated text not
                          // yet handed on
  std::vector<words::Char> chars_;         // the characters of the run being translated
  std::vector<std::uint32_t> scheme_end_;  // for finding a URL's scheme in it
  std::vector<Piece> pieces_;              // the pieces of a word translated by its parts
  std::string found_;                      // translations with capitals
  std::string key_;                        // a key being made
  std::string exact_;                      // an exact key being made
  bool after_capital_word_ = false;  // white space since a word with a capital first
};

/// The translation that keeps the text as a `Translator`: engines over one
/// compiled dictionary, cut after a chunk's last line feed only.
class TextKeepingTranslator final : public Translator {
 public:
  TextKeepingTranslator(std::shared_ptr<const CompiledDictionary> dict, TextRules rules)
      : dict_(std::move(dict)), rules_(rules) {}
  std::unique_ptr<Engine> engine(ByteSink& sink) const override {
    return std::make_unique<TextTranslator>(dict_, rules_, sink);
  }
  std::size_t cut_point(const char* p, std::size_t n) const override;
  bool ends_at_ctrl_z() const override { return false; }

 private:
  std::shared_ptr<const CompiledDictionary> dict_;
  TextRules rules_;
};

}  // namespace kez
