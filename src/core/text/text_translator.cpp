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

/// True for the full stop, U+002E.
bool full_stop(const words::Char& ch) {
  return ch.c.valid && ch.c.code == '.';
}

/// True when `text` holds a letter or a byte that is not UTF-8: what a miss
/// must hold to be marked.
bool holds_letter(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const unicode::Char c = unicode::decode(text, at);
    if (!c.valid || unicode::letter(c)) return true;
    at += c.size;
  }
  return false;
}

/// `translation` with the capitals of `word`, both ASCII: as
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
  in_.resize(kChunk);
  out_.reserve(kChunk);
}

std::span<char> TextTranslator::input_space() {
  // A run of text without white space longer than the buffer makes it grow.
  if (in_.size() - kept_ < kChunk / 2) in_.resize(in_.size() * 2);
  return {in_.data() + kept_, in_.size() - kept_};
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
  translate(in_.data(), in_.data() + cut);
  std::memmove(in_.data(), in_.data() + cut, total - cut);
  kept_ = total - cut;
}

void TextTranslator::finish(bool closing_break) {
  translate(in_.data(), in_.data() + kept_);
  kept_ = 0;
  if (closing_break) put("\n");
  flush();
}

void TextTranslator::cut_short() {
  kept_ = 0;
  flush();
}

void TextTranslator::flush() {
  if (out_.empty()) return;
  sink_.write(out_);
  out_.clear();
}

void TextTranslator::put(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() >= kChunk) flush();
}

void TextTranslator::put_text(std::string_view bytes) {
  if (rules_.misses != Misses::listed) put(bytes);
}

void TextTranslator::translate(const char* p, const char* end) {
  const std::string_view text(p, static_cast<std::size_t>(end - p));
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
    if (j > i) put_text(text.substr(i, j - i));
    if (j == text.size()) break;
    // A run of text up to the next white space.
    i = j;
    while (j < text.size()) {
      const auto b = static_cast<unsigned char>(text[j]);
      if (b < 0x80) {
        if (words::kAscii[b] & words::kWhite) break;
        ++j;
        continue;
      }
      const unicode::Char c = unicode::decode(text, j);
      if (unicode::kind(c) == Kind::white_space) break;
      j += c.size;
    }
    translate_run(text.substr(i, j - i));
    i = j;
  }
}

void TextTranslator::translate_run(std::string_view run) {
  chars_.clear();
  bool at_sign = false, maybe_address = false;
  for (std::size_t at = 0; at < run.size();) {
    const words::Char ch = words::char_at(run, at);
    const char32_t code = ch.c.valid ? ch.c.code : 0;
    at_sign |= code == '@';
    maybe_address |= code == ':' || code == 'w' || code == 'W';
    chars_.push_back(ch);
    at += ch.c.size;
  }
  const std::size_t n = chars_.size();
  const auto is_word = [&](std::size_t k) { return k < n && chars_[k].kind == Kind::word; };

  // Where the part copied whole begins: the whole run for an address with
  // @ between two word characters; else at a URL's scheme or "www.", at the
  // first place not directly after a word character.
  std::size_t whole_from = n;
  if (at_sign) {
    for (std::size_t k = 1; k + 1 < n; ++k) {
      if (chars_[k].c.valid && chars_[k].c.code == '@' && is_word(k - 1) && is_word(k + 1)) {
        whole_from = 0;
        break;
      }
    }
  }
  if (whole_from == n && maybe_address) {
    const auto ascii_flags = [&](std::size_t k) -> std::uint8_t {
      if (k >= n || !chars_[k].c.valid || chars_[k].c.code >= 0x80) return 0;
      return words::kAscii[chars_[k].c.code];
    };
    const auto lower = [&](std::size_t k) -> char32_t {
      const char32_t c = k < n && chars_[k].c.valid ? chars_[k].c.code : 0;
      return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    };
    // The end of the run of scheme characters from each place on, worked
    // out once from the back, so that each place is tried in one step.
    std::vector<std::uint32_t> scheme_end(n + 1, static_cast<std::uint32_t>(n));
    for (std::size_t k = n; k-- > 0;)
      scheme_end[k] = (ascii_flags(k) & words::kSchemeChar) ? scheme_end[k + 1]
                                                            : static_cast<std::uint32_t>(k);
    for (std::size_t k = 0; k < n; ++k) {
      if (k > 0 && is_word(k - 1)) continue;
      if (!(ascii_flags(k) & words::kLetter)) continue;
      if (lower(k) == 'w' && lower(k + 1) == 'w' && lower(k + 2) == 'w' && lower(k + 3) == '.') {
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

  // The words before it, each translated; what lies between goes as it is.
  std::size_t written = 0;  // bytes of the run written
  std::size_t word_first = 0, word_last = 0;
  bool ends_in_word = false;
  for (std::size_t k = 0; k < whole_from;) {
    if (chars_[k].kind != Kind::word) {
      ++k;
      continue;
    }
    const std::size_t first = k++;
    while (k < whole_from) {
      if (chars_[k].kind == Kind::word) {
        ++k;
      } else if (chars_[k].kind == Kind::joiner && k + 1 < whole_from &&
                 chars_[k + 1].kind == Kind::word) {
        k += 2;
      } else {
        break;
      }
    }
    written = translate_word(run, first, k, written);
    word_first = first;
    word_last = k;
    ends_in_word = k == n;
  }
  put_text(run.substr(written));

  // An initial may follow this run, across white space, when it ends in a
  // word whose first letter is a capital.
  after_capital_word_ = false;
  if (ends_in_word) {
    for (std::size_t k = word_first; k < word_last; ++k) {
      if (unicode::letter(chars_[k].c)) {
        after_capital_word_ = unicode::upper(chars_[k].c);
        break;
      }
    }
  }
}

std::size_t TextTranslator::translate_word(std::string_view run, std::size_t first,
                                           std::size_t last, std::size_t written) {
  const std::size_t n = chars_.size();
  const auto byte_at = [&](std::size_t k) { return k < n ? chars_[k].at : run.size(); };
  const std::size_t begin = byte_at(first), end = byte_at(last);

  // A letter of an abbreviation or an initial stays as it is.
  bool one_letter = unicode::letter(chars_[first].c);
  for (std::size_t k = first + 1; one_letter && k < last; ++k)
    one_letter = unicode::mark(chars_[k].c);
  if (one_letter) {
    const bool stop_after = last < n && full_stop(chars_[last]);
    const bool stop_and_letter_after =
        stop_after && last + 1 < n && unicode::letter(chars_[last + 1].c);
    bool letter_and_stop_before = false;
    if (first >= 2 && full_stop(chars_[first - 1])) {
      std::size_t k = first - 2;
      while (k > 0 && unicode::mark(chars_[k].c)) --k;
      letter_and_stop_before = unicode::letter(chars_[k].c);
    }
    const bool initial = first == 0 && stop_after && unicode::upper(chars_[first].c) &&
                         after_capital_word_;
    if (stop_and_letter_after || letter_and_stop_before || initial) {
      put_text(run.substr(written, end - written));
      return end;
    }
  }

  // The word with the apostrophes directly around it, then with the one
  // after, with the one before, and bare: the first form found wins.
  const bool before = first > 0 && words::apostrophe(chars_[first - 1]);
  const bool after = last < n && words::apostrophe(chars_[last]);
  const std::pair<bool, bool> forms[] = {{true, true}, {false, true}, {true, false},
                                         {false, false}};
  for (const auto& [with_before, with_after] : forms) {
    if ((with_before && !before) || (with_after && !after)) continue;
    const std::size_t from = with_before ? byte_at(first - 1) : begin;
    const std::size_t to = with_after ? byte_at(last + 1) : end;
    found_.clear();
    if (look_up(run.substr(from, to - from))) {
      put_text(run.substr(written, from - written));
      if (rules_.misses != Misses::listed) put(found_);
      return to;
    }
  }

  // No match as a whole: by its parts.
  put_text(run.substr(written, begin - written));
  pieces_.clear();
  found_.clear();
  translate_parts(run, first, last);
  put_pieces(run, run.substr(begin, end - begin));
  return end;
}

bool TextTranslator::look_up(std::string_view form) {
  const bool ascii = all_ascii(form);
  if (rules_.keys != KeyUse::folded_only) {
    const std::string_view exact = ascii ? form : std::string_view(key_ = unicode::exact_key(form));
    if (const auto t = dict_->find_exact(exact)) {
      found_.append(*t);
      return true;
    }
  }
  if (rules_.keys == KeyUse::exact_only) return false;
  if (ascii) {
    key_.assign(form);
    for (char& c : key_) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    key_ = unicode::folded_key(form);
  }
  const auto t = dict_->find_folded(key_);
  if (!t) return false;
  if (ascii && all_ascii(*t)) {
    carry_ascii_capitals(form, *t, found_);
  } else {
    found_.append(unicode::carry_capitals(form, *t));
  }
  return true;
}

void TextTranslator::translate_parts(std::string_view run, std::size_t first,
                                     std::size_t last) {
  if (translate_possessive(run, first, last, true)) return;
  const std::size_t n = chars_.size();
  const auto byte_at = [&](std::size_t k) { return k < n ? chars_[k].at : run.size(); };
  const auto is_hyphen = [&](std::size_t k) {
    return chars_[k].kind == Kind::joiner && chars_[k].c.valid &&
           unicode::hyphen(chars_[k].c.code);
  };
  bool hyphens = false;
  for (std::size_t k = first; k < last && !hyphens; ++k) hyphens = is_hyphen(k);
  if (!hyphens) {
    pieces_.push_back({byte_at(first), byte_at(last) - byte_at(first), false, false});
    return;
  }
  for (std::size_t k = first; k < last;) {
    std::size_t e = k;
    while (e < last && !is_hyphen(e)) ++e;
    const std::size_t from = byte_at(k), to = byte_at(e);
    const std::size_t at = found_.size();
    if (look_up(run.substr(from, to - from))) {
      pieces_.push_back({at, found_.size() - at, true, false});
    } else if (!translate_possessive(run, k, e, false)) {
      pieces_.push_back({from, to - from, false, false});
    }
    if (e < last) pieces_.push_back({to, byte_at(e + 1) - to, false, false});
    k = e + 1;
  }
}

bool TextTranslator::translate_possessive(std::string_view run, std::size_t first,
                                          std::size_t last, bool hyphens) {
  if (last - first < 3 || !words::apostrophe(chars_[last - 2])) return false;
  const words::Char& s = chars_[last - 1];
  if (!s.c.valid || (s.c.code != 's' && s.c.code != 'S')) return false;
  const std::size_t n = chars_.size();
  const auto byte_at = [&](std::size_t k) { return k < n ? chars_[k].at : run.size(); };
  const std::size_t from = byte_at(first), to = byte_at(last - 2);
  const std::size_t at = found_.size();
  if (look_up(run.substr(from, to - from))) {
    pieces_.push_back({at, found_.size() - at, true, false});
  } else if (hyphens) {
    translate_parts(run, first, last - 2);
  } else if (!translate_possessive(run, first, last - 2, false)) {
    pieces_.push_back({from, to - from, false, false});
  }
  pieces_.push_back({to, byte_at(last) - to, false, true});
  return true;
}

void TextTranslator::put_pieces(std::string_view run, std::string_view word) {
  const bool any_translated = std::any_of(pieces_.begin(), pieces_.end(),
                                          [](const Piece& p) { return p.translated; });
  const auto miss = [&](std::string_view text) {
    if (rules_.misses == Misses::copied || !holds_letter(text)) {
      put_text(text);
    } else if (rules_.misses == Misses::bracketed) {
      put("[");
      put(text);
      put("]");
    } else {
      put(text);
      put("\n");
    }
  };
  if (!any_translated) return miss(word);
  for (const Piece& p : pieces_) {
    if (p.translated) {
      put_text(std::string_view(found_).substr(p.at, p.size));
    } else if (p.kept_ending) {
      put_text(run.substr(p.at, p.size));
    } else {
      miss(run.substr(p.at, p.size));
    }
  }
}

std::size_t TextKeepingTranslator::cut_point(const char* p, std::size_t n) const {
  if (const void* lf = ::memrchr(p, '\n', n))
    return static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1;
  return 0;
}

}  // namespace kez
