/*
 * Feeds a whole text held in memory through the streaming translator, piece by piece, and gathers
 * its output and noted misses in one result.
 */
#include "core/text/kept_text.h"

#include <algorithm>
#include <cstring>

namespace kez {
namespace {

/// A sink that appends to a string.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(std::string_view bytes) override { out_.append(bytes); }

 private:
  std::string& out_;
};

}  // namespace

KeptTranslation translate_kept(std::shared_ptr<const WordForms> forms,
                               std::string_view text, bool note_misses) {
  KeptTranslation result;
  result.text.reserve(text.size() + text.size() / 4);
  // The sink keeps a reference to the string inside result, so result must stay in place until the
  // engine has finished.
  StringSink sink(result.text);
  TextTranslator engine(std::move(forms), note_misses ? Misses::noted : Misses::copied,
                        sink);
  while (!text.empty()) {
    const std::span<char> room = engine.input_space();
    // Each piece is as large as the engine's input space allows.
    const std::size_t n = std::min(room.size(), text.size());
    std::memcpy(room.data(), text.data(), n);
    engine.commit(n);
    text.remove_prefix(n);
  }
  engine.finish(false);
  result.misses = engine.noted();
  return result;
}

}  // namespace kez
