#include "core/text/text_translator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "core/engine/always_inline.h"
#include "core/text/run_scan.h"
#include "core/text/unicode.h"

namespace kez {
namespace {

using unicode::Kind;

/// Input is taken, and output handed on, in pieces of about this size.
constexpr std::size_t kChunk = std::size_t{1} << 20;

bool ascii_white(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return b < 0x80 && (words::kAscii[b] & words::kWhite) != 0;
}

/// True when `text` holds a letter or a byte that is not UTF-8: what a miss
/// must hold to be marked.
bool holds_letter(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const unicode::Char c = unicode::decode(text, at);
    if (!c.valid || (c.code < 0x80 ? (words::kAscii[c.code] & words::kLetter) != 0
                                   : unicode::letter(c)))
      return true;
    at += c.size;
  }
  return false;
}

}  // namespace

struct TextTranslator::Scans {
  static void plain(TextTranslator& t, const char* p, const char* end) {
    t.translate_with<run_scan::Sse2Scan>(p, end);
  }
#if defined(KEZ_RUN_SCAN_AVX2)
  // The loop with the scan that classifies 32 bytes at a time, itself
  // compiled for AVX2. The loop stays out of line, compiled for every
  // processor: inlined here whole, for AVX2 and the bit instructions, it ran
  // fewer instructions but took a fifth longer on English prose.
  __attribute__((target("avx2,bmi,bmi2"))) static void avx2(TextTranslator& t,
                                                            const char* p,
                                                            const char* end) {
    t.translate_with<run_scan::Avx2Scan>(p, end);
  }
#endif
};

TextTranslator::TextTranslator(std::shared_ptr<const CompiledDictionary> dict,
                               TextRules rules, ByteSink& sink)
    : TextTranslator(WordForms::build(std::move(dict), rules.keys), rules.misses, sink) {}

TextTranslator::TextTranslator(std::shared_ptr<const WordForms> forms, Misses misses,
                               ByteSink& sink)
    : forms_(std::move(forms)),
      forms_finder_(forms_->table().finder()),
      forms_usable_(forms_->table().usable()),
      lookup_(forms_->dictionary(), forms_->keys()),
      misses_(misses),
      sink_(sink),
      facts_(std::make_unique<unicode::FactTable>()) {
  if (!forms_->dictionary().phrases().empty()) phrases_ = &forms_->dictionary().phrases();
  translate_ = &Scans::plain;
#if defined(KEZ_RUN_SCAN_AVX2)
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2"))
    translate_ = &Scans::avx2;
#endif
  grow_input(kChunk);
  out_ = std::make_unique_for_overwrite<char[]>(kChunk);
  out_end_ = out_.get();
  out_room_ = kChunk;
}

std::span<char> TextTranslator::input_space() {
  // A run of text without white space longer than the buffer makes it grow.
  if (in_size_ - kept_ < kChunk / 2) grow_input(in_size_ * 2);
  return {in_ + kept_, in_size_ - kept_};
}

void TextTranslator::grow_input(std::size_t size) {
  // Left as they are until written: pages never used cost nothing. The
  // slack on either side is set, as loads may read it.
  std::unique_ptr<char[]> more =
      std::make_unique_for_overwrite<char[]>(size + 2 * kSlack);
  char* text = more.get() + kSlack;
  std::memset(more.get(), 0, kSlack);
  std::memset(text + size, 0, kSlack);
  if (kept_) std::memcpy(text, in_, kept_);
  in_buffer_ = std::move(more);
  in_ = text;
  in_size_ = size;
}

void TextTranslator::commit(std::size_t n) {
  if (n == 0) return;
  const std::size_t total = kept_ + n;
  // What was kept holds no ASCII white space: the cut is among the new bytes.
  std::size_t cut = total;
  while (cut > kept_ && !ascii_white(in_[cut - 1])) --cut;
  if (cut == kept_) {
    kept_ = total;
    return;
  }
  translate(in_, in_ + cut, false);
  // What a phrase may go on from waits for more.
  const std::size_t done = hold_ ? static_cast<std::size_t>(hold_ - in_) : cut;
  hold_ = nullptr;
  std::memmove(in_, in_ + done, total - done);
  kept_ = total - done;
}

void TextTranslator::finish(bool closing_break) {
  translate(in_, in_ + kept_, true);
  kept_ = 0;
  if (closing_break) put("\n");
  flush();
}

void TextTranslator::cut_short() {
  kept_ = 0;
  hold_ = skip_to_ = nullptr;
  resume_ = 0;
  phrase_pending_ = careful_next_ = false;
  flush();
}

void TextTranslator::flush() {
  if (out_end_ == out_.get()) return;
  sink_.write({out_.get(), static_cast<std::size_t>(out_end_ - out_.get())});
  handed_on_ += static_cast<std::uint64_t>(out_end_ - out_.get());
  out_end_ = out_.get();
  out_room_ = kChunk;
}

void TextTranslator::put_far(std::string_view bytes) {
  flush();
  if (bytes.size() > out_room_) {
    handed_on_ += bytes.size();
    return sink_.write(bytes);
  }
  put(bytes);
}

void TextTranslator::miss(const char* from, const char* to) {
  const std::string_view text(from, static_cast<std::size_t>(to - from));
  if (misses_ == Misses::copied || !holds_letter(text)) return;
  if (misses_ == Misses::noted) {
    // Copied with the text before it that is not written yet.
    noted_.push_back({handed_on_ + static_cast<std::uint64_t>(out_end_ - out_.get()) +
                          static_cast<std::uint64_t>(from - unwritten_),
                      text.size()});
    return;
  }
  if (misses_ == Misses::bracketed) {
    put(unwritten_, from);
    put("[");
    put(text);
    put("]");
  } else {
    put(text);
    put("\n");
  }
  unwritten_ = to;
}

/// The characters of a run of ASCII text: each byte is one.
class AsciiChars {
 public:
  /// The run `run`; `may_address` says it may hold an address or a URL.
  AsciiChars(std::string_view run, bool may_address)
      : run_(run), may_address_(may_address) {}
  std::size_t size() const { return run_.size(); }
  /// The byte where character `k` starts; the run's size for `size()`.
  std::size_t at(std::size_t k) const { return k; }
  Kind kind(std::size_t k) const {
    return words::kAsciiKind[static_cast<unsigned char>(run_[k])];
  }
  static constexpr bool kAscii = true;
  bool may_address() const { return may_address_; }
  bool letter(std::size_t k) const { return flags(k) & words::kLetter; }
  bool upper(std::size_t k) const { return flags(k) & words::kUpper; }
  bool mark(std::size_t) const { return false; }
  bool is(std::size_t k, char c) const { return run_[k] == c; }
  bool apostrophe(std::size_t k) const { return run_[k] == '\''; }
  bool hyphen(std::size_t k) const { return run_[k] == '-'; }
  /// Character `k` when it is ASCII, else 0.
  char32_t ascii(std::size_t k) const { return static_cast<unsigned char>(run_[k]); }
  /// The ASCII flags of character `k`; 0 past the end.
  std::uint8_t flags(std::size_t k) const {
    return k < run_.size() ? words::kAscii[static_cast<unsigned char>(run_[k])] : 0;
  }

 private:
  std::string_view run_;
  bool may_address_;
};

/// The characters of a run of text, decoded.
class DecodedChars {
 public:
  static constexpr bool kAscii = false;
  using RunChar = TextTranslator::RunChar;
  /// The `size` characters of a run of `run_size` bytes; `may_address`
  /// says it may hold an address or a URL (an @, a colon or a w).
  DecodedChars(const RunChar* chars, std::size_t size, std::size_t run_size,
               bool may_address)
      : chars_(chars), size_(size), run_size_(run_size), may_address_(may_address) {}
  std::size_t size() const { return size_; }
  std::size_t at(std::size_t k) const { return k < size_ ? chars_[k].at : run_size_; }
  Kind kind(std::size_t k) const { return chars_[k].fact.kind(); }
  bool letter(std::size_t k) const { return chars_[k].fact.letter(); }
  bool upper(std::size_t k) const { return chars_[k].fact.upper(); }
  bool mark(std::size_t k) const { return chars_[k].fact.mark(); }
  bool is(std::size_t k, char c) const {
    return chars_[k].c.valid && chars_[k].c.code == static_cast<char32_t>(c);
  }
  bool apostrophe(std::size_t k) const {
    return chars_[k].c.valid && unicode::apostrophe(chars_[k].c.code);
  }
  bool hyphen(std::size_t k) const {
    return chars_[k].c.valid && unicode::hyphen(chars_[k].c.code);
  }
  char32_t ascii(std::size_t k) const {
    return chars_[k].c.valid && chars_[k].c.code < 0x80 ? chars_[k].c.code : 0;
  }
  std::uint8_t flags(std::size_t k) const {
    return k < size_ ? words::kAscii[ascii(k)] : 0;
  }
  bool may_address() const { return may_address_; }

 private:
  const RunChar* chars_;
  std::size_t size_;
  std::size_t run_size_;
  bool may_address_;
};

template <class Scan>
KEZ_ALWAYS_INLINE void TextTranslator::translate_with(const char* p, const char* end) {
  const std::string_view text(p, static_cast<std::size_t>(end - p));
  // Of a text held for a phrase, the phrase's bytes were written already.
  unwritten_ = p + resume_;
  skip_to_ = resume_ ? p + resume_ : nullptr;
  resume_ = 0;
  const char* q = p;
  while (q < end) {
    // White space, copied; a line feed ends what a word before it tells.
    bool line_feed = false;
    for (;;) {
      while (q < end && (run_scan::flags(*q) & run_scan::kWhite))
        line_feed |= *q++ == '\n';
      if (q == end || static_cast<unsigned char>(*q) < 0x80) break;
      const unicode::Char c = unicode::decode(text, static_cast<std::size_t>(q - p));
      if (facts_->of(c).kind() != Kind::white_space) break;
      q += c.size;
    }
    if (line_feed) after_capital_word_ = false;
    if (q == end) break;

    // Runs of ASCII that end within 64 bytes are found, and their words,
    // by the masks of those bytes; the input buffer's slack may be read.
    // A run a phrase was found or may begin in, and the runs of a phrase,
    // take the careful path.
    if (phrases_ && (careful_next_ || q < skip_to_)) {
      careful_next_ = false;
    } else {
      const char* next = translate_block<Scan>(q, end);
      if (hold_) break;
      if (next && next != q) {
        q = next;
        continue;
      }
      careful_next_ = false;
    }

    // Else a byte at a time, up to the next white space.
    const char* const from = q;
    bool ascii = true;
    std::uint8_t all = 0;
    for (;;) {
      std::uint8_t f;
      while (q < end &&
             !((f = run_scan::flags(*q)) & (run_scan::kWhite | run_scan::kHigh))) {
        all |= f;
        ++q;
      }
      if (q == end || static_cast<unsigned char>(*q) < 0x80) break;
      const unicode::Char c = unicode::decode(text, static_cast<std::size_t>(q - p));
      if (facts_->of(c).kind() == Kind::white_space) break;
      ascii = false;
      q += c.size;
    }
    const std::string_view run(from, static_cast<std::size_t>(q - from));
    if (ascii && run_scan::plain(all) && !phrases_) {
      translate_plain_run(run, (all & run_scan::kDot) != 0);
    } else if (ascii) {
      translate_run(AsciiChars(run, (all & (run_scan::kAddress | run_scan::kW)) != 0),
                    run);
    } else if (!(forms_usable_ &&
                 !(all & (run_scan::kAddress | run_scan::kW | run_scan::kJoiner)) &&
                 translate_lone_word(run))) {
      decode_run(run);
      translate_run(DecodedChars(chars_.data(), chars_size_, run.size(),
                                 (all & (run_scan::kAddress | run_scan::kW)) != 0),
                    run);
    }
    if (hold_) break;
  }
  const char* const stop = hold_ ? hold_ : end;
  if (unwritten_ < stop) {
    if (misses_ != Misses::listed) put(unwritten_, stop);
    unwritten_ = stop;
  }
  // A phrase that went on past where translating stopped was written.
  resume_ = static_cast<std::size_t>(unwritten_ - stop);
  skip_to_ = nullptr;
}

namespace {

/// The bits below bit `n` (0 to 64).
std::uint64_t below(unsigned n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

/// The lowest and the highest set bit of `bits`, which has one.
unsigned lowest(std::uint64_t bits) {
  return static_cast<unsigned>(__builtin_ctzll(bits));
}
unsigned highest(std::uint64_t bits) {
  return static_cast<unsigned>(std::bit_width(bits)) - 1;
}
/// The set bits of `bits` in a row from bit 0 (64 when all are set).
unsigned ones_from_0(std::uint64_t bits) {
  return static_cast<unsigned>(std::countr_one(bits));
}

}  // namespace

template <class Scan>
KEZ_ALWAYS_INLINE const char* TextTranslator::translate_block(const char* q,
                                                              const char* end) {
  const std::size_t avail = static_cast<std::size_t>(end - q);
  const run_scan::Masks64 m = Scan::classify64(q);
  // The runs that end within the 64 bytes, with the white space after them;
  // a run that goes on past them is left for the next block.
  std::uint64_t complete = below(avail >= 64 ? 64 : static_cast<unsigned>(avail));
  if (avail > 64) {
    if (!m.white) return nullptr;
    complete = below(highest(m.white) + 1);
  }
  const std::uint64_t runs = ~m.white & complete;
  // Runs with a joiner, an @ or a colon, "www." or a byte that is not ASCII
  // take the careful path; in the others, words are runs of letters and digits.
  const std::uint64_t www = m.w & (m.w >> 1) & (m.w >> 2) & (m.dot >> 3);
  const std::uint64_t seeds = (m.joiner | m.address | m.high | www) & runs;
  const std::uint64_t careful = seeds ? run_scan::fill_runs(seeds, runs) : 0;
  const std::uint64_t words = m.word & runs & ~careful;
  const std::uint64_t careful_starts = careful & ~(careful << 1);
  const auto span = [](unsigned from, unsigned to) { return below(to) & ~below(from); };

  // What an initial looks back to before the run that starts at bit `at`:
  // whether the run before it, across white space without a line feed,
  // ended in a word whose first letter is a capital.
  const auto capital_before = [&](unsigned at) {
    const std::uint64_t before = runs & below(at);
    const unsigned from = before ? highest(before) + 1 : 0;
    if (m.line_feed & span(from, at)) return false;
    if (!before) return after_capital_word_;
    const unsigned last = from - 1;
    if (careful >> last & 1) return after_capital_word_;  // noted by that run
    if (!(m.word >> last & 1)) return false;
    const std::uint64_t gaps = ~m.word & below(last);
    for (unsigned k = gaps ? highest(gaps) + 1 : 0; k <= last; ++k) {
      if (run_scan::flags(q[k]) & run_scan::kLetter) return q[k] >= 'A' && q[k] <= 'Z';
    }
    return false;
  };
  // The run that holds bit `at`.
  const auto run_of = [&](unsigned at) {
    const std::uint64_t gaps = ~runs & below(at);
    const unsigned first = gaps ? highest(gaps) + 1 : 0;
    const unsigned last = at + ones_from_0(runs >> at);
    return std::string_view(q + first, last - first);
  };

  // The end of the output and the first byte of the text not yet written,
  // kept here while plain words are translated, and given back to the
  // members (`sync`) before anything else writes; `fast` while the output
  // has room for all that the block can write here.
  char* out = out_end_;
  const char* unwritten = unwritten_;
  bool fast = false;
  const auto reload = [&]() KEZ_ALWAYS_INLINE_LAMBDA {
    out = out_end_;
    unwritten = unwritten_;
    fast = misses_ != Misses::listed &&
           out_room_ >= static_cast<std::size_t>(q + 64 - unwritten) + 32 * 16 + 64;
  };
  const auto sync = [&]() KEZ_ALWAYS_INLINE_LAMBDA {
    out_room_ -= static_cast<std::size_t>(out - out_end_);
    out_end_ = out;
    unwritten_ = unwritten;
  };
  reload();
  // A copy that stays in registers, as the output's stores may alias
  // members.
  const TranslationTable::Finder finder = forms_finder_;

  const unsigned done = static_cast<unsigned>(std::bit_width(complete));
  std::uint64_t events = (words & ~(words << 1)) | careful_starts;
  // The first words of the runs whose last word may begin a phrase, all
  // found before any is translated, so that the filters' loads overlap.
  const std::uint64_t phrase_runs =
      phrases_ ? phrase_runs_in(m, q, runs, words, done) : 0;
  while (events) {
    const std::uint64_t event = events & (0 - events);
    const unsigned at = lowest(event);
    if (careful_starts & event) {
      const std::string_view run = run_of(at);
      const unsigned to = at + static_cast<unsigned>(run.size());
      // Letters and digits with one apostrophe inside, as a contraction is
      // written: found whole among the forms, the run is one word, which is
      // translated whole, as the careful path would.
      const std::uint64_t others = span(at, to) & ~m.word;
      if (forms_usable_ && others && (others & (others - 1)) == 0 &&
          (others & ~span(at + 1, to - 1)) == 0 && q[lowest(others)] == '\'' &&
          !(phrases_ && (q[to] == ' ' || q[to] == '\t') &&
            may_begin_phrase(run.data(), to - at))) {
        const std::size_t n = to - at;
        if (const TranslationTable::Entry* e =
                finder.find_as<false>(run.data(), n, load_prefix8(run.data(), n))) {
          sync();
          replace(run.data(), run.data() + n, forms_->table().text(*e), true);
          reload();
          // What an initial after it looks back to: the word's first letter.
          after_capital_word_ = false;
          for (unsigned k = at; k < to; ++k) {
            if (run_scan::flags(q[k]) & run_scan::kLetter) {
              after_capital_word_ = q[k] >= 'A' && q[k] <= 'Z';
              break;
            }
          }
          events &= ~below(to);
          continue;
        }
      }
      after_capital_word_ = capital_before(at);
      sync();
      if (m.high & span(at, to)) {
        if (forms_usable_ && !((m.address | www | m.joiner) & span(at, to)) &&
            translate_lone_word(run)) {
          reload();
          events &= ~below(to);
          continue;
        }
        // Characters that are not ASCII; should one be white space, the run
        // is found again a character at a time.
        if (!decode_run(run)) return q + at;
        translate_run(DecodedChars(chars_.data(), chars_size_, run.size(),
                                   ((m.address | m.w) & span(at, to)) != 0),
                      run);
      } else {
        translate_run(AsciiChars(run, ((m.address | m.w) & span(at, to)) != 0), run);
      }
      // Held for a phrase, or a phrase found that goes on past the run: the
      // rest is for the careful path.
      if (hold_ || (skip_to_ && skip_to_ > q + to)) return q + to;
      reload();
      events &= ~below(to);
      continue;
    }
    events ^= event;
    const unsigned last = at + ones_from_0(words >> at);
    // At the first word of a run that ends in a word before a space or a
    // tab, a phrase may begin with that last word: tried, and when one may,
    // the run is left to the careful path.
    if (phrase_runs & event) {
      const std::uint64_t gaps = ~runs & below(at);
      const unsigned first = gaps ? highest(gaps) + 1 : 0;
      const unsigned run_end = at + ones_from_0(runs >> at);
      const std::uint64_t others = ~m.word & span(first, run_end);
      const unsigned tail = others ? highest(others) + 1 : first;
      sync();
      const PhraseTry tried = try_phrase(q + tail, q + run_end);
      if (tried != PhraseTry::none) {
        phrase_pending_ = tried == PhraseTry::found;
        careful_next_ = true;
        after_capital_word_ = capital_before(first);
        return q + first;
      }
      reload();
    }
    // A letter beside a full stop may be one of an abbreviation or an initial.
    if (last == at + 1 &&
        (m.dot & (span(last, last + 1) | (at ? span(at - 1, at) : 0)))) {
      const std::string_view run = run_of(at);
      const unsigned first = static_cast<unsigned>(run.data() - q);
      if (first == at) after_capital_word_ = capital_before(at);
      if (kept_letter(AsciiChars(run, false), at - first, last - first)) continue;
    }
    const char* word = q + at;
    const std::size_t n = last - at;
    if (forms_usable_) {
      if (const TranslationTable::Entry* e =
              finder.find_as<false>(word, n, load_prefix8(word, n))) {
        if (fast && e->text_size != TranslationTable::kFar) {
          // The text before the word and the translation, in moves of 16
          // bytes: the input's slack and the entry's padding may be read.
          const auto gap = static_cast<std::size_t>(word - unwritten);
          std::memcpy(out, unwritten, 16);
          if (gap > 16) [[unlikely]] {
            if (gap <= 64) {
              for (std::size_t k = 16; k < gap; k += 16)
                std::memcpy(out + k, unwritten + k, 16);
            } else {
              std::memcpy(out, unwritten, gap);
            }
          }
          out += gap;
          std::memcpy(out, e->text, 16);
          out += e->text_size;
          unwritten = word + n;
        } else {
          sync();
          replace(word, word + n, forms_->table().text(*e), true);
          reload();
        }
        continue;
      }
      if (WordForms::settles_letters_and_digits(word, n)) {
        if (misses_ != Misses::copied) {
          sync();
          miss(word, word + n);
          reload();
        }
        continue;
      }
    }
    sync();
    if (const auto t = translation_of({word, n}, true)) {
      replace(word, word + n, *t, true);
    } else {
      miss(word, word + n);
    }
    reload();
  }
  sync();
  after_capital_word_ = capital_before(done);
  return q + done;
}

bool TextTranslator::translate_lone_word(std::string_view run) {
  // A run of a phrase already written is the careful path's to skip.
  if (skip_to_ && run.data() < skip_to_) return false;
  // The word's bytes [first, last), and what the rules ask of it.
  std::size_t first = 0, last = 0, chars = 0;
  bool one_letter = false;  // a letter, then marks alone
  bool own_key = true;      // simple characters, each its own fold
  bool capital = false;     // its first letter is a capital
  bool letter_seen = false;
  enum { before, in_word, after } place = before;
  for (std::size_t at = 0; at < run.size();) {
    const unicode::Char c = unicode::decode(run, at);
    const unicode::Fact f = facts_->of(c);
    switch (f.kind()) {
      case Kind::word:
        if (place == after) return false;  // a second word
        if (place == before) {
          place = in_word;
          first = at;
          one_letter = f.letter();
        } else {
          one_letter = one_letter && f.mark();
        }
        if (!letter_seen && f.letter()) {
          letter_seen = true;
          capital = f.upper();
        }
        own_key = own_key && c.valid && f.simple() && f.fold() == c.code;
        ++chars;
        last = at + c.size;
        break;
      case Kind::other:
        if (place == in_word) place = after;
        break;
      default:  // a joiner or white space
        return false;
    }
    at += c.size;
  }
  // No word, or one letter, which may be an initial: the careful path.
  if (chars < 2 || one_letter) return false;
  const char* p = run.data() + first;
  const std::size_t n = last - first;
  // A word that ends its run may begin a phrase, when white space that may
  // be a phrase's follows it: the careful path tries.
  if (phrases_ && last == run.size()) {
    const char* after = run.data() + run.size();
    if (unicode::is_ascii({p, n})
            ? may_begin_phrase(p, n)
            : after == text_end_ || *after == ' ' || *after == '\t' ||
                  static_cast<unsigned char>(*after) >= 0x80)
      return false;
  }
  if (const TranslationTable::Entry* e =
          forms_finder_.find_as<false>(p, n, load_prefix8(p, n))) {
    replace(p, p + n, forms_->table().text(*e), true);
  } else if (const auto t = own_key ? std::nullopt : translation_of({p, n}, false)) {
    // (A word that is its own folded key would be among the forms.)
    replace(p, p + n, *t, true);
  } else {
    miss(p, p + n);
  }
  // What an initial after the run looks back to.
  after_capital_word_ = last == run.size() && capital;
  return true;
}

bool TextTranslator::decode_run(std::string_view run) {
  // A character for each byte at most, the room made once for the longest
  // run so far.
  if (chars_.size() < run.size()) chars_.resize(run.size());
  RunChar* out = chars_.data();
  std::size_t k = 0;
  for (std::size_t at = 0; at < run.size(); ++k) {
    const unicode::Char c = unicode::decode(run, at);
    const unicode::Fact fact = facts_->of(c);
    if (fact.kind() == Kind::white_space) return false;
    out[k] = {static_cast<std::uint32_t>(at), c, fact};
    at += c.size;
  }
  chars_size_ = k;
  return true;
}

void TextTranslator::translate_plain_run(std::string_view run, bool dot) {
  const char* s = run.data();
  const std::size_t n = run.size();
  const AsciiChars chars(run, false);
  std::size_t k = 0, first = 0, last = 0;
  while (k < n) {
    if (!(run_scan::flags(s[k]) & run_scan::kWord)) {
      ++k;
      continue;
    }
    first = k;
    do ++k;
    while (k < n && (run_scan::flags(s[k]) & run_scan::kWord));
    last = k;
    plain_word(chars, run, first, last, dot);
  }
  note_run_end(chars, last == n, first, last);
}

void TextTranslator::plain_word(const AsciiChars& chars, std::string_view run,
                                std::size_t first, std::size_t last, bool dot) {
  // A letter beside a full stop may be one of an abbreviation or an initial.
  if (last == first + 1 && dot && kept_letter(chars, first, last)) return;
  const char* s = run.data();
  if (const auto t = translation_of(run.substr(first, last - first), true)) {
    replace(s + first, s + last, *t, true);
  } else {
    miss(s + first, s + last);
  }
}

namespace {

/// The end of the word that begins at character `k` of `chars`, a word
/// character: word characters, and joiners between two of them, before
/// `limit`; `joined` tells whether a joiner lies within it.
template <class Chars>
std::size_t end_of_word(const Chars& chars, std::size_t k, std::size_t limit,
                        bool& joined) {
  joined = false;
  ++k;
  while (k < limit) {
    if (chars.kind(k) == Kind::word) {
      ++k;
    } else if (chars.kind(k) == Kind::joiner && k + 1 < limit &&
               chars.kind(k + 1) == Kind::word) {
      k += 2;
      joined = true;
    } else {
      break;
    }
  }
  return k;
}

}  // namespace

namespace {

/// The first bytes of the folded key of a word of ASCII letters and digits:
/// letters in lower case, digits as they are.
std::uint64_t folded8(std::uint64_t v) {
  return v | ((v & 0x4040404040404040ull) >> 1);
}

}  // namespace

KEZ_ALWAYS_INLINE std::uint64_t TextTranslator::phrase_runs_in(const run_scan::Masks64& m,
                                                               const char* q,
                                                               std::uint64_t runs,
                                                               std::uint64_t words,
                                                               unsigned done) const {
  std::uint64_t found = 0;
  // The last bytes of words before white space other than a line feed, of
  // runs held whole (white space that no phrase takes is let by here, and
  // the phrases tell).
  std::uint64_t ends = words & ~(words >> 1) & ((m.white & ~m.line_feed) >> 1);
  while (ends) {
    const unsigned end = lowest(ends) + 1;
    ends &= ends - 1;
    const std::uint64_t gaps = ~m.word & below(end);
    const unsigned tail = gaps ? highest(gaps) + 1 : 0;
    if (!may_begin_phrase_in(m, q, tail, end, done)) continue;
    // The event of the run's first word.
    const std::uint64_t before = ~runs & below(tail);
    const unsigned first = before ? highest(before) + 1 : 0;
    found |= std::uint64_t{1} << lowest(words & ~below(first));
  }
  return found;
}

KEZ_ALWAYS_INLINE bool TextTranslator::may_begin_phrase_in(const run_scan::Masks64& m,
                                                           const char* q, unsigned word,
                                                           unsigned word_end,
                                                           unsigned done) const {
  const std::size_t n = word_end - word;
  const std::uint64_t key = folded8(load_prefix8(q + word, n));
  if (!phrases_->may_begin(key, n)) return false;
  // The word after the white space, found by the masks when it ends within
  // the runs the block holds whole; white space other than a line feed is
  // let by here, and the phrases tell.
  const std::uint64_t blanks = m.white & ~m.line_feed;
  const unsigned next = word_end + ones_from_0(blanks >> word_end);
  if (next >= done) return may_follow_in_phrase(key, n, q + done);
  if (!(~m.white >> next & 1)) return false;  // a line feed
  if (!(m.word >> next & 1)) return (m.high >> next & 1) != 0;
  // The word goes on across a joiner between two letters or digits; one
  // that reaches the end of the text held may go on in more.
  const std::uint64_t held = m.word & below(done);
  unsigned next_end = next + ones_from_0(held >> next);
  while (m.joiner >> next_end & 1 && next_end + 1 < done && held >> (next_end + 1) & 1)
    next_end += 1 + ones_from_0(held >> (next_end + 1));
  if (next_end + 1 >= done) return may_follow_in_phrase(key, n, q + next);
  // A character beyond ASCII, after the word or after a joiner, may go on
  // with it.
  if ((m.high >> next_end & 1) ||
      ((m.joiner >> next_end & 1) && (m.high >> (next_end + 1) & 1)))
    return true;
  const std::size_t nb = next_end - next;
  return phrases_->may_begin(key, n, folded8(load_prefix8(q + next, nb)), nb);
}

bool TextTranslator::may_begin_phrase(const char* word, std::size_t n) const {
  const std::uint64_t key = folded8(load_prefix8(word, n));
  return phrases_->may_begin(key, n) && may_follow_in_phrase(key, n, word + n);
}

bool TextTranslator::may_follow_in_phrase(std::uint64_t key, std::size_t n,
                                          const char* g) const {
  // The word after the spaces and tabs, when it is letters and digits alone,
  // settles most of the rest by the filter of first two words.
  while (g < text_end_ && (*g == ' ' || *g == '\t')) ++g;
  if (g == text_end_ || static_cast<unsigned char>(*g) >= 0x80) return true;
  if (!(run_scan::flags(*g) & run_scan::kWord)) return false;  // no word goes on
  // The word, from the masks of the 16 bytes at its start (the input's
  // slack may be read) as far as the text held goes: it goes on across a
  // joiner between two letters or digits; one longer than they tell, or
  // that reaches the end of the text held, may go on.
  const auto held = static_cast<std::size_t>(text_end_ - g);
  const run_scan::Masks m = run_scan::classify16(g);
  const std::uint32_t letters = m.word & (held >= 16 ? 0xFFFFu : (1u << held) - 1);
  unsigned e = static_cast<unsigned>(std::countr_one(letters));
  while (e + 1 < 16 && (m.joiner >> e & 1) && (letters >> (e + 1) & 1))
    e += 1 + static_cast<unsigned>(std::countr_one(letters >> (e + 1)));
  if (e + 1 >= 16 || e + 1 >= held || (m.high >> e & 1) ||
      ((m.joiner >> e & 1) && (m.high >> (e + 1) & 1)))
    return true;
  const std::size_t nb = e;
  return phrases_->may_begin(key, n, folded8(load_prefix8(g, nb)), nb);
}

const char* TextTranslator::head_word(const char* p, bool& whole) {
  // A run of letters and digits alone is one whole word.
  const char* e = p;
  while (e < text_end_ && (run_scan::flags(*e) & run_scan::kWord)) ++e;
  if (e > p && (e == text_end_ || (run_scan::flags(*e) & run_scan::kWhite))) {
    whole = true;
    return e;
  }
  // Else the run: up to the next white space, or the end of the text held.
  const std::string_view rest(p, static_cast<std::size_t>(text_end_ - p));
  std::size_t size = 0, count = 0;
  bool ascii = true;
  while (size < rest.size()) {
    const unicode::Char c = unicode::decode(rest, size);
    const unicode::Fact fact = facts_->of(c);
    if (fact.kind() == Kind::white_space) break;
    if (count == ahead_.size()) ahead_.resize(ahead_.size() * 2 + 64);
    ahead_[count++] = {static_cast<std::uint32_t>(size), c, fact};
    ascii = ascii && c.valid && c.code < 0x80;
    size += c.size;
  }
  const std::string_view run = rest.substr(0, size);
  // Its first word, where nothing copied whole begins before it ends.
  const auto first_word = [&](const auto& chars) -> std::size_t {
    const std::size_t n = chars.size();
    whole = false;
    if (n == 0 || chars.kind(0) != Kind::word) return 0;
    const std::size_t whole_from = set_aside_from(chars);
    if (whole_from == 0) return 0;
    bool joined;
    const std::size_t k = end_of_word(chars, 0, whole_from, joined);
    whole = k == n;
    return chars.at(k);
  };
  if (ascii) return p + first_word(AsciiChars(run, true));
  return p + first_word(DecodedChars(ahead_.data(), count, run.size(), true));
}

TextTranslator::PhraseTry TextTranslator::try_phrase(const char* word,
                                                     const char* word_end) {
  const PhraseTable& table = *phrases_;
  const KeyUse keys = forms_->keys();
  PhraseTable::Node node = PhraseTable::kRoot;
  std::uint64_t path = 0;
  std::optional<std::string_view> best;
  bool best_folded = false;
  const char* best_end = nullptr;
  std::size_t words = 0;
  bool whole = true;  // the word is its run's last
  phrase_exact_.clear();
  bool as_folded = true;  // every word so far is its own folded key
  for (const char* w = word;;) {
    // The word's keys, as the dictionary's texts have theirs; the exact keys
    // of the words so far, joined as the table keeps them.
    const std::string_view text(w, static_cast<std::size_t>(word_end - w));
    unicode::keys_of(text, *facts_, exact_key_, phrase_folded_);
    if (!phrase_exact_.empty()) phrase_exact_ += PhraseTable::kKeySeparator;
    phrase_exact_ += exact_key_;
    as_folded = as_folded && exact_key_ == phrase_folded_;
    node = table.next(node, path, phrase_folded_);
    if (node == PhraseTable::kNone) break;
    // The longest match wins, and at one length the exact keys.
    if (++words >= 2) {
      std::optional<std::string_view> t;
      if (keys != KeyUse::folded_only)
        t = table.exact_partner(node, phrase_exact_, as_folded);
      if (t) {
        best = t;
        best_folded = false;
        best_end = word_end;
      } else if (keys != KeyUse::exact_only) {
        if (const auto u = table.folded_partner(node)) {
          best = u;
          best_folded = true;
          best_end = word_end;
        }
      }
    }
    if (!whole || !table.goes_on(node)) break;
    // The next word: after tabs and space separators, at the start of its run.
    const char* g = word_end;
    while (g < text_end_) {
      if (*g == ' ' || *g == '\t') {
        ++g;
        continue;
      }
      if (static_cast<unsigned char>(*g) < 0x80) break;
      const unicode::Char c = unicode::decode(
          std::string_view(g, static_cast<std::size_t>(text_end_ - g)), 0);
      if (!unicode::phrase_space(c)) break;
      g += c.size;
    }
    if (g == word_end) break;
    if (g == text_end_) {
      if (!text_final_) return PhraseTry::more;
      break;
    }
    const char* const h = head_word(g, whole);
    if (h == g) break;
    w = g;
    word_end = h;
  }
  if (!best) return PhraseTry::none;
  phrase_.from = word;
  phrase_.to = best_end;
  if (best_folded) {
    phrase_.text = unicode::carry_capitals(
        std::string_view(word, static_cast<std::size_t>(best_end - word)), *best);
  } else {
    phrase_.text.assign(*best);
  }
  return PhraseTry::found;
}

template <class Chars>
std::size_t TextTranslator::set_aside_from(const Chars& chars) {
  const std::size_t n = chars.size();
  const auto is_word = [&](std::size_t k) {
    return k < n && chars.kind(k) == Kind::word;
  };
  bool at_sign = false, colon = false, www = false;
  if (chars.may_address()) {
    int ws = 0;  // w's in a row
    for (std::size_t k = 0; k < n; ++k) {
      at_sign |= chars.is(k, '@');
      colon |= chars.is(k, ':');
      www |= ws >= 3 && chars.is(k, '.');
      ws = chars.is(k, 'w') || chars.is(k, 'W') ? ws + 1 : 0;
    }
  }

  // Where the part copied whole begins: the whole run for an address with
  // @ between two word characters; else at a URL's scheme or "www.", at the
  // first place not directly after a word character.
  std::size_t whole_from = n;
  if (at_sign) {
    for (std::size_t k = 1; k + 1 < n; ++k) {
      if (chars.is(k, '@') && is_word(k - 1) && is_word(k + 1)) return 0;
    }
  }
  if (colon || www) {
    // An ASCII character in lower case; 0 past the end or for any other.
    const auto lower = [&](std::size_t k) -> char32_t {
      const char32_t c = k < n ? chars.ascii(k) : 0;
      return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    };
    // The end of the run of scheme characters from each place on, worked
    // out once from the back, so that each place is tried in one step.
    std::vector<std::uint32_t>& scheme_end = scheme_end_;
    scheme_end.assign(n + 1, static_cast<std::uint32_t>(n));
    for (std::size_t k = n; k-- > 0;)
      scheme_end[k] = (chars.flags(k) & words::kSchemeChar)
                          ? scheme_end[k + 1]
                          : static_cast<std::uint32_t>(k);
    for (std::size_t k = 0; k < n; ++k) {
      if (k > 0 && is_word(k - 1)) continue;
      if (!(chars.flags(k) & words::kLetter)) continue;
      if (lower(k) == 'w' && lower(k + 1) == 'w' && lower(k + 2) == 'w' &&
          lower(k + 3) == '.') {
        whole_from = k;
        break;
      }
      const std::size_t e = scheme_end[k + 1];
      if (lower(e) == ':' && lower(e + 1) == '/' && lower(e + 2) == '/') {
        whole_from = k;
        break;
      }
    }
  }
  return whole_from;
}

template <class Chars>
void TextTranslator::translate_run(const Chars& chars, std::string_view run) {
  const std::size_t n = chars.size();
  const std::size_t whole_from = set_aside_from(chars);

  // A phrase may begin with the run's last word, when it ends the run: tried
  // before any word of the run is written, so that a run held for more text
  // is written whole later.
  std::size_t phrase_first = n;
  const char* const run_end = run.data() + run.size();
  if (phrases_ && whole_from == n && n > 0 && chars.kind(n - 1) == Kind::word &&
      !(skip_to_ && run_end <= skip_to_)) {
    std::size_t last_first = n;
    for (std::size_t k = 0; k < n;) {
      if (chars.kind(k) != Kind::word) {
        ++k;
        continue;
      }
      bool joined;
      const std::size_t e = end_of_word(chars, k, whole_from, joined);
      if (e == n) last_first = k;
      k = e;
    }
    const char* const word = run.data() + chars.at(last_first);
    if (last_first < n && !(skip_to_ && word < skip_to_)) {
      PhraseTry tried = PhraseTry::found;
      if (!(phrase_pending_ && phrase_.from == word))
        tried = unicode::is_ascii({word, static_cast<std::size_t>(run_end - word)}) &&
                        !may_begin_phrase(word, static_cast<std::size_t>(run_end - word))
                    ? PhraseTry::none
                    : try_phrase(word, run_end);
      phrase_pending_ = false;
      if (tried == PhraseTry::more) {
        hold_ = run.data();
        return;
      }
      if (tried == PhraseTry::found) phrase_first = last_first;
    }
  }
  phrase_pending_ = false;

  // The words before it, each translated; what lies between stays.
  std::size_t word_first = 0, word_last = 0;
  bool ends_in_word = false;
  for (std::size_t k = 0; k < whole_from;) {
    if (chars.kind(k) != Kind::word) {
      ++k;
      continue;
    }
    const std::size_t first = k;
    bool joined;
    k = end_of_word(chars, k, whole_from, joined);
    if (first == phrase_first) {
      replace(run.data() + chars.at(first), phrase_.to, phrase_.text, false);
      skip_to_ = phrase_.to;
    } else if (!(skip_to_ && run.data() + chars.at(k) <= skip_to_)) {
      translate_word(chars, run, first, k, joined);
    }
    word_first = first;
    word_last = k;
    ends_in_word = k == n;
  }

  note_run_end(chars, ends_in_word, word_first, word_last);
}

template <class Chars>
void TextTranslator::note_run_end(const Chars& chars, bool ends_in_word,
                                  std::size_t first, std::size_t last) {
  // An initial may follow this run, across white space, when it ends in a
  // word whose first letter is a capital.
  after_capital_word_ = false;
  if (!ends_in_word) return;
  for (std::size_t k = first; k < last; ++k) {
    if (chars.letter(k)) {
      after_capital_word_ = chars.upper(k);
      return;
    }
  }
}

template <class Chars>
bool TextTranslator::kept_letter(const Chars& chars, std::size_t first,
                                 std::size_t last) const {
  const std::size_t n = chars.size();
  bool one_letter = chars.letter(first);
  if constexpr (Chars::kAscii) {
    one_letter = one_letter && last == first + 1;
  } else {
    for (std::size_t k = first + 1; one_letter && k < last; ++k)
      one_letter = chars.mark(k);
  }
  if (!one_letter) return false;
  const bool stop_after = last < n && chars.is(last, '.');
  const bool stop_and_letter_after = stop_after && last + 1 < n && chars.letter(last + 1);
  bool letter_and_stop_before = false;
  if (first >= 2 && chars.is(first - 1, '.')) {
    std::size_t k = first - 2;
    while (k > 0 && chars.mark(k)) --k;
    letter_and_stop_before = chars.letter(k);
  }
  const bool initial =
      first == 0 && stop_after && chars.upper(first) && after_capital_word_;
  return stop_and_letter_after || letter_and_stop_before || initial;
}

template <class Chars>
void TextTranslator::translate_word(const Chars& chars, std::string_view run,
                                    std::size_t first, std::size_t last, bool joined) {
  const std::size_t n = chars.size();
  const std::size_t begin = chars.at(first), end = chars.at(last);

  // A letter of an abbreviation or an initial stays as it is.
  if (kept_letter(chars, first, last)) return;

  // The word with the apostrophes directly around it, then with the one
  // after, with the one before, and bare: the first form found wins.
  const bool before = first > 0 && chars.apostrophe(first - 1);
  const bool after = last < n && chars.apostrophe(last);
  if (!before && !after) {
    // The bare word alone, the common case.
    if (const auto t = translation_of(run.substr(begin, end - begin), Chars::kAscii))
      return replace(run.data() + begin, run.data() + end, *t, true);
    if (!joined) return miss(run.data() + begin, run.data() + end);
  }
  const std::pair<bool, bool> forms[] = {
      {true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& [with_before, with_after] : forms) {
    if (!before && !after) break;  // the bare word was tried above
    if ((with_before && !before) || (with_after && !after)) continue;
    const std::size_t from = with_before ? chars.at(first - 1) : begin;
    const std::size_t to = with_after ? chars.at(last + 1) : end;
    if (const auto t = translation_of(run.substr(from, to - from), Chars::kAscii)) {
      replace(run.data() + from, run.data() + to, *t, true);
      return;
    }
  }
  // A word without joiners has no parts.
  if (!joined) return miss(run.data() + begin, run.data() + end);

  // No match as a whole: by its parts.
  pieces_.clear();
  found_.clear();
  translate_parts(chars, run, first, last);
  const bool any_translated = std::any_of(pieces_.begin(), pieces_.end(),
                                          [](const Piece& p) { return p.translated; });
  if (!any_translated) return miss(run.data() + begin, run.data() + end);
  for (const Piece& p : pieces_) {
    if (p.translated) {
      replace(run.data() + p.from, run.data() + p.to,
              std::string_view(found_).substr(p.found_at, p.found_size), false);
    } else if (!p.kept_ending) {
      miss(run.data() + p.from, run.data() + p.to);
    }
  }
}

std::optional<std::string_view> TextTranslator::translation_of(std::string_view form,
                                                               bool known_ascii) {
  // The forms words most often take answer by their bytes alone; an ASCII
  // word of one of those shapes that is not among them has no translation.
  if (forms_usable_) {
    const char* p = form.data();
    const std::size_t n = form.size();
    if (const TranslationTable::Entry* e =
            forms_finder_.find_as<false>(p, n, load_prefix8(p, n)))
      return forms_->table().text(*e);
    if (known_ascii && WordForms::settles_ascii(form)) return std::nullopt;
    // A word of simple characters whose folded key the dictionary lacks has
    // no translation, whatever its capitals; nor has one that is its own
    // folded key, as that key would be among the forms.
    if (!known_ascii && unicode::simple_keys(form, *facts_, folded_) &&
        (folded_ == form || !forms_->dictionary().find(folded_)))
      return std::nullopt;
  }
  const std::optional<std::string_view> t = lookup_.translation(form, known_ascii);
  if (!t) return t;
  padded_.assign(*t);
  padded_.append(16, '\0');
  return std::string_view(padded_).substr(0, t->size());
}

bool TextTranslator::look_up(std::string_view form, bool known_ascii) {
  const std::optional<std::string_view> t = translation_of(form, known_ascii);
  if (t) found_.append(*t);
  return t.has_value();
}

template <class Chars>
void TextTranslator::translate_parts(const Chars& chars, std::string_view run,
                                     std::size_t first, std::size_t last) {
  if (translate_possessive(chars, run, first, last, true)) return;
  const auto is_hyphen = [&](std::size_t k) {
    return chars.kind(k) == Kind::joiner && chars.hyphen(k);
  };
  bool hyphens = false;
  for (std::size_t k = first; k < last && !hyphens; ++k) hyphens = is_hyphen(k);
  if (!hyphens) {
    pieces_.push_back({.from = chars.at(first), .to = chars.at(last)});
    return;
  }
  for (std::size_t k = first; k < last;) {
    std::size_t e = k;
    while (e < last && !is_hyphen(e)) ++e;
    const std::size_t from = chars.at(k), to = chars.at(e);
    const std::size_t at = found_.size();
    if (look_up(run.substr(from, to - from), Chars::kAscii)) {
      pieces_.push_back({from, to, at, found_.size() - at, true, false});
    } else if (!translate_possessive(chars, run, k, e, false)) {
      pieces_.push_back({.from = from, .to = to});
    }
    k = e + 1;  // the hyphen stays as it is
  }
}

template <class Chars>
bool TextTranslator::translate_possessive(const Chars& chars, std::string_view run,
                                          std::size_t first, std::size_t last,
                                          bool hyphens) {
  if (last - first < 3 || !chars.apostrophe(last - 2)) return false;
  if (!chars.is(last - 1, 's') && !chars.is(last - 1, 'S')) return false;
  const std::size_t from = chars.at(first), to = chars.at(last - 2);
  const std::size_t at = found_.size();
  const std::size_t mine = pieces_.size();
  if (look_up(run.substr(from, to - from), Chars::kAscii)) {
    pieces_.push_back({from, to, at, found_.size() - at, true, false});
  } else if (hyphens) {
    translate_parts(chars, run, first, last - 2);
  } else if (!translate_possessive(chars, run, first, last - 2, false)) {
    pieces_.push_back({.from = from, .to = to});
  }
  pieces_.push_back({.from = to, .to = chars.at(last), .kept_ending = true});
  // Nothing of it translated, the whole of it is a miss, its 's too.
  if (std::none_of(pieces_.begin() + static_cast<std::ptrdiff_t>(mine), pieces_.end(),
                   [](const Piece& p) { return p.translated; })) {
    pieces_.resize(mine);
    pieces_.push_back({.from = from, .to = chars.at(last)});
  }
  return true;
}

std::size_t TextKeepingTranslator::cut_point(const char* p, std::size_t n) const {
  if (const void* lf = ::memrchr(p, '\n', n))
    return static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1;
  return 0;
}

}  // namespace kez
