// A dictionary compiled for the translation that keeps the text: for one
// direction, every dictionary text that can match a word of a text, by its
// exact key and by its folded key, with the partner it gives. Immutable once
// built, so threads (and a server's requests) share one by
// std::shared_ptr<const CompiledDictionary>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary.h"
#include "core/direction.h"
#include "core/text/phrase_table.h"

namespace kez {

/// Which keys a word may be found by in the translation that keeps the text.
enum class KeyUse : std::uint8_t {
  exact_then_folded,  // exact in every searched column, else folded
  folded_only,        // folded only (kezcat -c)
  exact_only,         // exact only, capitals never carried (kezcat -s)
};

/// True when `text`, a dictionary text, can match a word of a text: it is
/// one word (letters, marks, digits, private-use characters and bytes that
/// are not UTF-8, with single joiners between them), with at most one
/// apostrophe (U+0027 or U+2019) directly before it and one directly after.
bool matchable_text(std::string_view text);

/// The hash of a key longer than 16 bytes.
std::uint64_t hash_key(std::string_view key);

class CompiledDictionary {
  static constexpr std::uint32_t kNoExact = ~std::uint32_t{0};
  /// A text in the store.
  struct Text {
    std::uint64_t at = 0;
    std::uint32_t size = 0;
  };

 public:
  /// Compiles the pairs of `dict` for `mode`. Of the texts in the columns
  /// `mode` searches, only those `matchable_text` takes are kept, and the
  /// phrases (`phrase_words`); among texts with one key, the first column
  /// searched wins, then the first pair. The keys of many phrases are made
  /// on up to `threads` threads; the result is the same for any number.
  /// Throws std::bad_alloc when memory runs out.
  static std::shared_ptr<const CompiledDictionary> compile(const Dictionary& dict,
                                                           Mode mode,
                                                           unsigned threads = 1);

  /// A dictionary text that may be a phrase, and its partner.
  struct PhraseText {
    std::string_view text, partner;
  };

  /// The texts that share one folded key: the partner the first of them
  /// gives, and each exact key among them with the partner its first text
  /// gives.
  class Entry {
   public:
    /// The partner of the first text with this folded key.
    std::string_view folded() const { return dict_->text(folded_); }
    /// The partner of the first text whose exact key is `key`, or nothing.
    std::optional<std::string_view> exact(std::string_view key) const;
    /// As `exact` for the folded key itself as the exact key.
    std::optional<std::string_view> exact_as_folded() const;
    /// The folded key.
    std::string_view key() const { return dict_->text(key_); }
    /// The number of exact keys, and each of them.
    std::size_t exact_keys() const { return exact_count_; }
    std::string_view exact_key(std::size_t i) const {
      return dict_->text(dict_->exact_[first_exact_ + i].key);
    }

   private:
    friend class CompiledDictionary;
    const CompiledDictionary* dict_ = nullptr;
    Text key_;                       // the folded key
    std::uint64_t folded_ = 0;       // the partner, as a `Text` index
    std::uint32_t first_exact_ = 0;  // its exact keys in `exact_`
    std::uint32_t exact_count_ = 0;
    std::uint32_t as_folded_ = kNoExact;  // the one of them that is the folded key
  };

  /// The texts whose folded key is `key`, or null.
  const Entry* find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const Slot& s = slots_[slot_of(key, KeyParts(key))];
    return s.entry == kFree ? nullptr : &entries_[s.entry];
  }
  /// The phrases, by their words' keys.
  const PhraseTable& phrases() const { return phrases_; }
  /// The number of distinct folded keys, and the entry of each.
  std::size_t size() const { return entries_.size(); }
  const Entry& entry(std::size_t i) const { return entries_[i]; }

 private:
  /// Adds the phrases among `texts`, on up to `threads` threads.
  void add_phrases(std::span<const PhraseText> texts, unsigned threads);
  /// An exact key and the partner it gives.
  struct Exact {
    Text key;
    Text partner;
  };
  /// A place of the hash table: an entry's folded key and its hash.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint64_t head = 0, tail = 0;  // the key's first and last 8 bytes
    Text key;
    std::uint32_t entry = kFree;
  };
  static constexpr std::uint32_t kFree = ~std::uint32_t{0};
  /// A key's first and last 8 bytes (overlapping, or zero-filled, when it
  /// is shorter than 16), and its hash: equal sizes, heads and tails make
  /// keys of up to 16 bytes equal.
  struct KeyParts {
    std::uint64_t head = 0, tail = 0, hash = 0;
    explicit KeyParts(std::string_view key) {
      const std::size_t n = key.size();
      const char* p = key.data();
      // Loads of fixed sizes, overlapping: the same bytes give the same parts.
      if (n >= 8) {
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
      } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        head = a | std::uint64_t{b} << 32;
      } else if (n >= 2) {
        std::uint16_t a, b;
        std::memcpy(&a, p, 2);
        std::memcpy(&b, p + n - 2, 2);
        head = a | std::uint64_t{b} << 16;
      } else if (n == 1) {
        head = static_cast<unsigned char>(p[0]);
      }
      if (n <= 16) {
        std::uint64_t h =
            (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ n) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
        h *= 0x94D049BB133111EBull;
        hash = h ^ (h >> 29);
      } else {
        hash = hash_key(key);
      }
    }
  };

  CompiledDictionary() = default;
  std::string_view text(const Text& t) const {
    return std::string_view(store_).substr(t.at, t.size);
  }
  std::string_view text(std::uint64_t index) const { return text(partners_[index]); }
  Text keep(std::string_view bytes);
  /// The slot of `key`: its own, or the free one it would take.
  std::size_t slot_of(std::string_view key, const KeyParts& parts) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = parts.hash & mask;
    for (; slots_[i].entry != kFree; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.hash != parts.hash || s.key.size != key.size() || s.head != parts.head ||
          s.tail != parts.tail)
        continue;
      if (key.size() <= 16 ||
          std::memcmp(store_.data() + s.key.at, key.data(), key.size()) == 0)
        break;
    }
    return i;
  }
  void grow();

  std::string store_;  // every key and partner text
  PhraseTable phrases_;
  std::vector<Text> partners_;  // partners, for entries' folded winners
  std::vector<Exact> exact_;    // the exact keys of all entries, entry by entry
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;  // a power of two of them, at most half used
};

}  // namespace kez
