#include "platform/file_streambuf.h"

#include <cstring>
#include <string_view>

namespace kez {

FileOutBuf::FileOutBuf(WriteFile& file, std::size_t size)
    : file_(file), buf_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {
  setp(buf_.get(), buf_.get() + size_);
}

FileOutBuf::~FileOutBuf() {
  flush_buffer();
}

bool FileOutBuf::write_out(const char* s, std::size_t n) {
  if (n > 0 && !failed_ && !file_.write(std::string_view(s, n)).ok()) failed_ = true;
  return !failed_;
}

bool FileOutBuf::flush_buffer() {
  const bool ok = write_out(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buf_.get(), buf_.get() + size_);
  return ok;
}

FileOutBuf::int_type FileOutBuf::overflow(int_type c) {
  if (!flush_buffer()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int FileOutBuf::sync() {
  return flush_buffer() ? 0 : -1;
}

std::streamsize FileOutBuf::xsputn(const char* s, std::streamsize n) {
  const auto count = static_cast<std::size_t>(n);
  if (count > static_cast<std::size_t>(epptr() - pptr())) {
    if (!flush_buffer()) return 0;
    if (count >= size_) return write_out(s, count) ? n : 0;
  }
  std::memcpy(pptr(), s, count);
  pbump(static_cast<int>(count));
  return n;
}

}  // namespace kez
