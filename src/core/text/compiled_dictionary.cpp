#include "core/text/compiled_dictionary.h"

#include <cstring>
#include <new>

#include "core/text/unicode.h"
#include "core/text/words.h"

namespace kez {

bool matchable_text(std::string_view text) {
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
    if (chars[i - 1].kind != unicode::Kind::word || chars[i + 1].kind != unicode::Kind::word)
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

void CompiledDictionary::KeyTable::grow(const std::string&) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.used) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void CompiledDictionary::KeyTable::add(std::string_view key, std::uint64_t text,
                                       std::uint32_t text_size, std::string& store) {
  if (2 * (count_ + 1) > slots_.size()) grow(store);
  const std::uint64_t hash = hash_key(key);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].used; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.hash == hash && s.key_size == key.size() &&
        std::string_view(store).substr(s.key, s.key_size) == key)
      return;  // the first text with this key stays
  }
  Slot& s = slots_[i];
  s.used = true;
  s.hash = hash;
  s.key = store.size();
  s.key_size = static_cast<std::uint32_t>(key.size());
  store.append(key);
  s.text = text;
  s.text_size = text_size;
  ++count_;
}

std::optional<std::string_view> CompiledDictionary::KeyTable::find(
    std::string_view key, const std::string& store) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t hash = hash_key(key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].used; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.hash == hash && s.key_size == key.size() &&
        std::memcmp(store.data() + s.key, key.data(), key.size()) == 0)
      return std::string_view(store).substr(s.text, s.text_size);
  }
  return std::nullopt;
}

std::shared_ptr<const CompiledDictionary> CompiledDictionary::compile(
    const Dictionary& dict, Mode mode) {
  std::shared_ptr<CompiledDictionary> compiled(new CompiledDictionary);
  std::string& store = compiled->store_;
  for (const Column column : direction(mode).searched) {
    for (const Pair& pair : dict.pairs()) {
      const std::string_view text = text_in(pair, column);
      if (!matchable_text(text)) continue;
      const std::string_view partner = text_in(pair, partner_of(column));
      const std::uint64_t at = store.size();
      store.append(partner);
      const auto size = static_cast<std::uint32_t>(partner.size());
      compiled->exact_.add(unicode::exact_key(text), at, size, store);
      compiled->folded_.add(unicode::folded_key(text), at, size, store);
    }
  }
  return compiled;
}

}  // namespace kez
