// The line editor at the prompt on a terminal (GNU readline): emacs key
// bindings, the arrow keys, history of the session, Tab completion.
#pragma once

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary.h"
#include "core/settings.h"
#include "core/text_mode.h"
#include "interactive/line_source.h"

namespace kez {

/// Lines read from the terminal with editing. Nothing is persisted: the
/// history lives in memory for the session and no history file is read or
/// written (readline's own key bindings file, ~/.inputrc, is read as every
/// readline program reads it, under the name "kez"). Ctrl-C discards the
/// line being edited and reads a fresh one; Ctrl-D on an empty line is the
/// end of the input. readline's state is the process's: there is one editor
/// at a time.
class LineEditor final : public LineSource {
 public:
  /// Starts the editor on standard input and standard output, completing
  /// the words of `dict` under `settings.letter_case`; null when it cannot
  /// start, or another editor is open. File names complete among those
  /// `files` lists. The references must outlive the editor.
  static std::unique_ptr<LineEditor> open(const Dictionary& dict,
                                          const Settings& settings, FileSystem& files);

  /// Frees the history of the session.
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
  LineEditor(const Dictionary& dict, const Settings& settings, FileSystem& files);

  /// How editing one line ended.
  enum class Edited { line, interrupted, ended, failed };
  /// Edits one line after `prompt_`, the terminal in readline's mode
  /// meanwhile; the line is in `typed_` when it says `line`.
  Edited edit();

  /// readline's key reader, noting a failed read.
  static int read_key(std::FILE* in);
  /// The terminal in readline's mode, and with the interrupt, suspend and
  /// quit keys reaching the editor as keys.
  static void prepare_terminal(int meta);
  /// The terminal as it was before `prepare_terminal`.
  static void restore_terminal();
  /// readline's handler of a finished line (null at the end of the input).
  static void on_line(char* text);
  /// Tab: completes the text before the cursor, or lists the choices.
  static int on_tab(int count, int key);
  /// The interrupt key: discards the line.
  static int on_interrupt(int count, int key);
  /// The suspend and quit keys: raise their signals.
  static int on_signal_key(int count, int key);
  /// readline's own completion, which kez leaves to Tab: nothing.
  static char** no_completion(const char* text, int start, int end);

  /// Writes the choices of a completion below the line and draws it anew.
  static void list(const std::vector<std::string>& choices);

  const Dictionary& dict_;
  const Settings& settings_;
  FileSystem& files_;
  std::string prompt_;        // the last line of the prompt, which readline shows
  std::string typed_;         // the line edited last
  TextDecoder text_;          // what is typed, as text
  bool finished_ = false;     // readline has handed over a line, or the end
  bool got_line_ = false;     // ... and it was a line
  bool interrupted_ = false;  // the interrupt key discarded the line
  bool read_failed_ = false;  // reading the terminal failed
  bool ended_ = false;
  bool error_ = false;
};

}  // namespace kez
