// A dictionary compiled for the translation that keeps the text: for one
// direction, every dictionary text that can match a word of a text, by its
// exact key and by its folded key, with the partner it gives. Immutable once
// built, so threads (and a server's requests) share one by
// std::shared_ptr<const CompiledDictionary>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary.h"
#include "core/direction.h"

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

class CompiledDictionary {
 public:
  /// Compiles the pairs of `dict` for `mode`. Of the texts in the columns
  /// `mode` searches, only those `matchable_text` takes are kept; among texts
  /// with one key, the first column searched wins, then the first pair.
  /// Throws std::bad_alloc when memory runs out.
  static std::shared_ptr<const CompiledDictionary> compile(const Dictionary& dict,
                                                           Mode mode);

  /// The partner of the text whose exact key is `key`, or nothing.
  std::optional<std::string_view> find_exact(std::string_view key) const {
    return exact_.find(key, store_);
  }
  /// The partner of the text whose folded key is `key`, or nothing.
  std::optional<std::string_view> find_folded(std::string_view key) const {
    return folded_.find(key, store_);
  }
  /// The number of distinct exact keys.
  std::size_t size() const { return exact_.size(); }

 private:
  /// Keys to partners: open addressing over a power-of-two table, the keys
  /// and partners in the dictionary's store.
  class KeyTable {
   public:
    /// Adds `key` with the partner at `text` in the store, unless the key is
    /// there already (the first one stays).
    void add(std::string_view key, std::uint64_t text, std::uint32_t text_size,
             std::string& store);
    std::optional<std::string_view> find(std::string_view key,
                                         const std::string& store) const;
    std::size_t size() const { return count_; }

   private:
    struct Slot {
      std::uint64_t hash = 0;
      std::uint64_t key = 0;  // offset of the key in the store
      std::uint64_t text = 0;
      std::uint32_t key_size = 0;
      std::uint32_t text_size = 0;
      bool used = false;
    };
    void grow(const std::string& store);
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
  };

  CompiledDictionary() = default;

  std::string store_;  // every key and partner text, one after another
  KeyTable exact_;
  KeyTable folded_;
};

/// The hash the key tables use.
std::uint64_t hash_key(std::string_view key);

}  // namespace kez
