// Stream buffers over the process's standard descriptors.
#pragma once

#include <streambuf>
#include <vector>

namespace kez {

/// Reads a file descriptor through a large buffer. A read error throws
/// std::system_error out of underflow (an istream turns it into badbit);
/// once the descriptor has reported end of file, it is never read again.
class FdInBuf : public std::streambuf {
 public:
  explicit FdInBuf(int fd, std::size_t size = 1 << 16) : fd_(fd), buf_(size) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::vector<char> buf_;
  bool eof_ = false;
};

/// Writes a file descriptor through a large buffer. A write error makes
/// overflow and sync fail (an ostream turns it into badbit); later output is
/// dropped.
class FdOutBuf : public std::streambuf {
 public:
  explicit FdOutBuf(int fd, std::size_t size = 1 << 16);
  ~FdOutBuf() override { sync(); }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  bool flush_buffer();
  bool write_out(const char* s, std::size_t n);

  int fd_;
  std::vector<char> buf_;
  bool failed_ = false;
};

}  // namespace kez
