/*
 * Hands an ostream's characters to a `FileSink`, which does the buffering; no put area is set, so
 * single characters arrive through `overflow`.
 */
#include "platform/file_streambuf.h"

#include <string_view>

namespace kez {

FileOutBuf::FileOutBuf(WriteFile& file, std::size_t size) : sink_(file, size) {}

FileOutBuf::~FileOutBuf() {
  (void)sink_.flush();
}

FileOutBuf::int_type FileOutBuf::overflow(int_type c) {
  // An eof argument carries no character: nothing is written, and success is returned.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return sink_.put(std::string_view(&byte, 1)) ? c : traits_type::eof();
}

int FileOutBuf::sync() {
  return sink_.flush().ok() ? 0 : -1;
}

std::streamsize FileOutBuf::xsputn(const char* s, std::streamsize n) {
  // A failed put counts as 0 characters, even if some were written.
  return sink_.put(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
}

}  // namespace kez
