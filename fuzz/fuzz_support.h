// What the fuzz targets share: the entry point, checks, a byte reader, an
// input that arrives in pieces, a text source and output in memory for the
// parallel translator, scratch directories, and the plain meaning of
// translation (tests/oracle) that the fast paths are checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/pump.h"
#include "oracle/plain_translation.h"

/// Defines the fuzz target `name`: the function kez::fuzz::run_<name>, and,
/// unless the corpus is being replayed by the test suite, libFuzzer's entry.
#ifdef KEZ_FUZZ_REPLAY
#define KEZ_FUZZ_TARGET(name)                                  \
  namespace kez::fuzz {                                        \
  void run_##name(const std::uint8_t* data, std::size_t size); \
  }                                                            \
  void kez::fuzz::run_##name(const std::uint8_t* data, std::size_t size)
#else
#define KEZ_FUZZ_TARGET(name)                                                         \
  namespace kez::fuzz {                                                               \
  void run_##name(const std::uint8_t* data, std::size_t size);                        \
  }                                                                                   \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    kez::fuzz::run_##name(data, size);                                                \
    return 0;                                                                         \
  }                                                                                   \
  void kez::fuzz::run_##name(const std::uint8_t* data, std::size_t size)
#endif

namespace kez::fuzz {

/// Reports a broken property with `what` and the two texts compared (shown
/// with escapes), then aborts, which the fuzzer records as a crash.
[[noreturn]] void fail(std::string_view what, std::string_view got = {},
                       std::string_view want = {});

/// Aborts with `what` unless `ok`.
inline void check(bool ok, std::string_view what) {
  if (!ok) fail(what);
}

/// Aborts unless `got` equals `want`.
inline void check_eq(std::string_view got, std::string_view want, std::string_view what) {
  if (got != want) fail(what, got, want);
}

/// Takes the bytes of a fuzz input from the front; past the end every read
/// gives 0 and every text is empty.
class Bytes {
 public:
  /// Reads the `size` bytes at `data`.
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  /// True when every byte has been taken.
  bool empty() const { return at_ == size_; }
  /// The next byte, or 0.
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  /// The next `n` bytes (fewer at the end) as a text.
  std::string_view take(std::size_t n);
  /// Everything not yet taken.
  std::string_view rest() { return take(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

/// A text in memory, handed out at most `piece` (at least 1) bytes a read;
/// no read fails. The text must outlive the source.
class PieceSource final : public TextSource {
 public:
  PieceSource(std::string_view text, std::size_t piece) : rest_(text), piece_(piece) {}
  Status read(std::span<char> room, std::size_t& got) override;

 private:
  std::string_view rest_;
  std::size_t piece_;
};

/// An output that keeps everything written to it in `text`; no write fails.
struct KeptOutput final : TextOutput {
  std::string text;
  Status write(std::string_view bytes) override {
    text.append(bytes);
    return {};
  }
};

/// A directory of the process's own under the temporary directory, made on
/// first use and removed at exit, which the targets work in. Returns its path.
const std::string& home_dir();

/// A fresh, empty directory "run" inside `home_dir()`, made the current
/// directory while the object lives; then everything in it is removed. On
/// leaving, checks that nothing else appeared in `home_dir()` and that the
/// run left only regular files and no temporary file of a language-file write
/// (".kez-" and six more characters).
class RunDir {
 public:
  /// Makes the run directory afresh and enters it.
  RunDir();
  /// Leaves the run directory, checks what the run left, and removes it.
  ~RunDir();
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  /// Creates `name` in the run directory with the bytes `content`.
  static void write(const std::string& name, std::string_view content);

 private:
  std::string previous_;
};

/// A file name the targets let kez use: every "/" made "_", so that it names
/// a file in the current directory, and a leading ".kez-" made "_kez-", so
/// that it is never taken for a temporary file left by a write.
std::string safe_name(std::string name);

/// Writes `content` to the file `path`, aborting on failure.
void write_file(const std::string& path, std::string_view content);

/// The plain meaning of translation that the fast paths are checked
/// against, shared with the tests.
using PlainPair = oracle::Pair;

/// `text` with every byte that is not printable ASCII shown as an escape.
std::string escaped(std::string_view text);

}  // namespace kez::fuzz
