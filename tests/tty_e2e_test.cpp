// The built binary at its prompt on a pseudo-terminal, typed at as a person
// would: a line, the arrows, Tab, a resized window, Ctrl-C, Ctrl-D, a
// Ctrl-Z byte.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_dir.h"
#include "texts/texts.h"

namespace kez::test {
namespace {

/// The text a terminal shows of `raw`: without carriage returns, escape
/// sequences, bells, backspaces and the NUL bytes of terminal padding.
std::string visible(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\x1b') {
      // CSI: ESC [ parameters final byte; anything else: ESC and one byte.
      if (i + 1 < raw.size() && raw[i + 1] == '[') {
        i += 2;
        while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      } else {
        ++i;
      }
    } else if (c != '\r' && c != '\a' && c != '\b' && c != '\0') {
      text += c;
    }
  }
  return text;
}

/// kez running on the slave side of a pseudo-terminal, in `dir`.
class Terminal {
 public:
  explicit Terminal(const std::string& dir) {
    // A known terminal, a home without configuration files, and the
    // sanitizers' options of the test run.
    std::vector<std::string> settings = {"TERM=vt100", "HOME=" + dir};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) {
        settings.push_back(std::string(name) + "=" + value);
      }
    }
    std::vector<char*> env;
    for (std::string& setting : settings) env.push_back(setting.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>("kez"), nullptr};

    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = ::forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::execve(KEZ_BINARY, argv, env.data());
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return pid_ > 0; }

  /// Gives the window `columns` columns, as when a person resizes it.
  void resize(unsigned short columns) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = columns;
    ::ioctl(fd_, TIOCSWINSZ, &size);
  }

  /// Types `keys`.
  void type(std::string_view keys) {
    while (!keys.empty()) {
      ssize_t n = ::write(fd_, keys.data(), keys.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      keys.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  /// Waits until the screen shows `text` after what earlier waits have
  /// seen, and moves past it. False when the program ends first, or after
  /// a generous while that only guards against a hang.
  bool await(std::string_view text) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const std::string screen = visible(raw_);
      if (std::size_t at = screen.find(text, seen_); at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > give_up || !read_some()) return false;
    }
  }

  /// Where the last wait stopped.
  std::size_t mark() const { return seen_; }
  /// What the screen showed from `mark` up to where the last wait stopped.
  std::string since(std::size_t mark) const {
    return visible(raw_).substr(mark, seen_ - mark);
  }
  std::string screen() const { return visible(raw_); }

  /// Waits for the program to end; its exit status, or -1.
  int status() {
    while (read_some()) {
    }
    int st = 0;
    if (::waitpid(pid_, &st, 0) != pid_) return -1;
    exited_ = true;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  /// Reads what the program wrote; false at its end.
  bool read_some() {
    pollfd p{};
    p.fd = fd_;
    p.events = POLLIN;
    int ready = ::poll(&p, 1, 1000);
    if (ready < 0 && errno == EINTR) return true;
    if (ready == 0) return true;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;  // EIO: the slave side is closed
    raw_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
  std::string raw_;
  std::size_t seen_ = 0;
};

constexpr std::string_view kPrompt = "\n? ";

/// The dictionary of the sessions below.
constexpr std::string_view kWords =
    "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n\"fresh\", \"zuri\"\n";

/// Starts kez in `dir` on `t` and waits for its first prompt.
void await_first_prompt(Terminal& t) {
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.await("3 words read\n")) << t.screen();
  ASSERT_TRUE(t.await("*lcars - toggles verbose LCARS style output\n\n"));
  ASSERT_TRUE(t.await(kPrompt)) << t.screen();
}

TEST(TtyE2eTest, EditingHistoryCompletionInterruptAndEnd) {
  if (!KEZ_TEST_LINE_EDITOR) GTEST_SKIP() << "built without line editing";
  ScratchDir dir;
  dir.write("kez.lng", std::string(kWords));
  Terminal t(dir.path());
  ASSERT_NO_FATAL_FAILURE(await_first_prompt(t));

  // A line, edited: typed with a slip, the cursor moved back over a word,
  // the slip deleted, and Enter at the cursor still sends the whole line.
  t.type("hello xfriend");
  ASSERT_TRUE(t.await("xfriend"));
  t.type("\033b\004\r");  // Meta-B: back a word; Ctrl-D: delete under the cursor
  ASSERT_TRUE(t.await("\t>> neke zaka \n")) << t.screen();
  ASSERT_TRUE(t.await(kPrompt));

  // The up arrow recalls it.
  t.type("\x1b[A");
  ASSERT_TRUE(t.await("hello friend"));
  t.type("\r");
  ASSERT_TRUE(t.await("\t>> neke zaka \n")) << t.screen();
  ASSERT_TRUE(t.await(kPrompt));
  t.type("fresh\r");
  ASSERT_TRUE(t.await("\t>> zuri \n")) << t.screen();
  ASSERT_TRUE(t.await(kPrompt));

  // Up twice goes past "fresh" to "hello friend", kept once although it was
  // sent twice; Down comes back to "fresh".
  t.type("\x1b[A\x1b[A");
  ASSERT_TRUE(t.await("hello friend"));
  t.type("\x1b[B\r");
  ASSERT_TRUE(t.await("\t>> zuri \n")) << t.screen();
  ASSERT_TRUE(t.await(kPrompt));

  // Tab: two words fit "fr" and are listed in columns; one fits "fri" and
  // is completed.
  t.type("fr\t");
  ASSERT_TRUE(t.await("fresh   friend\n")) << t.screen();
  ASSERT_TRUE(t.await("? fr"));
  t.type("i\t");
  ASSERT_TRUE(t.await("end "));
  t.type("\r");
  ASSERT_TRUE(t.await("\t>> zaka \n")) << t.screen();
  ASSERT_TRUE(t.await(kPrompt));

  // A window made narrow lists one choice a line; made wide again, side by side.
  t.resize(10);
  t.type("fr\t");
  ASSERT_TRUE(t.await("\nfresh\nfriend\n")) << t.screen();
  t.resize(80);
  t.type("\t");
  ASSERT_TRUE(t.await("\nfresh   friend\n")) << t.screen();
  t.type("\x15");  // Ctrl-U: the line deleted
  t.type("\r");
  ASSERT_TRUE(t.await(kPrompt));

  // Ctrl-C discards the line and gives a fresh prompt.
  t.type("hello fr");
  ASSERT_TRUE(t.await("hello fr"));
  std::size_t mark = t.mark();
  t.type("\x03");
  ASSERT_TRUE(t.await("^C\n")) << t.screen();
  ASSERT_TRUE(t.await(kPrompt)) << t.screen();
  EXPECT_EQ(t.since(mark), "^C\n" + std::string(kPrompt));
  // So it does with the cursor inside the line.
  t.type("friend hello\033b");
  ASSERT_TRUE(t.await("friend hello"));
  t.type("\x03");
  ASSERT_TRUE(t.await("^C\n")) << t.screen();
  ASSERT_TRUE(t.await(kPrompt)) << t.screen();
  mark = t.mark();
  t.type("fresh\r");
  ASSERT_TRUE(t.await("\t>> zuri \n")) << t.screen();
  EXPECT_EQ(t.since(mark), "fresh\n\t>> zuri \n");
  ASSERT_TRUE(t.await(kPrompt));

  // Ctrl-D on the empty line ends the input: the banner right below the
  // prompt, status 0.
  mark = t.mark();
  t.type("\x04");
  ASSERT_TRUE(t.await(banner_text())) << t.screen();
  EXPECT_EQ(t.since(mark), banner_text());
  EXPECT_EQ(t.status(), 0);
  // Nothing was saved: no history file, no scratch file.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"kez.lng"});
}

TEST(TtyE2eTest, CtrlZByteEndsTheInput) {
  if (!KEZ_TEST_LINE_EDITOR) GTEST_SKIP() << "built without line editing";
  ScratchDir dir;
  dir.write("kez.lng", std::string(kWords));
  Terminal t(dir.path());
  ASSERT_NO_FATAL_FAILURE(await_first_prompt(t));
  // Ctrl-V puts the Ctrl-Z byte itself into the line: what stands before it
  // is the last line, without a line feed, as in a file.
  t.type("hello\x16\x1a friend\r");
  ASSERT_TRUE(t.await("\t>> neke \n")) << t.screen();
  const std::size_t mark = t.mark();
  ASSERT_TRUE(t.await(banner_text())) << t.screen();
  EXPECT_EQ(t.since(mark), banner_text());
  EXPECT_EQ(t.status(), 0);
}

}  // namespace
}  // namespace kez::test
