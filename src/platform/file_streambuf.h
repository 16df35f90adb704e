// The stream buffer over a file of the seam: how kez's text streams (its
// standard output and error) write through `WriteFile`, with no system call
// of their own.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

#include "platform/file_system.h"

namespace kez {

/// Writes a `WriteFile` through a buffer of its own. A failed write makes
/// overflow and sync fail (an ostream turns it into badbit) and drops all
/// later output; what was buffered goes out when the object goes.
class FileOutBuf : public std::streambuf {
 public:
  /// A buffer of `size` bytes over `file`, which must outlive it.
  explicit FileOutBuf(WriteFile& file, std::size_t size = std::size_t{1} << 16);
  ~FileOutBuf() override;
  FileOutBuf(const FileOutBuf&) = delete;
  FileOutBuf& operator=(const FileOutBuf&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  /// Writes out what the buffer holds; false once any write has failed.
  bool flush_buffer();
  /// Writes `n` bytes at `s` to the file; false once any write has failed.
  bool write_out(const char* s, std::size_t n);

  WriteFile& file_;
  std::unique_ptr<char[]> buf_;
  std::size_t size_;
  bool failed_ = false;
};

}  // namespace kez
