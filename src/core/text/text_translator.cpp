#include "core/text/text_translator.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

bool all_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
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

/// Appends `translation` with the capitals of `word`, both ASCII: as
/// `unicode::carry_capitals`, by the ASCII letters alone.
void carry_ascii_capitals(std::string_view word, std::string_view translation,
                          std::string& out) {
  int upper = 0, lower = 0;
  bool first_upper = false, seen = false;
  for (const char c : word) {
    const bool u = c >= 'A' && c <= 'Z', l = c >= 'a' && c <= 'z';
    if (!u && !l) continue;
    if (!seen) first_upper = u;
    seen = true;
    upper += u;
    lower += l;
  }
  const std::size_t from = out.size();
  out.append(translation);
  const auto to_upper = [](char& c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  };
  if (upper + lower >= 2 && lower == 0) {
    for (std::size_t i = from; i < out.size(); ++i) to_upper(out[i]);
  } else if (first_upper) {
    for (std::size_t i = from; i < out.size(); ++i) {
      const char c = out[i];
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        to_upper(out[i]);
        break;
      }
    }
  }
}

}  // namespace

TextTranslator::TextTranslator(std::shared_ptr<const CompiledDictionary> dict,
                               TextRules rules, ByteSink& sink)
    : dict_(std::move(dict)), rules_(rules), sink_(sink) {
  grow_input(kChunk);
  out_ = std::make_unique_for_overwrite<char[]>(kChunk);
  out_end_ = out_.get();
  out_room_ = kChunk;
}

std::span<char> TextTranslator::input_space() {
  // A run of text without white space longer than the buffer makes it grow.
  if (in_size_ - kept_ < kChunk / 2) grow_input(in_size_ * 2);
  return {in_.get() + kept_, in_size_ - kept_};
}

void TextTranslator::grow_input(std::size_t size) {
  // Left as they are until written: pages never used cost nothing.
  std::unique_ptr<char[]> more = std::make_unique_for_overwrite<char[]>(size);
  if (kept_) std::memcpy(more.get(), in_.get(), kept_);
  in_ = std::move(more);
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
  translate(in_.get(), in_.get() + cut);
  std::memmove(in_.get(), in_.get() + cut, total - cut);
  kept_ = total - cut;
}

void TextTranslator::finish(bool closing_break) {
  translate(in_.get(), in_.get() + kept_);
  kept_ = 0;
  if (closing_break) put("\n");
  flush();
}

void TextTranslator::cut_short() {
  kept_ = 0;
  flush();
}

void TextTranslator::flush() {
  if (out_end_ == out_.get()) return;
  sink_.write({out_.get(), static_cast<std::size_t>(out_end_ - out_.get())});
  out_end_ = out_.get();
  out_room_ = kChunk;
}

void TextTranslator::put_far(std::string_view bytes) {
  flush();
  if (bytes.size() > out_room_) return sink_.write(bytes);
  put(bytes);
}

void TextTranslator::replace(const char* from, const char* to, std::string_view with) {
  if (rules_.misses != Misses::listed) {
    put(unwritten_, from);
    put(with);
  }
  unwritten_ = to;
}

void TextTranslator::miss(const char* from, const char* to) {
  const std::string_view text(from, static_cast<std::size_t>(to - from));
  if (rules_.misses == Misses::copied || !holds_letter(text)) return;
  if (rules_.misses == Misses::bracketed) {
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
  /// The run `run`, whose bytes' flags OR-ed together are `all`.
  AsciiChars(std::string_view run, std::uint8_t all) : run_(run), all_(all) {}
  std::size_t size() const { return run_.size(); }
  /// The byte where character `k` starts; the run's size for `size()`.
  std::size_t at(std::size_t k) const { return k; }
  Kind kind(std::size_t k) const {
    return words::kAsciiKind[static_cast<unsigned char>(run_[k])];
  }
  static constexpr bool kAscii = true;
  /// True when the run may hold an address or a URL: an @, a colon or a w.
  bool may_address() const { return all_ & words::kMayAddress; }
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
  std::uint8_t all_;
};

/// The characters of a run of text, decoded.
class DecodedChars {
 public:
  static constexpr bool kAscii = false;
  DecodedChars(const std::vector<words::Char>& chars, std::size_t run_size)
      : chars_(chars), run_size_(run_size) {}
  std::size_t size() const { return chars_.size(); }
  std::size_t at(std::size_t k) const {
    return k < chars_.size() ? chars_[k].at : run_size_;
  }
  Kind kind(std::size_t k) const { return chars_[k].kind; }
  bool letter(std::size_t k) const { return words::letter(chars_[k]); }
  bool upper(std::size_t k) const { return words::upper(chars_[k]); }
  bool mark(std::size_t k) const { return words::mark(chars_[k]); }
  bool is(std::size_t k, char c) const { return words::is(chars_[k], c); }
  bool apostrophe(std::size_t k) const { return words::apostrophe(chars_[k]); }
  bool hyphen(std::size_t k) const {
    return chars_[k].c.valid && unicode::hyphen(chars_[k].c.code);
  }
  char32_t ascii(std::size_t k) const {
    return chars_[k].c.valid && chars_[k].c.code < 0x80 ? chars_[k].c.code : 0;
  }
  std::uint8_t flags(std::size_t k) const {
    return k < chars_.size() ? words::kAscii[ascii(k)] : 0;
  }
  bool may_address() const { return true; }

 private:
  const std::vector<words::Char>& chars_;
  std::size_t run_size_;
};

void TextTranslator::translate(const char* p, const char* end) {
  const std::string_view text(p, static_cast<std::size_t>(end - p));
  unwritten_ = p;
  std::size_t i = 0;
  while (i < text.size()) {
    // White space, copied; a line feed ends what a word before it tells.
    std::size_t j = i;
    while (j < text.size()) {
      if (ascii_white(text[j])) {
        if (text[j] == '\n') after_capital_word_ = false;
        ++j;
        continue;
      }
      if (static_cast<unsigned char>(text[j]) < 0x80) break;
      const unicode::Char c = unicode::decode(text, j);
      if (unicode::kind(c) != Kind::white_space) break;
      j += c.size;
    }
    if (j == text.size()) break;
    // A run of text up to the next white space.
    i = j;
    bool ascii = true;
    std::uint8_t all = 0;
    while (j < text.size()) {
      const auto b = static_cast<unsigned char>(text[j]);
      if (b < 0x80) {
        const std::uint8_t f = words::kAscii[b];
        if (f & words::kWhite) break;
        all |= f;
        ++j;
        continue;
      }
      const unicode::Char c = unicode::decode(text, j);
      if (unicode::kind(c) == Kind::white_space) break;
      ascii = false;
      j += c.size;
    }
    const std::string_view run = text.substr(i, j - i);
    if (ascii) {
      translate_run(AsciiChars(run, all), run);
    } else {
      chars_.clear();
      for (std::size_t at = 0; at < run.size();) {
        chars_.push_back(words::char_at(run, at));
        at += chars_.back().c.size;
      }
      translate_run(DecodedChars(chars_, run.size()), run);
    }
    i = j;
  }
  if (rules_.misses != Misses::listed) put(unwritten_, end);
  unwritten_ = end;
}

template <class Chars>
void TextTranslator::translate_run(const Chars& chars, std::string_view run) {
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
      if (chars.is(k, '@') && is_word(k - 1) && is_word(k + 1)) {
        whole_from = 0;
        break;
      }
    }
  }
  if (whole_from == n && (colon || www)) {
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

  // The words before it, each translated; what lies between stays.
  std::size_t word_first = 0, word_last = 0;
  bool ends_in_word = false;
  for (std::size_t k = 0; k < whole_from;) {
    if (chars.kind(k) != Kind::word) {
      ++k;
      continue;
    }
    const std::size_t first = k++;
    bool joined = false;
    while (k < whole_from) {
      if (chars.kind(k) == Kind::word) {
        ++k;
      } else if (chars.kind(k) == Kind::joiner && k + 1 < whole_from &&
                 chars.kind(k + 1) == Kind::word) {
        k += 2;
        joined = true;
      } else {
        break;
      }
    }
    translate_word(chars, run, first, k, joined);
    word_first = first;
    word_last = k;
    ends_in_word = k == n;
  }

  // An initial may follow this run, across white space, when it ends in a
  // word whose first letter is a capital.
  after_capital_word_ = false;
  if (ends_in_word) {
    for (std::size_t k = word_first; k < word_last; ++k) {
      if (chars.letter(k)) {
        after_capital_word_ = chars.upper(k);
        break;
      }
    }
  }
}

template <class Chars>
void TextTranslator::translate_word(const Chars& chars, std::string_view run,
                                    std::size_t first, std::size_t last, bool joined) {
  const std::size_t n = chars.size();
  const std::size_t begin = chars.at(first), end = chars.at(last);

  // A letter of an abbreviation or an initial stays as it is.
  bool one_letter = chars.letter(first);
  if constexpr (Chars::kAscii) {
    one_letter = one_letter && last == first + 1;
  } else {
    for (std::size_t k = first + 1; one_letter && k < last; ++k)
      one_letter = chars.mark(k);
  }
  if (one_letter) {
    const bool stop_after = last < n && chars.is(last, '.');
    const bool stop_and_letter_after =
        stop_after && last + 1 < n && chars.letter(last + 1);
    bool letter_and_stop_before = false;
    if (first >= 2 && chars.is(first - 1, '.')) {
      std::size_t k = first - 2;
      while (k > 0 && chars.mark(k)) --k;
      letter_and_stop_before = chars.letter(k);
    }
    const bool initial =
        first == 0 && stop_after && chars.upper(first) && after_capital_word_;
    if (stop_and_letter_after || letter_and_stop_before || initial) return;
  }

  // The word with the apostrophes directly around it, then with the one
  // after, with the one before, and bare: the first form found wins.
  const bool before = first > 0 && chars.apostrophe(first - 1);
  const bool after = last < n && chars.apostrophe(last);
  if (!before && !after) {
    // The bare word alone, the common case.
    if (const auto t = translation_of(run.substr(begin, end - begin), Chars::kAscii))
      return replace(run.data() + begin, run.data() + end, *t);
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
      replace(run.data() + from, run.data() + to, *t);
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
              std::string_view(found_).substr(p.found_at, p.found_size));
    } else if (!p.kept_ending) {
      miss(run.data() + p.from, run.data() + p.to);
    }
  }
}

std::optional<std::string_view> TextTranslator::translation_of(std::string_view form,
                                                               bool known_ascii) {
  // One probe by the folded key finds every text that can match the form;
  // its exact key picks an exact match among them.
  const bool ascii = known_ascii || all_ascii(form);
  std::string_view exact = form;
  std::string_view folded;
  char small[64];           // the folded key of a short ASCII form
  bool lower_case = false;  // an ASCII form that is its own folded key
  bool upper = false;
  if (ascii && form.size() <= sizeof small) {
    for (std::size_t i = 0; i < form.size(); ++i) {
      const char c = form[i];
      const bool u = c >= 'A' && c <= 'Z';
      upper |= u;
      small[i] = u ? static_cast<char>(c - 'A' + 'a') : c;
    }
    folded = {small, form.size()};
    lower_case = !upper;
  } else if (ascii) {
    key_.assign(form);
    for (char& c : key_) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    folded = key_;
    upper = key_ != form;
  } else {
    exact_ = unicode::exact_key(form);
    exact = exact_;
    key_ = unicode::folded_key(form);
    folded = key_;
  }
  const CompiledDictionary::Entry* entry = dict_->find(folded);
  if (!entry) return std::nullopt;
  if (rules_.keys != KeyUse::folded_only) {
    if (const auto t = lower_case ? entry->exact_as_folded() : entry->exact(exact))
      return t;
  }
  if (rules_.keys == KeyUse::exact_only) return std::nullopt;
  const std::string_view t = entry->folded();
  // A word without capitals gives the translation as it is.
  if (ascii && !upper) return t;
  capitals_.clear();
  if (ascii && all_ascii(t)) {
    carry_ascii_capitals(form, t, capitals_);
  } else {
    capitals_ = unicode::carry_capitals(form, t);
  }
  return std::string_view(capitals_);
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
