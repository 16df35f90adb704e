// How a step went: the value that the file-system seam, and the core above
// it, hand back for every step that can fail, naming the system's error
// number. Memory running out is the one failure thrown instead
// (std::bad_alloc).
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

namespace kez {

/// How a step went: done, or failed with the system's error number (an
/// errno value, such as ENOENT or EACCES).
class [[nodiscard]] Status {
 public:
  /// A step that was done.
  Status() = default;
  /// A step that failed with the error number `code`; a `code` of 0 is taken
  /// for EIO, so a failure never reads as done.
  static Status error(int code) { return Status(code != 0 ? code : EIO); }
  /// A step that failed with the error number the system left in errno.
  static Status last_error() { return error(errno); }

  /// True when the step was done.
  bool ok() const { return code_ == 0; }
  /// The error number of a failed step; 0 when it was done.
  int code() const { return code_; }

 private:
  explicit Status(int code) : code_(code) {}
  int code_ = 0;
};

/// The system's text for the error number `code`, as the diagnostics show
/// it ("No such file or directory").
inline std::string reason(int code) {
  return std::strerror(code);
}

}  // namespace kez
