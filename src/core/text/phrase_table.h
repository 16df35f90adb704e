// The phrases of a dictionary for the translation that keeps the text:
// texts of two or more words with single spaces between them, kept as a
// trie on their words' folded keys (in parts by the first word, which
// threads may fill at once), each phrase's exact keys beside the node it
// ends at, so that the work at a word of a text is bounded by the phrases
// that begin there, not by the longest phrase; and filters of the phrases'
// first two words that let most words of a text by without a look at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kez {

/// The words of `text` when it is a phrase: two or more words, each one word
/// as a text may match one (see `matchable_text`) without an apostrophe at
/// either end, with a single U+0020 between each two; else nothing.
std::optional<std::vector<std::string_view>> phrase_words(std::string_view text);

namespace unicode {
class FactTable;
}

/// When `text` is a phrase (see `phrase_words`), appends its words' exact
/// keys to `exact` and their folded keys to `folded`, each with
/// `PhraseTable::kKeySeparator` between two words' keys, and is true; else
/// leaves both as they were and is false. Throws std::bad_alloc when
/// memory runs out.
bool phrase_keys(std::string_view text, unicode::FactTable& facts, std::string& exact,
                 std::string& folded);

class PhraseTable {
 public:
  /// A node of the trie; the root is `kRoot`.
  using Node = std::uint32_t;
  static constexpr Node kRoot = 0;
  static constexpr Node kNone = ~Node{0};
  /// The byte that stands between the exact keys of a phrase's words in
  /// `exact_partner`'s argument (no key holds it).
  static constexpr char kKeySeparator = ' ';

  /// The table is kept in parts by the first word of a phrase: the part of
  /// a phrase whose words' hashes (`append_paths`) are `paths`. Phrases of
  /// different parts may be added at once, each part on one thread.
  static constexpr unsigned kParts = 16;
  static unsigned part_of(std::span<const std::uint64_t> paths) {
    return static_cast<unsigned>(paths[0] >> (64 - kPartBits));
  }
  /// Makes room in part `part` for `phrases` phrases of `words` words in
  /// all, so that adding them moves nothing.
  void reserve(unsigned part, std::size_t phrases, std::size_t words) {
    parts_[part].reserve(phrases, words);
  }
  /// Appends to `paths` the hashes the table files a phrase's words under,
  /// one a word, for its words' folded keys `folded_keys` (as `phrase_keys`
  /// joins them).
  static void append_paths(std::string_view folded_keys,
                           std::vector<std::uint64_t>& paths);
  /// Asks the memory for the places of a phrase of the words' hashes
  /// `paths` in the table, as it stands, before the phrase is added: no
  /// more than a hint.
  void prefetch(std::span<const std::uint64_t> paths) const {
    parts_[part_of(paths)].prefetch(paths);
  }
  /// The quick tests of phrases by their first two words, made apart from
  /// the table: their bits are the same in any order, so parts of the
  /// phrases may be marked in filters of their own and merged.
  class Filters {
   public:
    /// Marks the phrase of the words' folded keys `folded_keys`, as
    /// `phrase_keys` joins them.
    void mark(std::string_view folded_keys);
    /// Marks what `other` marked.
    void merge(const Filters& other);

   private:
    friend class PhraseTable;
    void make();
    std::vector<std::uint64_t> first_words_, first_pairs_;  // empty until a mark
  };
  /// Adds a phrase by its words' exact keys and folded keys, as
  /// `phrase_keys` gives them, and the hashes `append_paths` gives for the
  /// folded keys, giving `partner`; of phrases with the same keys, the
  /// first added stays. A phrase is found only once `add_filters` has taken
  /// filters that marked it.
  void add(std::string_view exact_keys, std::string_view folded_keys,
           std::span<const std::uint64_t> paths, std::string_view partner) {
    parts_[part_of(paths)].add(exact_keys, folded_keys, paths, partner);
  }

  /// Takes what `filters` marked into the table's quick tests.
  void add_filters(const Filters& filters) { filters_.merge(filters); }
  /// True when no phrase was added.
  bool empty() const {
    for (const Trie& t : parts_)
      if (!t.empty()) return false;
    return true;
  }
  /// The node after `node` by the folded word key `key`, or `kNone`.
  /// `path` is the hash of the keys that led to `node` (0 at the root) and
  /// becomes that of the node returned.
  Node next(Node node, std::uint64_t& path, std::string_view key) const {
    path = edge_hash(path, key);
    const unsigned part = node == kRoot ? static_cast<unsigned>(path >> (64 - kPartBits))
                                        : node & (kParts - 1);
    const Trie::Node n =
        parts_[part].next(node == kRoot ? Trie::kRoot : node >> kPartBits, path, key);
    return n == Trie::kNone ? kNone : n << kPartBits | part;
  }
  /// The partner of the first phrase whose words' folded keys lead to
  /// `node`, or nothing.
  std::optional<std::string_view> folded_partner(Node node) const {
    return parts_[node & (kParts - 1)].folded_partner(node >> kPartBits);
  }
  /// The partner of the first phrase that ends at `node` whose words' exact
  /// keys are `exact_keys`, joined by `kKeySeparator`; or nothing.
  /// `as_folded` says the exact keys are the folded keys that led there,
  /// which settles most lookups without comparing keys.
  std::optional<std::string_view> exact_partner(Node node, std::string_view exact_keys,
                                                bool as_folded) const {
    return parts_[node & (kParts - 1)].exact_partner(node >> kPartBits, exact_keys,
                                                     as_folded);
  }
  /// True when a phrase goes on past `node`.
  bool goes_on(Node node) const {
    return node == kRoot || parts_[node & (kParts - 1)].goes_on(node >> kPartBits);
  }
  /// False when no phrase begins with a word whose folded key has the first
  /// eight bytes `prefix8` (zero-filled) and the size `n`: a quick test that
  /// lets most words by. Both tests are for a table that is not empty.
  bool may_begin(std::uint64_t prefix8, std::size_t n) const {
    const std::uint64_t bit = filter_bit(prefix8, n);
    return (filters_.first_words_[bit >> 6] >> (bit & 63)) & 1;
  }
  /// False when no phrase begins with a word whose folded key has the first
  /// eight bytes `prefix8` and the size `n`, then one whose folded key has
  /// `prefix8b` and `nb`: the quick test of a word and the word after it.
  bool may_begin(std::uint64_t prefix8, std::size_t n, std::uint64_t prefix8b,
                 std::size_t nb) const {
    const std::uint64_t h = pair_hash(prefix8, n, prefix8b, nb);
    const std::uint64_t bits = pair_bits(h);
    return (filters_.first_pairs_[h >> (64 - kPairWords)] & bits) == bits;
  }

 private:
  static constexpr unsigned kPartBits = 4;
  static_assert(kParts == 1u << kPartBits);
  /// The hash of the edge by `key` from the node the edge of hash `path`
  /// leads to: a hash of the keys from the root, so that all of a phrase's
  /// are known before its edges are looked for.
  static std::uint64_t edge_hash(std::uint64_t path, std::string_view key);
  static std::uint64_t filter_bit(std::uint64_t prefix8, std::size_t n) {
    std::uint64_t h = (prefix8 ^ n) * 0x9E3779B97F4A7C15ull;
    return h >> (64 - kFilterBits);
  }
  // The filter of first two words: a word of 64 bits picked by the hash's
  // high bits, four bits in it by the 24 below them (a product's low bits
  // would tell only the words' first letters), so one load tests them all.
  static std::uint64_t pair_hash(std::uint64_t prefix8, std::size_t n,
                                 std::uint64_t prefix8b, std::size_t nb) {
    std::uint64_t h = (prefix8 ^ (n << 56)) * 0x9E3779B97F4A7C15ull;
    return (h ^ prefix8b ^ (nb << 48)) * 0xC2B2AE3D27D4EB4Full;
  }
  static std::uint64_t pair_bits(std::uint64_t h) {
    return (std::uint64_t{1} << ((h >> (40 - kPairWords)) & 63)) |
           (std::uint64_t{1} << ((h >> (46 - kPairWords)) & 63)) |
           (std::uint64_t{1} << ((h >> (52 - kPairWords)) & 63)) |
           (std::uint64_t{1} << ((h >> (58 - kPairWords)) & 63));
  }
  /// The first eight bytes of a key, zero-filled.
  static std::uint64_t prefix_of(std::string_view key);
  static constexpr unsigned kFilterBits = 16;
  static constexpr unsigned kPairWords = 15;  // 2^15 words of 64 bits, 256 KiB

  /// One part of the table: a trie of its own, whose nodes the table's are
  /// made of.
  class Trie {
   public:
    using Node = std::uint32_t;
    static constexpr Node kRoot = 0;
    static constexpr Node kNone = ~Node{0};
    void reserve(std::size_t phrases, std::size_t words);
    void prefetch(std::span<const std::uint64_t> paths) const;
    void add(std::string_view exact_keys, std::string_view folded_keys,
             std::span<const std::uint64_t> paths, std::string_view partner);
    bool empty() const { return partners_.empty(); }
    Node next(Node node, std::uint64_t path, std::string_view key) const;
    std::optional<std::string_view> folded_partner(Node node) const;
    std::optional<std::string_view> exact_partner(Node node, std::string_view exact_keys,
                                                  bool as_folded) const;
    bool goes_on(Node node) const { return (goes_on_[node >> 6] >> (node & 63)) & 1; }

   private:
    static constexpr std::uint32_t kNoPartner = ~std::uint32_t{0};
    /// A phrase whose exact keys are not its folded keys: those keys, joined,
    /// its partner, and the next such phrase of its node.
    struct Exact {
      std::uint32_t keys_at = 0, keys_size = 0;
      std::uint32_t partner = kNoPartner;
      std::uint32_t next = kNoPartner;
    };
    struct NodeData {
      std::uint32_t folded = kNoPartner;  // the partner by the folded keys
      // The partner of the first phrase whose exact keys are its folded keys,
      // and the first of the others, in `exact_`.
      std::uint32_t as_folded = kNoPartner;
      std::uint32_t others = kNoPartner;
    };
    /// An edge from `parent` by a word key: its first eight bytes here (which
    /// settle most keys without a look elsewhere), the whole of a longer one
    /// in `keys_`. Its hash is its child's `path`.
    struct Edge {
      std::uint64_t key8 = 0;
      Node parent = kNone;
      Node child = kNone;
      std::uint32_t key_at = 0, key_size = 0;
    };
    /// Edges by open addressing; a free edge has no parent.
    struct Edges {
      std::vector<Edge> slots;
      std::size_t used = 0;
    };
    std::size_t find(const Edges& e, Node parent, std::string_view key,
                     std::uint64_t h) const;
    void grow(Edges& e);
    /// Lays `e` out again in `slots` places.
    void rehash(Edges& e, std::size_t slots);
    std::string_view text(std::uint32_t at, std::uint32_t size) const {
      return std::string_view(keys_).substr(at, size);
    }

    std::vector<NodeData> nodes_{NodeData{}};
    // Whether a phrase goes on past each node, a bit a node.
    std::vector<std::uint64_t> goes_on_{0};
    // The hash of the edge to each node (0 at the root), for laying the edges
    // out again; not looked at when translating.
    std::vector<std::uint64_t> node_paths_{0};
    Edges roots_;  // the edges from the root, few and often met
    Edges edges_;  // the others
    std::vector<Exact> exact_;
    std::string keys_;
    std::vector<std::string> partners_;
    std::vector<std::string_view> words_;  // a phrase's words' keys, while it is added
  };

  std::vector<Trie> parts_ = std::vector<Trie>(kParts);
  // The filters (a table without phrases is never asked).
  Filters filters_;
};

}  // namespace kez
