// A fixed-size byte buffer that is not cleared when made, so that the pages
// it never uses are never touched.
#pragma once

#include <cstddef>
#include <memory>

namespace kez {

/// `size` bytes of uninitialised storage, owned.
class RawBuffer {
 public:
  explicit RawBuffer(std::size_t size)
      : data_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {}

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

}  // namespace kez
