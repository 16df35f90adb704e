/*
 * Moves bytes between file descriptors and the get and put areas of stream buffers. Input is
 * fetched with one read at a time, and end of file or an error is latched in eof_. Output gathers
 * in the buffer until a piece no longer fits, then goes out through a loop that latches failed_.
 */
#include "cli/fd_streambuf.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kez {

FdInBuf::~FdInBuf() {
  if (owns_ && fd_ >= 0) ::close(fd_);
}

namespace {

/// One read of `fd`, retried when interrupted; throws on an error.
std::size_t read_once(int fd, char* dst, std::size_t n) {
  ssize_t got;
  do {
    got = ::read(fd, dst, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw std::system_error(errno, std::generic_category(), "read");
  return static_cast<std::size_t>(got);
}

}  // namespace

std::size_t FdInBuf::read_some(char* dst, std::size_t n) {
  // Buffered bytes must go first to keep the input in order. With 10 buffered and n = 100 this
  // returns 10 at once, without a read that might wait.
  if (gptr() < egptr()) {
    const auto have = static_cast<std::size_t>(egptr() - gptr());
    if (n > have) n = have;
    std::memcpy(dst, gptr(), n);
    gbump(static_cast<int>(n));
    return n;
  }
  if (eof_ || n == 0) return 0;
  std::size_t got;
  try {
    got = read_once(fd_, dst, n);
  } catch (...) {
    eof_ = true;
    throw;
  }
  if (got == 0) eof_ = true;
  return got;
}

FdInBuf::int_type FdInBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (eof_) return traits_type::eof();
  std::size_t n;
  try {
    n = read_once(fd_, buf_.data(), buf_.size());
  } catch (...) {
    eof_ = true;
    throw;
  }
  if (n == 0) {
    eof_ = true;
    return traits_type::eof();
  }
  setg(buf_.data(), buf_.data(), buf_.data() + static_cast<std::ptrdiff_t>(n));
  return traits_type::to_int_type(*gptr());
}

FdOutBuf::FdOutBuf(int fd, bool owns, std::size_t size)
    : fd_(fd), owns_(owns), buf_(size) {
  setp(buf_.data(), buf_.data() + buf_.size());
}

FdOutBuf::~FdOutBuf() {
  close();
}

bool FdOutBuf::close() {
  flush_buffer();
  if (owns_ && fd_ >= 0) {
    if (::close(fd_) != 0) failed_ = true;
    // Lets the destructor run close again without closing a descriptor number that may have been
    // reused.
    fd_ = -1;
  }
  return !failed_;
}

bool FdOutBuf::write_out(const char* s, std::size_t n) {
  while (n > 0 && !failed_) {
    ssize_t w = ::write(fd_, s, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      break;
    }
    // A write may take only part: if 60 of 100 bytes go out, the loop continues with the last 40.
    s += w;
    n -= static_cast<std::size_t>(w);
  }
  return !failed_;
}

bool FdOutBuf::flush_buffer() {
  bool ok = write_out(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // The put area is emptied even after a failure, so unwritten bytes are dropped, not retried.
  setp(buf_.data(), buf_.data() + buf_.size());
  return ok;
}

FdOutBuf::int_type FdOutBuf::overflow(int_type c) {
  if (!flush_buffer()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int FdOutBuf::sync() {
  return flush_buffer() ? 0 : -1;
}

std::streamsize FdOutBuf::xsputn(const char* s, std::streamsize n) {
  auto count = static_cast<std::size_t>(n);
  // With 536 bytes free of 65536, a piece of 1000 flushes and is then buffered, while one of 70000
  // flushes and is written directly, keeping the order.
  if (count > static_cast<std::size_t>(epptr() - pptr())) {
    if (!flush_buffer()) return 0;
    if (count >= buf_.size()) return write_out(s, count) ? n : 0;
  }
  std::memcpy(pptr(), s, count);
  pbump(static_cast<int>(count));
  return n;
}

}  // namespace kez
