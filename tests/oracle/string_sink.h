// A sink that keeps what the stream engine writes, for tests and fuzz targets.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/stream_translator.h"

namespace kez::oracle {

/// Collects what the engine writes, and how often it was handed something.
struct StringSink final : ByteSink {
  std::string text;
  int writes = 0;
  void write(std::string_view bytes) override {
    text.append(bytes);
    ++writes;
  }
};

}  // namespace kez::oracle
