// The dictionary table: an ordered list of word pairs.
#pragma once

#include <string>
#include <vector>

namespace kez {

/// One word pair. Either text may be empty or hold spaces; neither holds a
/// double quote or a line feed when it comes from a language file.
struct vocent {
  std::string eng;  ///< the English text
  std::string gal;  ///< the galactic text
};

/// The ordered table of word pairs that every lookup scans. Pairs keep the
/// order in which they were loaded or appended; duplicates stay, and the
/// lowest slot wins a lookup. The table owns the texts of its pairs.
class Dictionary {
 public:
  /// The most pairs the table holds; a load stops there and an append fails.
  static constexpr int kMaxPairs = 8000;

  /// The pairs in use, slot 0 first.
  const std::vector<vocent>& voc() const { return voc_; }
  /// The number of pairs in use.
  int wcount() const { return static_cast<int>(voc_.size()); }
  /// True when the table holds `kMaxPairs` pairs.
  bool full() const { return wcount() >= kMaxPairs; }

  /// Stores a pair in the next slot. Returns false, storing nothing, when full.
  bool append(std::string eng, std::string gal);
  /// Releases every pair.
  void clear();

  /// The name most recently given to a load, as the caller passed it.
  const std::string& curfile() const { return curfile_; }
  void set_curfile(std::string name) { curfile_ = std::move(name); }

 private:
  std::vector<vocent> voc_;
  std::string curfile_;
};

}  // namespace kez
