// Standard streams in memory, for tests of the front ends: an input that
// hands out a text piece by piece and may then fail, and an output that
// keeps what it is given and may fail from a chosen byte on. Both are pipes
// to the front ends (never a regular file), so neither is ever the same file
// as another.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kez::test {

/// Standard input in memory: `text` in pieces of at most `piece` bytes (0:
/// as much as a read asks for), then the end, or a failed read with the
/// error number `fail` when that is not 0, for every read from then on.
class PieceInput final : public ReadFile {
 public:
  explicit PieceInput(std::string text = {}, std::size_t piece = 0, int fail = 0)
      : text_(std::move(text)), piece_(piece), fail_(fail) {}

  Status read(std::span<char> buffer, std::size_t& got) override {
    got = 0;
    if (at_ == text_.size()) return fail_ ? Status::error(fail_) : Status();
    got = std::min(buffer.size(), text_.size() - at_);
    if (piece_ != 0) got = std::min(got, piece_);
    std::memcpy(buffer.data(), text_.data() + at_, got);
    at_ += got;
    return {};
  }
  Status info(FileInfo& info) override {
    info = FileInfo{};
    return {};
  }
  Status remaining(std::uint64_t&) override { return Status::error(ESPIPE); }

 private:
  std::string text_;
  std::size_t piece_;
  int fail_;
  std::size_t at_ = 0;
};

/// Standard output or error in memory: keeps what is written, up to
/// `limit` bytes; a write past them fails with the error number `fail`
/// (EPIPE at first: a reader that went away) and keeps nothing of itself.
class StringOutput final : public WriteFile {
 public:
  explicit StringOutput(std::size_t limit = std::string::npos, int fail = EPIPE)
      : limit_(limit), fail_(fail) {}

  /// What was written.
  const std::string& text() const { return text_; }

  Status write(std::string_view data) override {
    if (text_.size() + data.size() > limit_) return Status::error(fail_);
    text_.append(data);
    return {};
  }
  Status seek(std::uint64_t) override { return Status::error(ESPIPE); }
  Status read_all(std::string&) override { return Status::error(EBADF); }
  Status reserve(std::uint64_t) override { return Status::error(EINVAL); }
  Status sync() override { return Status::error(EINVAL); }
  Status truncate(std::uint64_t) override { return Status::error(EINVAL); }
  Status empty() override { return {}; }
  Status info(FileInfo& info) override {
    info = FileInfo{};
    return {};
  }
  Status set_owner(std::uint32_t, std::uint32_t) override { return Status::error(EPERM); }
  Status set_group(std::uint32_t) override { return Status::error(EPERM); }
  Status set_mode(std::uint32_t) override { return Status::error(EPERM); }
  Status close() override { return {}; }

 private:
  std::string text_;
  std::size_t limit_;
  int fail_;
};

}  // namespace kez::test
