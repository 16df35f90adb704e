// Sources and outputs in memory for the parallel engine's tests, and what one
// engine writes to compare with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/dictionary.h"
#include "core/engine/parallel_translator.h"
#include "core/engine/stream_translator.h"
#include "core/text_mode.h"
#include "oracle/edge_pairs.h"
#include "oracle/string_sink.h"

namespace kez::test {

/// What a source or an output in memory throws when `throws` is set.
struct InjectedFailure : std::runtime_error {
  InjectedFailure() : std::runtime_error("injected failure") {}
};

/// A text from memory, handed out at most `piece` bytes a read; after
/// `fail_at` bytes a read fails (with EIO, remembered in `failed`), or, with
/// `throws`, throws `InjectedFailure`.
class MemorySource final : public TextSource {
 public:
  explicit MemorySource(std::string_view text, std::size_t piece = 1000,
                        std::size_t fail_at = std::string::npos, bool throws = false)
      : text_(text), piece_(piece), fail_at_(fail_at), throws_(throws) {}
  Status read(std::span<char> room, std::size_t& got) override {
    EXPECT_FALSE(over_) << "read again after the end";
    const std::size_t left = std::min(text_.size(), fail_at_) - at_;
    got = std::min({room.size(), piece_, left});
    if (got == 0) {
      over_ = true;
      failed = at_ < text_.size();
      if (failed && throws_) throw InjectedFailure();
      if (failed) return Status::error(EIO);
    }
    std::copy_n(text_.data() + at_, got, room.data());
    at_ += got;
    return {};
  }
  bool failed = false;

 private:
  std::string_view text_;
  std::size_t piece_;
  std::size_t fail_at_;
  bool throws_;
  std::size_t at_ = 0;
  bool over_ = false;
};

/// An output into memory that takes `room` bytes in all, then fails with
/// ENOSPC; or,
/// with `throws`, throws `InjectedFailure` at the write that would pass
/// `room`, having taken nothing of it.
class MemoryOutput final : public TextOutput {
 public:
  explicit MemoryOutput(std::size_t room = std::string::npos, bool throws = false)
      : room_(room), throws_(throws) {}
  Status write(std::string_view bytes) override {
    EXPECT_FALSE(refused_) << "written to after a failed write";
    if (bytes.size() > room_ - text.size()) {
      refused_ = true;
      if (throws_) throw InjectedFailure();
      text.append(bytes.substr(0, room_ - text.size()));
      return Status::error(ENOSPC);
    }
    text.append(bytes);
    return {};
  }
  std::string text;

 private:
  std::size_t room_;
  bool throws_;
  bool refused_ = false;
};

/// What one engine writes for `text`, cut at its first Ctrl-Z and finished
/// as `last_line` says.
inline std::string one_engine(const Dictionary& dict, std::string_view text, Mode mode,
                              Case letter_case,
                              LastLine last_line = LastLine::break_always) {
  oracle::StringSink sink;
  StreamTranslator engine(dict, mode, letter_case, sink);
  TextDecoder decoder;
  engine.feed(decoder.take(text));
  engine.finish(closing_break(last_line, decoder));
  return sink.text;
}

/// The pairs at the fast paths' edges.
inline Dictionary edge_dictionary() {
  Dictionary dict;
  for (const auto& [eng, gal] : oracle::kEdgePairs) dict.append(eng, gal);
  return dict;
}

}  // namespace kez::test
