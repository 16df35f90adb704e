#include "interactive/line_editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "core/engine/text_decoder.h"
#include "interactive/completion.h"

namespace kez {
namespace {

/// Lets libedit decode what is typed as the user's locale says, and as
/// UTF-8 where that names no character set beyond ASCII, so that no typed
/// byte is lost. Only the character type is set: nothing kez prints or
/// compares depends on it.
void choose_character_set() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

/// The width of the terminal on standard output, 80 when unknown.
std::size_t terminal_width() {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return 80;
}

}  // namespace

LineEditor::LineEditor(const Dictionary& dict, const Settings& settings)
    : dict_(dict), settings_(settings) {}

std::unique_ptr<LineEditor> LineEditor::open(const Dictionary& dict,
                                             const Settings& settings) {
  choose_character_set();
  std::unique_ptr<LineEditor> editor(new LineEditor(dict, settings));
  // No el_source: no ~/.editrc or $EDITRC is read.
  editor->el_ = el_init("kez", stdin, stdout, stderr);
  editor->hist_ = history_init();
  if (!editor->el_ || !editor->hist_) return nullptr;
  EditLine* el = editor->el_;
  HistEvent event;
  history(editor->hist_, &event, H_SETSIZE, 1000);
  history(editor->hist_, &event, H_SETUNIQUE, 1);
  el_set(el, EL_CLIENTDATA, editor.get());
  el_set(el, EL_EDITOR, "emacs");
  el_set(el, EL_SIGNAL, 1);
  el_set(el, EL_HIST, history, editor->hist_);
  el_set(el, EL_PROMPT, &LineEditor::prompt_of);
  // The wide form keeps the names and help texts given, where the narrow
  // one copies them and never frees the copies.
  el_wset(el, EL_ADDFN, L"kez-complete", L"complete a command, file name or word",
          &LineEditor::on_tab);
  el_set(el, EL_BIND, "^I", "kez-complete", nullptr);
  // Ctrl-R searches back through the history as it is typed, as in shells.
  el_set(el, EL_BIND, "^R", "em-inc-search-prev", nullptr);

  // While a line is edited, the interrupt, suspend and quit keys reach the
  // editor as keys rather than as signals, whenever they are typed: Ctrl-C
  // discards the line, the other two raise their signals as the terminal
  // would.
  el_set(el, EL_SETTY, "-d", "-isig", nullptr);
  el_wset(el, EL_ADDFN, L"kez-interrupt", L"discard the line", &LineEditor::on_interrupt);
  el_wset(el, EL_ADDFN, L"kez-signal", L"suspend or quit", &LineEditor::on_signal_key);
  struct termios modes {};
  if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
    const auto bind = [&](cc_t key, const char* function) {
      if (key == _POSIX_VDISABLE) return;
      const char text[2] = {static_cast<char>(key), '\0'};
      el_set(el, EL_BIND, text, function, nullptr);
    };
    bind(modes.c_cc[VINTR], "kez-interrupt");
    bind(modes.c_cc[VSUSP], "kez-signal");
    bind(modes.c_cc[VQUIT], "kez-signal");
    editor->suspend_key_ = modes.c_cc[VSUSP];
  }
  return editor;
}

LineEditor::~LineEditor() {
  if (el_) el_end(el_);
  if (hist_) history_end(hist_);
}

LineEditor& LineEditor::of(EditLine* el) {
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  return *static_cast<LineEditor*>(data);
}

char* LineEditor::prompt_of(EditLine* el) {
  return of(el).prompt_.data();
}

unsigned char LineEditor::on_tab(EditLine* el, int) {
  LineEditor& self = of(el);
  const LineInfo* info = el_line(el);
  const std::string_view before(info->buffer,
                                static_cast<std::size_t>(info->cursor - info->buffer));
  const Completion completion = complete(before, self.dict_, self.settings_.letter_case);
  if (!completion.insert.empty()) {
    return el_insertstr(el, completion.insert.c_str()) == 0 ? CC_REFRESH
                                                            : CC_REFRESH_BEEP;
  }
  if (completion.choices.empty()) return CC_REFRESH_BEEP;
  self.list(completion.choices);
  return CC_REDISPLAY;
}

unsigned char LineEditor::on_interrupt(EditLine* el, int) {
  // The line stays on the screen as it stands, marked, and is discarded.
  const LineInfo* info = el_line(el);
  std::fwrite(info->cursor, 1, static_cast<std::size_t>(info->lastchar - info->cursor),
              stdout);
  std::fputs("^C\n", stdout);
  std::fflush(stdout);
  of(el).interrupted_ = true;
  return CC_NEWLINE;
}

unsigned char LineEditor::on_signal_key(EditLine* el, int key) {
  const int signal = key == of(el).suspend_key_ ? SIGTSTP : SIGQUIT;
  // The terminal in its own line mode while the program is stopped (or
  // gone), the signal to the process group as the terminal sends it, and
  // the line drawn afresh when the program goes on.
  el_set(el, EL_PREP_TERM, 0);
  ::kill(0, signal);
  el_set(el, EL_PREP_TERM, 1);
  return CC_REDISPLAY;
}

void LineEditor::list(const std::vector<std::string>& choices) {
  std::size_t widest = 0;
  for (const std::string& choice : choices) widest = std::max(widest, choice.size());
  const std::size_t column = widest + 2;
  const std::size_t columns = std::max<std::size_t>(1, terminal_width() / column);
  std::string text = "\n";
  for (std::size_t i = 0; i < choices.size(); ++i) {
    text += choices[i];
    const bool last = i + 1 == choices.size() || (i + 1) % columns == 0;
    text.append(last ? 1 : column - choices[i].size(), last ? '\n' : ' ');
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool LineEditor::read(std::ostream& out, std::string_view prompt, std::string& line,
                      bool& newline) {
  line.clear();
  newline = false;
  if (ended_) return false;
  const std::size_t shown = prompt.rfind('\n') + 1;  // npos + 1 is 0
  out << prompt.substr(0, shown) << std::flush;
  prompt_.assign(prompt.substr(shown));

  for (;;) {
    int count = 0;
    interrupted_ = false;
    // The terminal goes into editing mode before the prompt shows, so that
    // nothing typed at the prompt meets the terminal's own line mode.
    el_set(el_, EL_PREP_TERM, 1);
    const char* text = el_gets(el_, &count);
    if (interrupted_) {
      // Ctrl-C: start afresh at the prompt.
      out << prompt.substr(0, shown) << std::flush;
      continue;
    }
    if (!text || count <= 0) {
      // Ctrl-D on an empty line, or the terminal has gone.
      if (count < 0) error_ = true;
      ended_ = true;
      return false;
    }
    // Ctrl-Z ends the text, as it does in a file: what stands before it is
    // the last line, if anything does.
    line.assign(text_.take({text, static_cast<std::size_t>(count)}));
    break;
  }

  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
    newline = true;
    drop_line_end(line);
  }
  if (text_.ended()) {
    ended_ = true;
    if (line.empty()) return false;
  }
  if (!line.empty()) {
    HistEvent event;
    history(hist_, &event, H_ENTER, line.c_str());
  }
  return true;
}

}  // namespace kez
