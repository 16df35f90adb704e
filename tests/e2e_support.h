// Running the built kez binary in a scratch directory, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "scratch_dir.h"

namespace kez::test {

/// What one run of the binary left behind.
struct Result {
  std::string out;  ///< everything written on standard output
  std::string err;  ///< everything written on standard error
  int status = -1;  ///< the exit status, or 128 + signal number
};

/// How standard input is given to the binary.
struct Stdin {
  std::string text;       ///< bytes fed through a pipe (closed afterwards)
  std::string from_path;  ///< when set, standard input opened from this path
  bool closed = false;    ///< when set, standard input is closed
};

/// A `stdout_path` that closes standard output instead.
inline const std::string kClosed = "<closed>";

/// Runs the built kez in `dir` with `args`. Standard output may be redirected
/// to a path with `stdout_path`, or closed with `kClosed` (then `out` stays
/// empty).
Result run_kez(const std::string& dir, const std::vector<std::string>& args,
               const Stdin& input = {}, const std::string& stdout_path = "");

}  // namespace kez::test
