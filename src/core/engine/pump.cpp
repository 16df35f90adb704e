/*
 * Reads a text piece by piece straight into the engine's own input space and hands the translation
 * to the output, until the text is drained or a write fails.
 */
#include "core/engine/pump.h"

#include <algorithm>
#include <cstring>

namespace kez {

std::size_t TextReader::fill(std::span<char> room) {
  std::size_t n = std::min(room.size(), ahead_.size());
  if (n) std::memcpy(room.data(), ahead_.data(), n);
  ahead_.remove_prefix(n);
  while (n < room.size() && !ended_) {
    std::size_t got = 0;
    status_ = source_.read(room.subspan(n), got);
    // Bytes that came with a failed read are not counted, so the text ends after the last good
    // read.
    if (!status_.ok() || got == 0) {
      ended_ = true;
      break;
    }
    n += ends_at_ctrl_z_ ? decoder_.take({room.data() + n, got}).size() : got;
    if (decoder_.ended()) ended_ = true;
    if (reads_ == Reads::as_they_come) break;
  }
  return n;
}

Translated pump(Engine& engine, OutputSink& sink, TextReader& reader,
                LastLine last_line) {
  const bool as_they_come = reader.reads() == Reads::as_they_come;
  for (;;) {
    if (as_they_come) {
      engine.flush();
      sink.flush();
    }
    if (!sink.status().ok()) {
      engine.cut_short();
      break;
    }
    engine.commit(reader.fill(engine.input_space()));
    if (reader.drained()) {
      engine.finish(reader.closing_break(last_line));
      break;
    }
    // Flushing here lets a failed write show in the status check above before the source is read
    // again.
    if (!as_they_come) engine.flush();
  }
  return {reader.status(), sink.status()};
}

}  // namespace kez
