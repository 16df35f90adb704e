// What may be wrong in a language file: each check by its short name, and
// the problems a file has.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dict_tool/dict_file.h"

namespace kez {

/// A check: its short name, whether what it finds is an error (a pair the
/// reader loses) or a warning (legal, and likely a mistake), and what it
/// looks for.
struct Check {
  std::string_view name;
  bool error;
  std::string_view what;
};

/// Every check, in the order their help lists them.
std::span<const Check> checks();
/// The check named `name`, or null.
const Check* find_check(std::string_view name);

/// A problem of a file: the line it is on, the check that found it, and
/// what is wrong.
struct Problem {
  std::size_t line = 0;
  const Check* check = nullptr;
  std::string message;
};

/// The problems of `file`, by line, leaving out those of the checks that
/// `skipped` says to leave out. Throws std::bad_alloc when memory runs out.
std::vector<Problem> check_file(const DictFile& file,
                                std::span<const Check* const> skipped);

}  // namespace kez
