/*
 * Copies a piece in by filling and committing one room after another, which needs every room to
 * hold something.
 */
#include "core/engine/engine.h"

#include <algorithm>
#include <cstring>

namespace kez {

void Engine::feed(std::string_view piece) {
  while (!piece.empty()) {
    const std::span<char> room = input_space();
    const std::size_t n = std::min(room.size(), piece.size());
    std::memcpy(room.data(), piece.data(), n);
    commit(n);
    piece.remove_prefix(n);
  }
}

}  // namespace kez
