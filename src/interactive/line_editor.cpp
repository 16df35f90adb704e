#include "interactive/line_editor.h"

// readline's headers use FILE without including its header.
#include <cstdio>
// clang-format off
#include <readline/readline.h>
#include <readline/history.h>
// clang-format on

#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "core/text_mode.h"
#include "interactive/completion.h"

namespace kez {
namespace {

/// The editor that readline's callbacks act for; readline has one state.
LineEditor* current = nullptr;
/// The terminal's suspend key when the editor started, or -1.
int suspend_key = -1;

/// Set when the program goes on after a stop while a line is edited.
volatile std::sig_atomic_t continued = 0;
extern "C" void note_continue(int) {
  continued = 1;
}

/// The lines typed in the session, at most this many.
constexpr int kHistorySize = 1000;

/// The signals that readline catches while a line is edited, and SIGCONT,
/// which the editor notes itself. They are held back between the checks,
/// so that none arrives unseen just before the wait for a key.
constexpr int kCaughtSignals[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,   SIGALRM,
                                  SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGCONT};

/// Lets readline decode what is typed as the user's locale says, and as
/// UTF-8 where that names no character set beyond ASCII, so that no typed
/// byte is lost. Only the character type is set: nothing kez prints or
/// compares depends on it.
void choose_character_set() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

/// Binds `key` to `function` in the emacs keymap and in both vi keymaps, so
/// that the terminal's keys keep their meaning whichever mode ~/.inputrc
/// chooses.
void bind_everywhere(int key, rl_command_func_t* function) {
  for (Keymap map : {emacs_standard_keymap, vi_insertion_keymap, vi_movement_keymap}) {
    rl_bind_key_in_map(key, function, map);
  }
}

/// The line stays on the screen as it stands, with the cursor after it.
void show_whole_line() {
  rl_point = rl_end;
  rl_redisplay();
}

}  // namespace

LineEditor::LineEditor(const Dictionary& dict, const Settings& settings,
                       FileSystem& files)
    : dict_(dict), settings_(settings), files_(files) {}

std::unique_ptr<LineEditor> LineEditor::open(const Dictionary& dict,
                                             const Settings& settings,
                                             FileSystem& files) {
  if (current) return nullptr;
  choose_character_set();
  std::unique_ptr<LineEditor> editor(new LineEditor(dict, settings, files));

  // ~/.inputrc may address kez by this name ("$if kez").
  rl_readline_name = "kez";
  rl_instream = stdin;
  rl_outstream = stdout;
  // The environment is left alone (readline would set LINES and COLUMNS).
  rl_change_environment = 0;
  // readline's signal handling while a line is edited, and only then: the
  // terminal put back before the program stops or ends on a signal, and
  // set again when it goes on; the line drawn anew when the window changes
  // its size.
  rl_catch_signals = 1;
  rl_catch_sigwinch = 1;
  rl_persistent_signal_handlers = 1;
  rl_getc_function = &LineEditor::read_key;
  rl_prep_term_function = &LineEditor::prepare_terminal;
  rl_deprep_term_function = &LineEditor::restore_terminal;
  // Completion is kez's own, on Tab; readline's completion commands
  // (M-?, M-*) offer nothing, and no file names of their own.
  rl_attempted_completion_function = &LineEditor::no_completion;

  // Bound before readline reads ~/.inputrc, which may bind them elsewhere.
  rl_add_defun("kez-complete", &LineEditor::on_tab, '\t');
  rl_bind_key_in_map('\t', &LineEditor::on_tab, vi_insertion_keymap);
  // While a line is edited, the interrupt, suspend and quit keys reach the
  // editor as keys rather than as signals, whenever they are typed: Ctrl-C
  // discards the line, the other two raise their signals as the terminal
  // would.
  rl_add_defun("kez-interrupt", &LineEditor::on_interrupt, -1);
  rl_add_defun("kez-signal", &LineEditor::on_signal_key, -1);
  struct termios modes {};
  if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
    const auto bind = [](cc_t key, rl_command_func_t* function) {
      if (key != _POSIX_VDISABLE) bind_everywhere(key, function);
    };
    bind(modes.c_cc[VINTR], &LineEditor::on_interrupt);
    bind(modes.c_cc[VSUSP], &LineEditor::on_signal_key);
    bind(modes.c_cc[VQUIT], &LineEditor::on_signal_key);
    suspend_key = modes.c_cc[VSUSP] == _POSIX_VDISABLE ? -1 : modes.c_cc[VSUSP];
  }
  if (rl_initialize() != 0) return nullptr;
  stifle_history(kHistorySize);
  current = editor.get();
  return editor;
}

LineEditor::~LineEditor() {
  rl_clear_history();
  if (current == this) current = nullptr;
}

int LineEditor::read_key(std::FILE* in) {
  errno = 0;
  const int key = rl_getc(in);
  // The end of what the terminal sends, or an error: an error sets errno.
  if (key < 0 && errno != 0) current->read_failed_ = true;
  return key;
}

void LineEditor::prepare_terminal(int meta) {
  rl_prep_terminal(meta);
  struct termios modes {};
  const int fd = ::fileno(rl_instream);
  if (::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ISIG) != 0) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    ::tcsetattr(fd, TCSADRAIN, &modes);
  }
}

void LineEditor::restore_terminal() {
  // At the end of the input the cursor stays after the prompt, where the
  // banner's own line feed takes it on; readline would start a line of its
  // own there first.
  const int eof_found = rl_eof_found;
  rl_eof_found = 0;
  rl_deprep_terminal();
  rl_eof_found = eof_found;
}

void LineEditor::on_line(char* text) {
  LineEditor& self = *current;
  self.finished_ = true;
  self.got_line_ = text != nullptr;
  if (text) self.typed_.assign(text);
  std::free(text);  // readline's, from malloc
  // Nothing more to edit until the next read: the terminal as it was.
  rl_callback_handler_remove();
}

int LineEditor::on_tab(int, int) {
  LineEditor& self = *current;
  const std::string_view before(rl_line_buffer, static_cast<std::size_t>(rl_point));
  const Completion completion =
      complete(before, self.dict_, self.settings_.letter_case, self.files_);
  if (!completion.insert.empty()) {
    rl_insert_text(completion.insert.c_str());
  } else if (completion.choices.empty()) {
    rl_ding();
  } else {
    list(completion.choices);
  }
  return 0;
}

int LineEditor::on_interrupt(int, int) {
  // The line stays on the screen as it stands, marked, and is discarded.
  show_whole_line();
  std::fputs("^C", rl_outstream);
  std::fflush(rl_outstream);
  current->interrupted_ = true;
  rl_done = 1;
  return 0;
}

int LineEditor::on_signal_key(int, int key) {
  // The signal to the process group, as the terminal sends it; readline,
  // which catches it, puts the terminal back while the program is stopped
  // (or gone), and the line is drawn afresh when it goes on.
  ::kill(0, key == suspend_key ? SIGTSTP : SIGQUIT);
  return 0;
}

char** LineEditor::no_completion(const char*, int, int) {
  rl_attempted_completion_over = 1;
  return nullptr;
}

void LineEditor::list(const std::vector<std::string>& choices) {
  int rows = 0;
  int width = 0;
  rl_get_screen_size(&rows, &width);
  std::size_t widest = 0;
  for (const std::string& choice : choices) widest = std::max(widest, choice.size());
  const std::size_t column = widest + 2;
  const std::size_t columns =
      std::max<std::size_t>(1, static_cast<std::size_t>(width > 0 ? width : 80) / column);
  std::string text = "\n";
  for (std::size_t i = 0; i < choices.size(); ++i) {
    text += choices[i];
    const bool last = i + 1 == choices.size() || (i + 1) % columns == 0;
    text.append(last ? 1 : column - choices[i].size(), last ? '\n' : ' ');
  }
  // Below the whole line, however many rows it takes, then the line again
  // with the cursor where it was.
  const int point = rl_point;
  show_whole_line();
  rl_point = point;
  std::fwrite(text.data(), 1, text.size(), rl_outstream);
  rl_forced_update_display();
}

LineEditor::Edited LineEditor::edit() {
  finished_ = got_line_ = interrupted_ = read_failed_ = false;
  sigset_t caught;
  sigset_t before;
  sigemptyset(&caught);
  for (const int signal : kCaughtSignals) sigaddset(&caught, signal);
  pthread_sigmask(SIG_BLOCK, &caught, &before);
  struct sigaction on_continue {};
  struct sigaction before_continue {};
  on_continue.sa_handler = &note_continue;
  sigemptyset(&on_continue.sa_mask);
  sigaction(SIGCONT, &on_continue, &before_continue);
  continued = 0;
  const auto allowing_signals = [&](auto step) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    step();
    pthread_sigmask(SIG_BLOCK, &caught, nullptr);
  };

  // Up and Down start from the end of the history again.
  using_history();
  rl_callback_handler_install(prompt_.c_str(), &LineEditor::on_line);
  while (!finished_ && !read_failed_) {
    if (rl_pending_signal() != 0) {
      allowing_signals([] { rl_check_signals(); });
      continue;
    }
    if (continued) {
      // Back from a stop: the prompt and the line at the start of the line
      // below what the shell wrote (readline has moved along it as though
      // the prompt still stood there).
      continued = 0;
      std::fputc('\r', rl_outstream);
      rl_forced_update_display();
      continue;
    }
    pollfd key{};
    key.fd = ::fileno(rl_instream);
    key.events = POLLIN;
    // The wait lets the signals through; readline's handlers note them.
    if (::ppoll(&key, 1, nullptr, &before) < 0) {
      if (errno == EINTR) continue;
      read_failed_ = true;
      break;
    }
    allowing_signals([] { rl_callback_read_char(); });
  }
  if (!finished_) rl_callback_handler_remove();
  sigaction(SIGCONT, &before_continue, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);

  if (interrupted_) return Edited::interrupted;
  if (read_failed_) return Edited::failed;
  return got_line_ ? Edited::line : Edited::ended;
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
    const Edited edited = edit();
    if (edited == Edited::interrupted) {
      // Ctrl-C: start afresh at the prompt.
      std::fputs("\n", rl_outstream);
      std::fflush(rl_outstream);
      out << prompt.substr(0, shown) << std::flush;
      continue;
    }
    if (edited != Edited::line) {
      // Ctrl-D on an empty line, or the terminal has gone.
      error_ = edited == Edited::failed;
      ended_ = true;
      return false;
    }
    // Ctrl-Z ends the text, as it does in a file: what stands before it is
    // the last line, if anything does.
    typed_ += '\n';
    line.assign(text_.take(typed_));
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
    // Each line once in a row, as the shells keep it.
    const HIST_ENTRY* last =
        history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
    if (!last || line != last->line) add_history(line.c_str());
  }
  return true;
}

}  // namespace kez
