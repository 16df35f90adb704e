// The stream buffer over a file of the seam: how kez's text streams (its
// standard output and error) write through `WriteFile`, with no system call
// of their own.
#pragma once

#include <cstddef>
#include <streambuf>

#include "platform/file_system.h"
#include "platform/file_write.h"

namespace kez {

/// Writes a `WriteFile` through a `FileSink`. A failed write makes overflow
/// and sync fail (an ostream turns it into badbit) and drops all later
/// output; what was buffered goes out when the object goes.
class FileOutBuf : public std::streambuf {
 public:
  /// A buffer of `size` bytes over `file`, which must outlive it.
  explicit FileOutBuf(WriteFile& file, std::size_t size = FileSink::kDefaultCapacity);
  ~FileOutBuf() override;
  FileOutBuf(const FileOutBuf&) = delete;
  FileOutBuf& operator=(const FileOutBuf&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  FileSink sink_;
};

}  // namespace kez
