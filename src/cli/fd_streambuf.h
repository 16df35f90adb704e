// Stream buffers over file descriptors: the standard streams and the files
// of stream translation.
#pragma once

#include <streambuf>
#include <vector>

#include "core/raw_buffer.h"

namespace kez {

/// Reads a file descriptor through a large buffer. A read error throws
/// std::system_error out of underflow (an istream turns it into badbit);
/// once the descriptor has reported end of file or an error, it is never
/// read again. With `owns`, the descriptor is closed with the buffer.
class FdInBuf : public std::streambuf {
 public:
  explicit FdInBuf(int fd, bool owns = false, std::size_t size = 1 << 16)
      : fd_(fd), owns_(owns), buf_(size) {}
  ~FdInBuf() override;
  FdInBuf(const FdInBuf&) = delete;
  FdInBuf& operator=(const FdInBuf&) = delete;

  /// Reads up to `n` bytes into `dst`: what is buffered, or else what one
  /// read of the descriptor brings, straight into `dst`. Returns 0 at end
  /// of file; throws std::system_error on a read error, as underflow does.
  std::size_t read_some(char* dst, std::size_t n);
  /// The descriptor read.
  int fd() const { return fd_; }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  bool owns_;
  RawBuffer buf_;
  bool eof_ = false;
};

/// Writes a file descriptor through a large buffer. A write error makes
/// overflow and sync fail (an ostream turns it into badbit) and drops all
/// later output. With `owns`, the descriptor is closed by `close` or with
/// the buffer.
class FdOutBuf : public std::streambuf {
 public:
  explicit FdOutBuf(int fd, bool owns = false, std::size_t size = 1 << 16);
  ~FdOutBuf() override;
  FdOutBuf(const FdOutBuf&) = delete;
  FdOutBuf& operator=(const FdOutBuf&) = delete;

  /// Writes out what is buffered and closes an owned descriptor. Returns
  /// false when any write or the close failed.
  bool close();
  /// True once a write has failed.
  bool failed() const { return failed_; }
  /// The descriptor written; -1 once closed.
  int fd() const { return fd_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  bool flush_buffer();
  bool write_out(const char* s, std::size_t n);

  int fd_;
  bool owns_;
  RawBuffer buf_;
  bool failed_ = false;
};

}  // namespace kez
