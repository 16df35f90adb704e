// Running the built kez binary in a scratch directory, for end-to-end tests.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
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

/// The line a command-line run prints first, last and after "-e", "-g", "-a".
inline const std::string kSep = "\n------------\n";
/// The two-pair language file most runs start from, as kez.lng.
inline const std::string kLng = "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n";
/// What a command-line run prints first with `kLng` as kez.lng.
inline const std::string kHead =
    kSep + "reading default dictionary, kez.lng\n2 words read\n";
/// The prompt of a session.
inline const std::string kPrompt = "\n? ";

/// Makes `path` a sparse file of `size` bytes, NUL bytes but for the texts
/// of `pieces` at their offsets: large to read, but no cost to the disk.
/// False when it cannot be made.
bool sparse_file(const std::string& path, std::size_t size,
                 const std::vector<std::pair<std::size_t, std::string>>& pieces);

/// At most `n` bytes of the file `path` from offset `at`.
std::string read_at(const std::string& path, std::size_t at, std::size_t n);

/// How a run is set up beyond its input and output.
struct RunOptions {
  bool append = false;           ///< `stdout_path` is appended to, not truncated
  std::size_t memory_limit = 0;  ///< when set, the run's address space in bytes
  /// When set, the largest file the run may write, in bytes: a run that
  /// writes without end is stopped (SIGXFSZ) before it fills the disk.
  std::size_t file_size_limit = 0;
  /// When set, the program run instead of the built kez.
  std::string program = "";
  /// When set, a run started by root is made as the user "nobody" (user and
  /// group 65534), for whom permission bits count; the program and its
  /// directory must be open to that user. Another user runs as itself. A run
  /// that cannot give up root ends with status `kCannotDropRoot`.
  bool unprivileged = false;
};

/// The exit status of a run that was to give up root and could not.
inline constexpr int kCannotDropRoot = 77;

/// The built kez, kezcat and kezdict.
const std::string& kez_binary();
const std::string& kezcat_binary();
const std::string& kezdict_binary();

/// An installation in a scratch directory as `cmake --install --prefix`
/// lays it out, open to every user: a copy of a built program as
/// PREFIX/bin/NAME, a sample dictionary as PREFIX/share/kez/kez.lng, and
/// PREFIX/link, a symbolic link to the program.
class Installation {
 public:
  /// Installs a copy of the program `built` with `sample` as its sample.
  Installation(const std::string& built, const std::string& sample);

  /// The installed program, and the link to it.
  const std::string& program() const { return program_; }
  const std::string& link() const { return link_; }
  /// The sample dictionary by its full name, every link followed.
  const std::string& sample() const { return sample_; }

 private:
  ScratchDir prefix_;
  std::string program_;
  std::string link_;
  std::string sample_;
};

/// In a child process after fork: runs `program` (argument 0) with `args`,
/// or, when it cannot, ends the child with status 127.
[[noreturn]] void exec_child(const std::string& program,
                             const std::vector<std::string>& args);

/// Runs the built kez in `dir` with `args`. Standard output may be redirected
/// to a path with `stdout_path`, or closed with `kClosed` (then `out` stays
/// empty).
Result run_kez(const std::string& dir, const std::vector<std::string>& args,
               const Stdin& input = {}, const std::string& stdout_path = "",
               const RunOptions& options = {});

/// As `run_kez`, for the built kezcat (unless `options.program` names
/// another).
Result run_kezcat(const std::string& dir, const std::vector<std::string>& args,
                  const Stdin& input = {}, const std::string& stdout_path = "",
                  RunOptions options = {});

/// As `run_kez`, for the built kezdict.
Result run_kezdict(const std::string& dir, const std::vector<std::string>& args,
                   const Stdin& input = {});

/// A run of the built kez in a directory with standard input and output on
/// pipes, most often a session without arguments: a line is typed, and the
/// reply read up to the next prompt, so a test can interleave sessions, or
/// see what a run shows while it waits, without waiting on the clock.
class LiveSession {
 public:
  /// Starts kez in `dir`, and reads its introduction up to the first prompt.
  explicit LiveSession(const std::string& dir);
  /// Starts kez (or `program`) in `dir` with `args`, and reads nothing yet.
  LiveSession(const std::string& dir, const std::vector<std::string>& args,
              const std::string& program = "");
  /// Ends the session, if `finish` has not, by closing its input.
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  /// What kez printed before its first prompt.
  const std::string& intro() const { return intro_; }
  /// The process id of the run, for signals.
  int pid() const { return pid_; }
  /// Types `line` and a line feed; returns what kez printed in reply, up to
  /// its next prompt (without it).
  std::string type(const std::string& line);
  /// Writes `text` to the program's standard input, and reads nothing.
  void send(const std::string& text);
  /// Reads the output up to the next `marker`, or to its end, or until
  /// nothing has come for a minute (a run that waits without showing what it
  /// printed); returns it without the marker.
  std::string read_until(const std::string& marker);
  /// Closes standard input; returns the rest of the output (what follows the
  /// last prompt: the banner) and the exit status.
  Result finish();

 private:
  /// Reads the output up to the next prompt, or to its end; returns it
  /// without the prompt.
  std::string until_prompt();

  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;  // read but not yet returned
  std::string intro_;
};

/// True in a build under AddressSanitizer or ThreadSanitizer, whose shadow
/// memory makes limits on the address space meaningless.
constexpr bool kUnderSanitizer =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

/// Why a test under a memory limit is skipped when `kUnderSanitizer`.
inline constexpr const char* kNoLimitUnderSanitizer =
    "address-space limits mean nothing under a sanitizer's shadow memory";

}  // namespace kez::test
