#include "core/text/compiled_dictionary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/text/char_facts.h"
#include "core/text/unicode.h"
#include "core/text/words.h"

namespace kez {

bool matchable_text(std::string_view text) {
  // ASCII by its bytes: an apostrophe at either end at most, and inside
  // letters and digits with single joiners between them.
  if (unicode::is_ascii(text)) {
    const auto flags = [&](std::size_t i) {
      return words::kAscii[static_cast<unsigned char>(text[i])];
    };
    std::size_t first = 0, last = text.size();
    if (last - first > 1 && text[first] == '\'') ++first;
    if (last - first > 1 && text[last - 1] == '\'') --last;
    if (first == last) return false;
    for (std::size_t i = first; i < last; ++i) {
      if (flags(i) & words::kWord) continue;
      if (!(flags(i) & words::kJoiner) || i == first || i + 1 == last) return false;
      if (!(flags(i - 1) & words::kWord) || !(flags(i + 1) & words::kWord)) return false;
    }
    return true;
  }
  std::vector<words::Char> chars;
  for (std::size_t at = 0; at < text.size();) {
    chars.push_back(words::char_at(text, at));
    at += chars.back().c.size;
  }
  std::size_t first = 0, last = chars.size();
  if (last - first > 1 && words::apostrophe(chars[first])) ++first;
  if (last - first > 1 && words::apostrophe(chars[last - 1])) --last;
  if (first == last) return false;
  for (std::size_t i = first; i < last; ++i) {
    const unicode::Kind kind = chars[i].kind;
    if (kind == unicode::Kind::word) continue;
    // A joiner belongs to a word only between two word characters.
    if (kind != unicode::Kind::joiner || i == first || i + 1 == last) return false;
    if (chars[i - 1].kind != unicode::Kind::word ||
        chars[i + 1].kind != unicode::Kind::word)
      return false;
  }
  return true;
}

std::uint64_t hash_key(std::string_view key) {
  // Eight bytes at a time, each mixed in by a multiply and a shift.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
  const char* p = key.data();
  std::size_t n = key.size();
  while (n >= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  std::uint64_t v = 0;
  std::memcpy(&v, p, n);
  h = (h ^ v) * 0x94D049BB133111EBull;
  h ^= h >> 31;
  return h;
}

CompiledDictionary::Text CompiledDictionary::keep(std::string_view bytes) {
  const Text t{store_.size(), static_cast<std::uint32_t>(bytes.size())};
  store_.append(bytes);
  return t;
}

void CompiledDictionary::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.entry == kFree) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].entry != kFree) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

std::optional<std::string_view> CompiledDictionary::Entry::exact_as_folded() const {
  if (as_folded_ == kNoExact) return std::nullopt;
  return dict_->text(dict_->exact_[first_exact_ + as_folded_].partner);
}

std::optional<std::string_view> CompiledDictionary::Entry::exact(
    std::string_view key) const {
  for (std::uint32_t i = 0; i < exact_count_; ++i) {
    const Exact& e = dict_->exact_[first_exact_ + i];
    if (dict_->text(e.key) == key) return dict_->text(e.partner);
  }
  return std::nullopt;
}

namespace {

/// Runs `body(0)` to `body(parts - 1)`, each on a thread of its own but the
/// first, which runs on this one, as does a part whose thread cannot start;
/// rethrows the first part's exception, if any, once all have ended.
template <class Body>
void run_parts(std::size_t parts, Body&& body) {
  std::vector<std::exception_ptr> failed(parts);
  const auto run = [&](std::size_t p) {
    try {
      body(p);
    } catch (...) {
      failed[p] = std::current_exception();
    }
  };
  std::vector<std::thread> started;
  for (std::size_t p = 1; p < parts; ++p) {
    try {
      started.emplace_back(run, p);
    } catch (const std::system_error&) {
      run(p);
    }
  }
  run(0);
  for (std::thread& t : started) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

/// The keys of the phrases among some texts, end to end.
struct PhraseKeysOf {
  struct Phrase {
    std::size_t text;  // its place among the texts
    std::size_t exact_at, exact_size, folded_at, folded_size, paths_at, words;
    unsigned part;  // of the table
  };
  std::vector<Phrase> phrases;
  std::string exact, folded;
  std::vector<std::uint64_t> paths;
  PhraseTable::Filters filters;
  // The phrases and their words in each part of the table.
  std::array<std::size_t, PhraseTable::kParts> phrases_in{}, words_in{};

  /// Finds the phrases among `texts` [from, to).
  void find(std::span<const CompiledDictionary::PhraseText> texts, std::size_t from,
            std::size_t to) {
    unicode::FactTable facts;
    for (std::size_t i = from; i < to; ++i) {
      const std::size_t e = exact.size(), f = folded.size();
      if (!phrase_keys(texts[i].text, facts, exact, folded)) continue;
      const std::size_t p = paths.size();
      const std::string_view keys = std::string_view(folded).substr(f);
      PhraseTable::append_paths(keys, paths);
      filters.mark(keys);
      const std::size_t words = paths.size() - p;
      const unsigned part =
          PhraseTable::part_of(std::span<const std::uint64_t>(paths).subspan(p, words));
      phrases.push_back({i, e, exact.size() - e, f, folded.size() - f, p, words, part});
      ++phrases_in[part];
      words_in[part] += words;
    }
  }
};

}  // namespace

void CompiledDictionary::add_phrases(std::span<const PhraseText> texts,
                                     unsigned threads) {
  // The words' keys, on up to `threads` threads in parts of the texts.
  // Small dictionaries are not worth a thread.
  constexpr std::size_t kTextsPerThread = 4096;
  const std::size_t ranges =
      std::clamp<std::size_t>(texts.size() / kTextsPerThread, 1, std::max(threads, 1u));
  std::vector<PhraseKeysOf> keys(ranges);
  const auto range_from = [&](std::size_t r) { return texts.size() * r / ranges; };
  run_parts(ranges, [&](std::size_t r) {
    keys[r].find(texts, range_from(r), range_from(r + 1));
  });
  for (unsigned part = 0; part < PhraseTable::kParts; ++part) {
    std::size_t phrases = 0, words = 0;
    for (const PhraseKeysOf& k : keys) {
      phrases += k.phrases_in[part];
      words += k.words_in[part];
    }
    phrases_.reserve(part, phrases, words);
  }
  for (const PhraseKeysOf& k : keys) phrases_.add_filters(k.filters);

  // Then the phrases of each part of the table in their order, the parts on
  // as many threads, each phrase's places fetched a few phrases ahead of its
  // adding.
  const std::size_t adders = std::min<std::size_t>(ranges, PhraseTable::kParts);
  run_parts(adders, [&](std::size_t a) {
    struct Mine {
      const PhraseKeysOf* keys;
      const PhraseKeysOf::Phrase* phrase;
    };
    std::vector<Mine> mine;
    for (const PhraseKeysOf& k : keys)
      for (const PhraseKeysOf::Phrase& x : k.phrases)
        if (x.part % adders == a) mine.push_back({&k, &x});
    const auto paths = [&](std::size_t i) {
      const PhraseKeysOf::Phrase& x = *mine[i].phrase;
      return std::span<const std::uint64_t>(mine[i].keys->paths)
          .subspan(x.paths_at, x.words);
    };
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < mine.size() && i < kAhead; ++i)
      phrases_.prefetch(paths(i));
    for (std::size_t i = 0; i < mine.size(); ++i) {
      if (i + kAhead < mine.size()) phrases_.prefetch(paths(i + kAhead));
      const PhraseKeysOf& k = *mine[i].keys;
      const PhraseKeysOf::Phrase& x = *mine[i].phrase;
      phrases_.add(std::string_view(k.exact).substr(x.exact_at, x.exact_size),
                   std::string_view(k.folded).substr(x.folded_at, x.folded_size),
                   paths(i), texts[x.text].partner);
    }
  });
}

std::shared_ptr<const CompiledDictionary> CompiledDictionary::compile(
    const Dictionary& dict, Mode mode, unsigned threads) {
  std::shared_ptr<CompiledDictionary> c(new CompiledDictionary);
  // The texts by folded key, in the order they come (the first column
  // searched first, then pair by pair); each entry's exact keys are laid out
  // together afterwards.
  std::vector<std::vector<Exact>> exacts;
  unicode::FactTable facts;
  std::string exact, folded;
  // The texts with a space, which may be phrases, apart; the others are
  // words or match nothing.
  std::vector<PhraseText> candidates;
  for (const Column column : direction(mode).searched) {
    for (const Pair& pair : dict.pairs()) {
      const std::string_view text = text_in(pair, column);
      if (text.find(' ') != std::string_view::npos) {
        candidates.push_back({text, text_in(pair, partner_of(column))});
        continue;
      }
      if (!matchable_text(text)) continue;
      unicode::keys_of(text, facts, exact, folded);
      if (2 * (c->entries_.size() + 1) > c->slots_.size()) c->grow();
      const KeyParts parts(folded);
      Slot& slot = c->slots_[c->slot_of(folded, parts)];
      const Text partner = c->keep(text_in(pair, partner_of(column)));
      if (slot.entry == kFree) {
        slot = {parts.hash, parts.head, parts.tail, c->keep(folded),
                static_cast<std::uint32_t>(c->entries_.size())};
        Entry entry;
        entry.key_ = slot.key;
        entry.folded_ = c->partners_.size();
        c->partners_.push_back(partner);
        c->entries_.push_back(entry);
        exacts.emplace_back();
      }
      std::vector<Exact>& mine = exacts[slot.entry];
      const bool known = std::any_of(mine.begin(), mine.end(), [&](const Exact& e) {
        return c->text(e.key) == exact;
      });
      if (!known) {
        if (exact == folded && c->entries_[slot.entry].as_folded_ == kNoExact)
          c->entries_[slot.entry].as_folded_ = static_cast<std::uint32_t>(mine.size());
        mine.push_back({c->keep(exact), partner});
      }
    }
  }
  if (!candidates.empty()) c->add_phrases(candidates, threads);
  for (std::size_t i = 0; i < c->entries_.size(); ++i) {
    Entry& entry = c->entries_[i];
    entry.dict_ = c.get();
    entry.first_exact_ = static_cast<std::uint32_t>(c->exact_.size());
    entry.exact_count_ = static_cast<std::uint32_t>(exacts[i].size());
    c->exact_.insert(c->exact_.end(), exacts[i].begin(), exacts[i].end());
  }
  return c;
}

}  // namespace kez
