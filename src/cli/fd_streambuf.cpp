#include "cli/fd_streambuf.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kez {

FdInBuf::~FdInBuf() {
  if (owns_ && fd_ >= 0) ::close(fd_);
}

FdInBuf::int_type FdInBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (eof_) return traits_type::eof();
  ssize_t n;
  do {
    n = ::read(fd_, buf_.data(), buf_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    eof_ = true;
    throw std::system_error(errno, std::generic_category(), "read");
  }
  if (n == 0) {
    eof_ = true;
    return traits_type::eof();
  }
  setg(buf_.data(), buf_.data(), buf_.data() + n);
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
    s += w;
    n -= static_cast<std::size_t>(w);
  }
  return !failed_;
}

bool FdOutBuf::flush_buffer() {
  bool ok = write_out(pbase(), static_cast<std::size_t>(pptr() - pbase()));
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
  if (count > static_cast<std::size_t>(epptr() - pptr())) {
    if (!flush_buffer()) return 0;
    if (count >= buf_.size()) return write_out(s, count) ? n : 0;
  }
  std::memcpy(pptr(), s, count);
  pbump(static_cast<int>(count));
  return n;
}

}  // namespace kez
