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
#include "core/text/char_facts.h"
#include "core/text/compiled_dictionary.h"
#include "core/text/word_forms.h"
#include "core/text/words.h"

namespace kez {

namespace run_scan {
struct Masks64;
}

/// What becomes of the words the dictionary lacks.
enum class Misses : std::uint8_t {
  copied,     // copied as they are
  bracketed,  // written in square brackets when they hold a letter (kezcat -m)
  listed,     // written alone, one to a line, and nothing else (kezcat -l)
  noted,      // copied, and where each that holds a letter was written noted
};

/// Where a word the dictionary lacks lies in a translation: its first byte
/// and its size.
struct MissAt {
  std::uint64_t at = 0, size = 0;
  bool operator==(const MissAt&) const = default;
};

/// How a text is translated when it is kept.
struct TextRules {
  KeyUse keys = KeyUse::exact_then_folded;
  Misses misses = Misses::copied;
};

class AsciiChars;

/// Translates one text, kept, into a sink. Lines are translated apart:
/// nothing joins across a line feed. A run of text without white space is
/// held whole until it ends, and so is a stretch of text that may be the
/// beginning of a phrase, so memory is bounded by the longest such run or
/// phrase and the output buffer (about 1 MiB).
///
/// The dictionary and the sink must outlive the engine. Out of memory, a
/// call throws std::bad_alloc and the engine may not be used further.
class TextTranslator final : public Engine {
 public:
  TextTranslator(std::shared_ptr<const CompiledDictionary> dict, TextRules rules,
                 ByteSink& sink);
  /// As above, on the forms of a dictionary built once for many engines;
  /// `misses` as in `TextRules`, the keys those of `forms`.
  TextTranslator(std::shared_ptr<const WordForms> forms, Misses misses, ByteSink& sink);

  std::span<char> input_space() override;
  void commit(std::size_t n) override;
  /// Translates what is left; `closing_break` adds a line feed (a kept text
  /// asks for none).
  void finish(bool closing_break) override;
  void cut_short() override;
  void flush() override;

  /// With `Misses::noted`, where each miss that holds a letter was written,
  /// in the order written, since the engine began (the words `bracketed`
  /// would bracket).
  const std::vector<MissAt>& noted() const { return noted_; }

 private:
  /// One piece of a word that is translated by its parts: bytes of the run,
  /// replaced by a translation in `found_` or left as they are.
  struct Piece {
    std::size_t from = 0, to = 0;  // in the run
    std::size_t found_at = 0, found_size = 0;
    bool translated = false;
    bool kept_ending = false;  // the 's kept after a translated part
  };

  /// Translates [p, end), which ends at white space or at the end of the
  /// text (`final`). Where a phrase may begin that the text might go on past
  /// `end`, stops before the run it begins in: `hold_` says where.
  void translate(const char* p, const char* end, bool final) {
    text_end_ = end;
    text_final_ = final;
    translate_(*this, p, end);
  }
  /// `translate`, finding runs by `Scan`'s masks (see run_scan.h).
  template <class Scan>
  void translate_with(const char* p, const char* end);
  /// The `translate_with` of each scan, for `translate_`.
  struct Scans;
  /// `translate_with` for the scan the processor allows.
  void (*translate_)(TextTranslator& t, const char* p, const char* end) = nullptr;
  /// Translates a run of ASCII text without white space that holds no
  /// joiner and nothing copied whole (`run_scan::plain`): its words are its
  /// runs of letters and digits. `dot` says it holds a full stop.
  void translate_plain_run(std::string_view run, bool dot);
  /// Translates the runs that start at `q`, at a run's first byte, and end
  /// within 64 bytes, with the white space after each, up to the first that
  /// holds a character that is not ASCII; returns where it stopped, or null
  /// when the first run goes on past the 64 bytes.
  template <class Scan>
  const char* translate_block(const char* q, const char* end);
  /// Decodes `run` into `chars_`; false, at the first, when it holds white
  /// space.
  bool decode_run(std::string_view run);
  /// Translates `run`, which holds no @, colon, "www." or ASCII joiner, when
  /// it is one word of two characters or more, perhaps with punctuation
  /// around it, and the word is among the forms or settled as missed by
  /// them; else (and for a run of a phrase already written, or one whose
  /// word may begin a phrase) does nothing and returns false, for the
  /// careful path. The forms must be usable.
  bool translate_lone_word(std::string_view run);
  /// Translates the word [first, last) of a plain run.
  void plain_word(const AsciiChars& chars, std::string_view run, std::size_t first,
                  std::size_t last, bool dot);
  /// Translates one run of text without white space whose characters
  /// `chars` gives (the bytes themselves for ASCII, else decoded).
  template <class Chars>
  void translate_run(const Chars& chars, std::string_view run);
  /// Translates the word of characters [first, last) of the run; `joined`
  /// tells whether joiners lie within it.
  template <class Chars>
  void translate_word(const Chars& chars, std::string_view run, std::size_t first,
                      std::size_t last, bool joined);
  /// True when the word of characters [first, last) is a letter of an
  /// abbreviation or an initial, which stays as it is.
  template <class Chars>
  bool kept_letter(const Chars& chars, std::size_t first, std::size_t last) const;
  /// Notes, at the end of a run, whether it ended in the word [first, last)
  /// with a capital as its first letter (`ends_in_word` false: it did not).
  template <class Chars>
  void note_run_end(const Chars& chars, bool ends_in_word, std::size_t first,
                    std::size_t last);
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

  /// What trying the phrases at a word gave.
  enum class PhraseTry : std::uint8_t { none, more, found };
  /// Tries the phrases that begin with the word [word, word_end), which ends
  /// its run: the longest that matches, in `phrase_` (`found`); `more` when
  /// a phrase might go on past the text held.
  PhraseTry try_phrase(const char* word, const char* word_end);
  /// False when no phrase can begin with the ASCII word [word, word + n) (of
  /// letters and digits, with joiners between them), which ends its run: a
  /// quick test by the table's filters, true when they cannot tell.
  bool may_begin_phrase(const char* word, std::size_t n) const;
  /// The part of `may_begin_phrase` after the first word, whose folded key
  /// begins with `key` and has `n` bytes, passed the first test: the word
  /// after the spaces and tabs from `g` on.
  bool may_follow_in_phrase(std::uint64_t key, std::size_t n, const char* g) const;
  /// As `may_begin_phrase` for the word [word, word_end) of the 64 bytes at
  /// `q` whose masks are `m`, reading the word after it by the masks where
  /// it lies before bit `done`, the end of the runs held whole.
  bool may_begin_phrase_in(const run_scan::Masks64& m, const char* q, unsigned word,
                           unsigned word_end, unsigned done) const;
  /// Of the 64 bytes at `q` whose masks are `m`, the words (`words`, those
  /// of the runs `runs` taken by the quick path) that begin a run whose last
  /// word ends it before a space or a tab and may begin a phrase, as bits
  /// at their first bytes; `done` as above.
  std::uint64_t phrase_runs_in(const run_scan::Masks64& m, const char* q,
                               std::uint64_t runs, std::uint64_t words,
                               unsigned done) const;
  /// The end of the word the run at `p` begins with, as the word rules find
  /// it there, or `p` when it begins with none; `whole` tells whether the
  /// word is the whole run.
  const char* head_word(const char* p, bool& whole);
  /// The characters of a run, as `translate_run` reads them, up to where a
  /// part copied whole begins (an address, a URL), or `chars.size()`.
  template <class Chars>
  std::size_t set_aside_from(const Chars& chars);

  /// Writes `with` in place of the text's bytes [from, to), after the bytes
  /// before them not yet written; `padded` says `with` may be read 16 bytes
  /// past its end.
  void replace(const char* from, const char* to, std::string_view with, bool padded) {
    if (misses_ != Misses::listed) {
      // The text before it lies in the input buffer, whose slack may be read.
      put_padded({unwritten_, static_cast<std::size_t>(from - unwritten_)});
      if (padded) {
        put_padded(with);
      } else {
        put(with);
      }
    }
    unwritten_ = to;
  }
  /// Writes the text's bytes [from, to), a miss, as the rules say.
  void miss(const char* from, const char* to);
  void put(std::string_view bytes) {
    if (bytes.size() > out_room_) return put_far(bytes);
    std::memcpy(out_end_, bytes.data(), bytes.size());
    out_end_ += bytes.size();
    out_room_ -= bytes.size();
  }
  /// `put` of bytes that may be read 16 bytes past their end: a short
  /// stretch is copied in moves of 16 bytes.
  void put_padded(std::string_view bytes) {
    const std::size_t n = bytes.size();
    if (n <= 16 && out_room_ >= 16) {
      std::memcpy(out_end_, bytes.data(), 16);
    } else if (n <= 64 && out_room_ >= 64) {
      for (std::size_t at = 0; at < n; at += 16)
        std::memcpy(out_end_ + at, bytes.data() + at, 16);
    } else {
      return put(bytes);
    }
    out_end_ += n;
    out_room_ -= n;
  }
  void put(const char* from, const char* to) {
    put(std::string_view(from, static_cast<std::size_t>(to - from)));
  }
  /// `put` for bytes the output buffer has no room for.
  void put_far(std::string_view bytes);
  /// The translation of the text `form`, or nothing: a view into the
  /// dictionary, the forms or the lookup's buffers, valid until the next
  /// lookup, which may be read 16 bytes past its end. `known_ascii` says the
  /// form is ASCII without looking. The form lies in the input buffer.
  std::optional<std::string_view> translation_of(std::string_view form, bool known_ascii);
  /// Makes the input buffer `size` bytes long, keeping what it holds.
  void grow_input(std::size_t size);

  std::shared_ptr<const WordForms> forms_;
  TranslationTable::Finder forms_finder_;
  bool forms_usable_ = false;
  KeyLookup lookup_;
  Misses misses_;
  ByteSink& sink_;

  /// The input buffer keeps this many bytes before and after its text, so
  /// that loads of fixed sizes may start before a word or run past it: the
  /// 64 bytes of a block read from its last byte on, at most.
  static constexpr std::size_t kSlack = 64;
  std::unique_ptr<char[]> in_buffer_;
  char* in_ = nullptr;  // the text not yet translated, then room for more
  std::size_t in_size_ = 0;
  std::size_t kept_ = 0;             // bytes of `in_` not yet translated
  const char* unwritten_ = nullptr;  // the text from here on is not written yet
  std::unique_ptr<char[]> out_;      // translated text not yet handed on
  char* out_end_ = nullptr;
  std::size_t out_room_ = 0;
  std::uint64_t handed_on_ = 0;  // bytes written to the sink so far
  std::vector<MissAt> noted_;    // with Misses::noted
  std::string padded_;           // a slow lookup's answer, with room after it
  /// A character of a run, with what the word rules ask of it.
  struct RunChar {
    std::uint32_t at = 0;  // its first byte, from the start of its run
    unicode::Char c;
    unicode::Fact fact;
  };
  friend class DecodedChars;
  std::unique_ptr<unicode::FactTable> facts_;  // the facts of the characters met
  std::vector<RunChar> chars_;  // room for the characters of the run being translated,
  std::size_t chars_size_ = 0;  // of which there are this many
  std::string folded_;          // a folded key being made
  std::vector<std::uint32_t> scheme_end_;  // for finding a URL's scheme in it
  std::vector<Piece> pieces_;              // the pieces of a word translated by its parts
  std::string found_;                      // translations with capitals
  bool after_capital_word_ = false;  // white space since a word with a capital first

  /// A phrase found at a word: the bytes it takes, and what is written.
  struct PhraseFound {
    const char* from = nullptr;
    const char* to = nullptr;
    std::string text;
  };
  const PhraseTable* phrases_ = nullptr;  // null when the dictionary has none
  const char* text_end_ = nullptr;        // the end of the text being translated
  bool text_final_ = false;               // and nothing comes after it
  const char* skip_to_ = nullptr;         // the words up to here are a phrase's, written
  const char* hold_ = nullptr;   // translating stopped here, to wait for more text
  std::size_t resume_ = 0;       // of the text held, bytes written already
  bool phrase_pending_ = false;  // `phrase_` was found for the next careful run
  bool careful_next_ = false;    // the next run takes the careful path
  PhraseFound phrase_;
  std::vector<RunChar> ahead_;  // the characters of a run looked at ahead
  std::string phrase_exact_;    // the exact keys of a phrase's words so far
  std::string phrase_folded_;   // a word's folded key, in a phrase
  std::string exact_key_;       // a word's exact key, in a phrase
};

/// The translation that keeps the text as a `Translator`: engines over one
/// compiled dictionary, cut after a chunk's last line feed only.
class TextKeepingTranslator final : public Translator {
 public:
  /// Throws std::bad_alloc when memory runs out.
  TextKeepingTranslator(std::shared_ptr<const CompiledDictionary> dict, TextRules rules)
      : forms_(WordForms::build(std::move(dict), rules.keys)), misses_(rules.misses) {}
  std::unique_ptr<Engine> engine(ByteSink& sink) const override {
    return std::make_unique<TextTranslator>(forms_, misses_, sink);
  }
  std::size_t cut_point(const char* p, std::size_t n) const override;
  bool ends_at_ctrl_z() const override { return false; }

 private:
  std::shared_ptr<const WordForms> forms_;
  Misses misses_;
};

}  // namespace kez
