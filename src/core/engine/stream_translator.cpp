#include "core/engine/stream_translator.h"

#include <algorithm>
#include <cstring>

#include "core/engine/word_scan.h"
#include "core/lookup.h"
#include "core/separators.h"
#include "core/text_mode.h"
#include "core/word_rule.h"

namespace kez {
namespace {

/// The length of the dictionary's longest text: no longer word can match.
std::size_t longest_text(const Dictionary& dict) {
  std::size_t longest = 0;
  for (const Pair& p : dict.pairs())
    longest = std::max({longest, p.english.size(), p.galactic.size()});
  return longest;
}

}  // namespace

struct StreamTranslator::Blocks {
  template <bool Fold>
  static void plain(StreamTranslator& t, const char* p, const char* end) {
    t.translate_block<Fold, PlainClassifier>(p, end);
  }
#if defined(KEZ_HAVE_AVX2)
  // The loop, inlined whole, is compiled for AVX2 and the bit instructions
  // that come with it, and so is the classifier inside it.
  template <bool Fold>
  __attribute__((target("avx2,bmi,bmi2"))) static void avx2(StreamTranslator& t,
                                                            const char* p,
                                                            const char* end) {
    t.translate_block<Fold, Avx2InlineClassifier>(p, end);
  }
#endif
};

namespace {

/// A table of `dict` for `mode` and `letter_case`, for one engine.
std::unique_ptr<TranslationTable> own_table(const Dictionary& dict, Mode mode,
                                            Case letter_case) {
  auto table = std::make_unique<TranslationTable>();
  table->build(dict, mode, letter_case);
  return table;
}

}  // namespace

StreamTranslator::StreamTranslator(const Dictionary& dict, Mode mode, Case letter_case,
                                   ByteSink& sink)
    : dict_(dict),
      mode_(mode),
      sink_(sink),
      own_table_(own_table(dict, mode, letter_case)),
      table_(own_table_.get()) {
  start(letter_case);
}

StreamTranslator::StreamTranslator(const Dictionary& dict, const TranslationTable& table,
                                   Mode mode, Case letter_case, ByteSink& sink)
    : dict_(dict), mode_(mode), sink_(sink), table_(&table) {
  start(letter_case);
}

void StreamTranslator::start(Case letter_case) {
  in_.resize(kFront + kChunk + kPadding);
  std::memset(in_.data(), 0, kFront);
  out_.resize(kChunk);
  out_at_ = out_.data();
  // A word longer than this cannot match, even once a carriage return
  // before a line feed is taken off it.
  hold_limit_ = longest_text(dict_) + 1;
  const bool fold = letter_case == Case::fold;
  block_ = fold ? &Blocks::plain<true> : &Blocks::plain<false>;
#if defined(KEZ_HAVE_AVX2)
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2"))
    block_ = fold ? &Blocks::avx2<true> : &Blocks::avx2<false>;
#endif
}

std::span<char> StreamTranslator::input_space() {
  // A word longer than the buffer makes the buffer grow.
  if (in_.size() - kFront - kPadding - keep_ < kChunk / 2)
    in_.resize(in_.size() * 2, kFront + keep_);
  return {text() + keep_, in_.size() - kFront - kPadding - keep_};
}

void StreamTranslator::commit(std::size_t n) {
  if (n == 0) return;
  const std::size_t len = keep_ + n;
  char* const text = this->text();
  std::memset(text + len, 0, kPadding);
  std::size_t from = 0;  // where the words still to translate start
  if (long_word_) {
    // Nothing is kept meanwhile: the new bytes go on with the word up to
    // the first separator.
    while (from < n && !is_separator(text[from])) ++from;
    put_long(text, from);
    if (from == n) return;
    end_long(text[from] == '\n');
  }
  // Translate up to the last separator; the word after it may go on. The
  // kept bytes hold none, so only the new ones are searched: a long word
  // that comes in small pieces costs no more than a short one.
  const std::size_t searched = std::max(keep_, from);
  std::size_t cut = len;
  while (cut > searched && !is_separator(text[cut - 1])) --cut;
  if (cut == keep_) cut = 0;
  block_(*this, text + from, text + cut);
  keep_ = len - cut;
  if (keep_ > hold_limit_) {
    put_raw(&kMissedOpen, 1);
    put_long(text + cut, keep_);
    long_word_ = true;
    keep_ = 0;
  } else if (cut) {
    std::memmove(text, text + cut, keep_);
  }
}

void StreamTranslator::finish(bool closing_break) {
  char* const text = this->text();
  std::memset(text + keep_, 0, kPadding);
  // At the very end of the text, a carriage return ending a long word stays.
  if (long_word_) end_long(false);
  block_(*this, text, text + keep_);
  keep_ = 0;
  // One line break ends the last line, or stands for the end of the input.
  if (closing_break) {
    out_at_ = reserve_output(out_at_, 1);
    *out_at_++ = '\n';
  }
  flush();
}

void StreamTranslator::cut_short() {
  keep_ = 0;
  long_word_ = held_cr_ = false;
  out_at_ = reserve_output(out_at_, 1);
  *out_at_++ = '\n';
  flush();
}

void StreamTranslator::flush() {
  const auto n = static_cast<std::size_t>(out_at_ - out_.data());
  if (n) sink_.write({out_.data(), n});
  out_at_ = out_.data();
}

char* StreamTranslator::reserve_output(char* at, std::size_t n) {
  if (static_cast<std::size_t>(out_.data() + out_.size() - at) >= n) return at;
  out_at_ = at;
  flush();
  if (out_.size() < n) {
    out_.resize(n);
    out_at_ = out_.data();
  }
  return out_at_;
}

void StreamTranslator::put_raw(const char* p, std::size_t n) {
  if (static_cast<std::size_t>(out_.data() + out_.size() - out_at_) >= n) {
    std::memcpy(out_at_, p, n);
    out_at_ += n;
    return;
  }
  flush();
  sink_.write({p, n});
}

void StreamTranslator::put_long(const char* p, std::size_t n) {
  if (n == 0) return;
  if (held_cr_) put_raw(&kDroppedBeforeLineFeed, 1);
  held_cr_ = p[n - 1] == kDroppedBeforeLineFeed;
  put_raw(p, n - held_cr_);
}

void StreamTranslator::end_long(bool line_feed_follows) {
  // A carriage return directly before a line feed is no part of the word.
  if (held_cr_ && !line_feed_follows) put_raw(&kDroppedBeforeLineFeed, 1);
  constexpr char kClose[2] = {kMissedClose, kAfterWord};
  put_raw(kClose, 2);
  long_word_ = held_cr_ = false;
}

template <bool Fold>
char* StreamTranslator::put_careful(char* o, std::string_view word) {
  if (!table_->usable()) {
    const Translation t =
        translate_word(dict_, word, mode_, Fold ? Case::fold : Case::respect);
    o = reserve_output(o, t.text.size() + kRuleExtra);
    return put_word(o, t);
  }
  std::uint64_t prefix = load_prefix8(word.data(), word.size());
  if (Fold) prefix = fold8(prefix);
  if (const TranslationTable::Entry* e = table_->find(word.data(), word.size(), prefix)) {
    const std::string_view text = table_->text(*e);  // already finished
    o = reserve_output(o, text.size());
    std::memcpy(o, text.data(), text.size());
    return o + text.size();
  }
  o = reserve_output(o, word.size() + kRuleExtra);
  return put_word(o, Translation{Translation::kMissed, word});
}

template <bool Fold, class Classifier>
KEZ_ALWAYS_INLINE void StreamTranslator::translate_block(const char* p, const char* end) {
  // Short words with short texts go out by fixed 16-byte copies while this
  // much room is left; anything else takes the careful way.
  constexpr std::size_t kFastRoom = 64;
  char* o = out_at_;
  char* fast_limit = out_.data() + out_.size() - kFastRoom;
  const TranslationTable::Finder table = table_->finder();
  const bool usable = table_->usable();
  char scrap[2];

  auto careful = [&](const char* w, std::size_t n) {
    o = put_careful<Fold>(o, {w, n});
    fast_limit = out_.data() + out_.size() - kFastRoom;
  };
  auto on_newline = [&]() KEZ_ALWAYS_INLINE_LAMBDA {
    if (o >= fast_limit) {
      o = reserve_output(o, kFastRoom);
      fast_limit = out_.data() + out_.size() - kFastRoom;
    }
    *o++ = '\n';
  };
  auto on_word = [&](const char* w, std::size_t n, bool newline)
                     KEZ_ALWAYS_INLINE_LAMBDA {
                       // A carriage return directly before a line feed is no part of the
                       // text.
                       if (newline && w[n - 1] == kDroppedBeforeLineFeed && --n == 0)
                         return on_newline();
                       const TranslationTable::Entry* e = nullptr;
                       if (n <= 16 && o < fast_limit && usable) {
                         std::uint64_t prefix = load_prefix8(w, n);
                         if (Fold) prefix = fold8(prefix);
                         e = &table.entries[table.probe_as<Fold>(w, n, prefix)];
                       }
                       if (e && e->text_size != TranslationTable::kFar) {
                         // Found or missed, without a branch: a found word's finished
                         // text (and bytes past it) over the opening bracket, or the word
                         // after it and the closing bracket and space after that; the
                         // closing bytes of a found word go to a scrap.
                         const bool found = e->size != 0;
                         o[0] = kMissedOpen;
                         std::memcpy(o + !found, found ? e->text : w, 16);
                         char* const close = found ? scrap : o + n + 1;
                         close[0] = kMissedClose;
                         close[1] = kAfterWord;
                         o += found ? e->text_size : n + 3;
                       } else {
                         careful(w, n);
                       }
                       if (newline) on_newline();
                     };
  scan_words<Classifier>(p, end, on_word, on_newline);
  out_at_ = o;
}

}  // namespace kez
