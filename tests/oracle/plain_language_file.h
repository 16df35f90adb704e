// The plain meaning of a language file, which the loader is checked against
// by the tests and the fuzz targets: the whole text at once, cut into lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plain_translation.h"

namespace kez::oracle {

/// Every pair of a language file's bytes, read plainly: the text ends at
/// Ctrl-Z; each line ended by a line feed loses one carriage return before
/// it; a line gives the texts between its first and second, and its third
/// and fourth, double quotes, or nothing. A table takes the first of them,
/// as many as it holds.
inline std::vector<Pair> language_file_pairs(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<Pair> pairs;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    std::size_t q[4];
    int found = 0;
    for (std::size_t i = 0; i < line.size() && found < 4; ++i) {
      if (line[i] == '"') q[found++] = i;
    }
    if (found == 4) {
      pairs.push_back({std::string(line.substr(q[0] + 1, q[1] - q[0] - 1)),
                       std::string(line.substr(q[2] + 1, q[3] - q[2] - 1))});
    }
  }
  return pairs;
}

}  // namespace kez::oracle
