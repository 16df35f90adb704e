// Running the built kez binary in a scratch directory, for end-to-end tests.
#pragma once

#include <cstddef>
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

/// How a run is set up beyond its input and output.
struct RunOptions {
  bool append = false;           ///< `stdout_path` is appended to, not truncated
  std::size_t memory_limit = 0;  ///< when set, the run's address space in bytes
};

/// Runs the built kez in `dir` with `args`. Standard output may be redirected
/// to a path with `stdout_path`, or closed with `kClosed` (then `out` stays
/// empty).
Result run_kez(const std::string& dir, const std::vector<std::string>& args,
               const Stdin& input = {}, const std::string& stdout_path = "",
               const RunOptions& options = {});

/// True in a build under AddressSanitizer, whose shadow memory makes limits
/// on the address space meaningless.
constexpr bool kUnderAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace kez::test
