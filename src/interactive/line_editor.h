// The line editor at the prompt on a terminal (libedit): emacs key bindings,
// the arrow keys, history of the session, Tab completion.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary.h"
#include "core/engine/text_decoder.h"
#include "core/settings.h"
#include "interactive/line_source.h"

struct editline;
struct history;

namespace kez {

/// Lines read from the terminal with editing. Nothing is persisted: the
/// history lives in memory for the session, and no configuration file is
/// read. Ctrl-C discards the line being edited and reads a fresh one;
/// Ctrl-D on an empty line is the end of the input.
class LineEditor final : public LineSource {
 public:
  /// Starts the editor on standard input and standard output, completing
  /// the words of `dict` under `settings.letter_case`; null when it cannot start.
  /// Both references must outlive the editor.
  static std::unique_ptr<LineEditor> open(const Dictionary& dict,
                                          const Settings& settings);

  /// Puts the terminal back as it was and frees the editor and its history.
  ~LineEditor() override;
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  /// Writes `prompt` up to its last line feed to `out` and flushes it, then
  /// edits a line after the rest of the prompt. A Ctrl-Z byte in the line
  /// ends the input there, as in a file.
  bool read(std::ostream& out, std::string_view prompt, std::string& line,
            bool& newline) override;
  /// True when reading the terminal failed.
  bool error() const override { return error_; }

 private:
  /// An editor not yet started; `open` starts it.
  LineEditor(const Dictionary& dict, const Settings& settings);

  /// The prompt libedit shows.
  static char* prompt_of(editline* el);
  /// Tab: completes the text before the cursor, or lists the choices.
  static unsigned char on_tab(editline* el, int key);
  /// The interrupt key: discards the line.
  static unsigned char on_interrupt(editline* el, int key);
  /// The suspend and quit keys: raise their signals.
  static unsigned char on_signal_key(editline* el, int key);
  /// The editor an EditLine belongs to.
  static LineEditor& of(editline* el);

  /// Writes the choices of a completion below the line.
  void list(const std::vector<std::string>& choices);

  const Dictionary& dict_;
  const Settings& settings_;
  editline* el_ = nullptr;
  history* hist_ = nullptr;
  std::string prompt_;
  TextDecoder text_;  // what is typed, as text
  int suspend_key_ = -1;
  bool interrupted_ = false;
  bool ended_ = false;
  bool error_ = false;
};

}  // namespace kez
