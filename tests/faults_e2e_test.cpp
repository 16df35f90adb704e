// The built binary against real faults: targets that cannot be written,
// inputs that cannot be read or end at once, outputs that fail or go away.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace kez::test {
namespace {

/// A path to /dev/full from any scratch directory, through "../" components
/// (language-file names are taken relative to the current directory).
const std::string kFull = "../../../../../../../../../../../../dev/full";

/// The replies of an interactive session: what follows each prompt.
std::vector<std::string> replies(const std::string& out) {
  std::vector<std::string> parts;
  std::size_t at = out.find("\n? ");
  while (at != std::string::npos) {
    const std::size_t next = out.find("\n? ", at + 3);
    parts.push_back(out.substr(at + 3, next == std::string::npos ? next : next - at - 3));
    at = next;
  }
  return parts;
}

class FaultsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("kez.lng", kLng);
    dir.write("in", "hello friend\n");
    ::mkdir(dir.file("adir").c_str(), 0755);
  }
  /// Runs an interactive session with `text` on standard input.
  Result session(const std::string& text) {
    Stdin in;
    in.text = text;
    return run_kez(dir.path(), {}, in);
  }
  ScratchDir dir;
};

TEST_F(FaultsE2eTest, LanguageFileTargetsThatCannotBeWritten) {
  struct Case {
    std::string name;
    std::string reply;
    std::string reason;  // on standard error
  };
  const std::vector<Case> cases = {
      // a device that is always full
      {kFull, "0 words written", "No space left on device"},
      {"adir", "0 words written", "Is a directory"},
      // a directory that does not exist
      {"no/such/dir.lng", "0 words written", "No such file or directory"},
  };
  for (const Case& c : cases) {
    Result r = session(">" + c.name + "\n");
    const std::vector<std::string> got = replies(r.out);
    ASSERT_EQ(got.size(), 2u) << c.name;
    EXPECT_EQ(got[0], "\n\tWriting \"" + c.name + "\" for language. " + c.reply + "\n\n")
        << c.name;
    EXPECT_EQ(r.err, "kez: " + c.name + ": " + c.reason + "\n");
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"adir", "in", "kez.lng"})) << c.name;
    EXPECT_EQ(dir.read("kez.lng"), kLng);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("adir")));
}

TEST_F(FaultsE2eTest, ScratchFileThatIsADirectory) {
  ::mkdir(dir.file("temp.lng").c_str(), 0755);
  Result r = session("+sun tor\nsun\n");
  const std::vector<std::string> got = replies(r.out);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0],
            "\nadded sun/tor - dictionary now has 3 words\n\n"
            "\twarning - temp.lng not written\n\n");
  EXPECT_EQ(got[1], "\t>> tor \n") << "the pair is in the table all the same";
  EXPECT_EQ(r.err, "kez: temp.lng: Is a directory\n");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"adir", "in", "kez.lng", "temp.lng"}));
  EXPECT_EQ(r.status, 1);
}

TEST_F(FaultsE2eTest, TwoSessionsInOneDirectoryDoNotShareTheScratchFile) {
  const std::string refused = "\twarning - temp.lng not written\n\n";
  auto added = [](const std::string& pair, int count) {
    return "\nadded " + pair + " - dictionary now has " + std::to_string(count) +
           " words\n\n";
  };
  const std::string saved_by_a = kLng + "\"sun\", \"tor\"\n\"moon\", \"lun\"\n";
  {
    LiveSession a(dir.path());
    LiveSession b(dir.path());
    EXPECT_EQ(a.type("+sun tor"), added("sun/tor", 3));
    EXPECT_EQ(b.type("+star zel"), added("star/zel", 3) + refused);
    EXPECT_EQ(a.type("+moon lun"), added("moon/lun", 4));
    EXPECT_EQ(b.type("+sky hor"), added("sky/hor", 4) + refused);
    EXPECT_EQ(dir.read("temp.lng"), saved_by_a);
    EXPECT_EQ(b.type("star sky"), "\t>> zel hor \n") << "refused pairs stay in the table";
    EXPECT_EQ(a.finish().status, 0);
    // Once A has ended, its claim is gone with it.
    EXPECT_EQ(b.type("+sea mar"), added("sea/mar", 5));
    EXPECT_EQ(dir.read("temp.lng"),
              kLng + "\"star\", \"zel\"\n\"sky\", \"hor\"\n\"sea\", \"mar\"\n");
    EXPECT_EQ(b.type(">b.lng"),
              "\n\tWriting \"b.lng\" for language. 5 words written\n\n");
    EXPECT_EQ(b.finish().status, 1) << "B's refused saves are reported in its status";
  }
  // A scratch file left by an ended session is replaced as before.
  Result r = session("+sea mar\n");
  EXPECT_EQ(replies(r.out)[0], added("sea/mar", 3));
  EXPECT_EQ(dir.read("temp.lng"), kLng + "\"sea\", \"mar\"\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.list(),
            (std::vector<std::string>{"adir", "b.lng", "in", "kez.lng", "temp.lng"}));
}

/// A language file of 8000 pairs of some 5 KB each, all of the letter `c`.
std::string big_dictionary(char c) {
  const std::string text(5000, c);
  std::string lng;
  for (int i = 0; i < 8000; ++i)
    lng += "\"" + std::string(1, c) + std::to_string(i) + "\", \"" + text + "\"\n";
  return lng;
}

// A file with two names is written in place; a termination signal that
// comes once its first bytes have changed waits for the last, and then ends
// the run.
TEST_F(FaultsE2eTest, SignalDuringAWriteInPlaceLeavesTheFileWhole) {
  const std::string old_pairs = big_dictionary('o');
  const std::string new_pairs = big_dictionary('n');
  dir.write("linked.lng", old_pairs);
  ASSERT_EQ(::link(dir.file("linked.lng").c_str(), dir.file("other.lng").c_str()), 0);
  dir.write("big.lng", new_pairs);
  LiveSession s(dir.path());
  ASSERT_EQ(s.type("<big.lng"),
            "\n\tREADING \"big.lng\" for language. 8000 words read\n\n");
  s.send(">linked.lng\n");
  const std::string start = old_pairs.substr(0, 8);
  bool changed = false;
  for (int i = 0; i < 2'000'000 && !changed; ++i)
    changed = read_at(dir.file("linked.lng"), 0, 8) != start;
  ASSERT_TRUE(changed) << "the write did not begin";
  ASSERT_EQ(::kill(s.pid(), SIGTERM), 0);
  EXPECT_EQ(s.finish().status, 128 + SIGTERM);
  const std::string now = dir.read("other.lng");
  EXPECT_TRUE(now == old_pairs || now == new_pairs)
      << "a mix: " << now.size() << " bytes, " << std::count(now.begin(), now.end(), '\n')
      << " lines";
}

// A write past the file-size limit (ulimit -f) fails as a full disk does,
// and says so: a write in place before its first byte, a replacement with its
// temporary file removed. The old file stays whole.
TEST_F(FaultsE2eTest, FileSizeLimitFailsAWriteAndKeepsTheOldFile) {
  const std::string old_pairs = kLng + kLng + kLng;
  std::string new_pairs;
  for (int i = 0; i < 2000; ++i)
    new_pairs += "\"word" + std::to_string(i) + "\", \"" + std::string(100, 'n') + "\"\n";
  dir.write("linked.lng", old_pairs);
  ASSERT_EQ(::link(dir.file("linked.lng").c_str(), dir.file("other.lng").c_str()), 0);
  dir.write("single.lng", old_pairs);
  dir.write("big.lng", new_pairs);
  const std::vector<std::string> before = dir.list();
  for (const std::string name : {"linked.lng", "single.lng"}) {
    Stdin in;
    in.text = "<big.lng\n>" + name + "\n";
    RunOptions limited;
    limited.file_size_limit = new_pairs.size() / 2;
    const Result r = run_kez(dir.path(), {}, in, "", limited);
    const std::vector<std::string> got = replies(r.out);
    ASSERT_EQ(got.size(), 3u) << name;
    EXPECT_EQ(got[1], "\n\tWriting \"" + name + "\" for language. 0 words written\n\n");
    EXPECT_EQ(r.err, "kez: " + name + ": File too large\n");
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(dir.read(name), old_pairs) << name;
    EXPECT_EQ(dir.list(), before) << name;
  }
}

TEST_F(FaultsE2eTest, LineTooLongForMemoryIsDroppedAndThePromptReturns) {
  if (kUnderSanitizer) GTEST_SKIP() << kNoLimitUnderSanitizer;
  // 300 MB of NUL bytes (a sparse file), then two ordinary lines.
  const std::size_t huge = 300u << 20;
  const std::string tail = "\nhello\n=\n";
  ASSERT_TRUE(sparse_file(dir.file("typed"), huge + tail.size(), {{huge, tail}}));
  Stdin in;
  in.from_path = dir.file("typed");
  Result r = run_kez(dir.path(), {}, in, "", RunOptions{.memory_limit = 200u << 20});
  const std::vector<std::string> got = replies(r.out);
  ASSERT_EQ(got.size(), 4u) << r.err;
  EXPECT_EQ(got[0], "\twarning - line too long, dropped\n\n");
  EXPECT_EQ(got[1], "\t>> neke \n");
  EXPECT_EQ(got[2], "MODE: Automatic (english/galactic) input.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

TEST_F(FaultsE2eTest, LineTooLongToAnswerIsDroppedAndThePromptReturns) {
  if (kUnderSanitizer) GTEST_SKIP() << kNoLimitUnderSanitizer;
  // A pair whose translation is 100 MB: loaded under this limit, but three
  // of it in one answer take more than is left.
  const std::size_t text = 100u << 20;
  ASSERT_TRUE(sparse_file(dir.file("kez.lng"), 6 + text + 2,
                          {{0, "\"a\", \""}, {6 + text, "\"\n"}}));
  Stdin in;
  in.text = "a a a\n=\n";
  Result r = run_kez(dir.path(), {}, in, "", RunOptions{.memory_limit = 300u << 20});
  const std::vector<std::string> got = replies(r.out);
  ASSERT_EQ(got.size(), 3u) << r.err;
  EXPECT_EQ(got[0], "\twarning - line too long, dropped\n\n");
  EXPECT_EQ(got[1], "MODE: Automatic (english/galactic) input.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

/// Opens the FIFO `path` for writing and closes it at once, as soon as a
/// reader opens it; `release` frees it if no reader ever came.
class QuickWriter {
 public:
  explicit QuickWriter(std::string path)
      : path_(std::move(path)), thread_([this] {
          int fd = ::open(path_.c_str(), O_WRONLY);
          if (fd >= 0) ::close(fd);
        }) {}
  ~QuickWriter() { release(); }
  void release() {
    if (!thread_.joinable()) return;
    // A reader of our own lets a writer still waiting in open go on.
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    thread_.join();
    if (fd >= 0) ::close(fd);
  }

 private:
  std::string path_;
  std::thread thread_;
};

TEST_F(FaultsE2eTest, InputsThatCannotBeReadOrEndAtOnce) {
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;  // empty: an interactive session
    std::string input;              // its standard input
    bool stdin_from_fifo;
    std::string want;  // the whole output of a run, or the first reply of a session
    int status;
  };
  const std::vector<Case> cases = {
      {"-f fifo",
       {"-q", "-f", "fifo", "hello"},
       "",
       false,
       kHead + "\n--read 0 words from fifo ----------\n[hello] " + kSep,
       0},
      {"-i fifo", {"-q", "-i", "fifo"}, "", false, kHead + "\n" + kSep, 0},
      {"-i - from fifo", {"-q", "-i", "-"}, "", true, kHead + "\n" + kSep, 0},
      {"<fifo",
       {},
       "<fifo\nhello\n",
       false,
       "\n\tREADING \"fifo\" for language. 0 words read\n\n",
       0},
      {"<adir",
       {},
       "<adir\nhello\n",
       false,
       "\n\tREADING \"adir\" for language. 0 words read\n\n",
       0},
      {"session from fifo", {}, "", true, "", 0},
  };
  for (const Case& c : cases) {
    QuickWriter writer(dir.file("fifo"));
    Stdin in;
    in.text = c.input;
    if (c.stdin_from_fifo) in.from_path = dir.file("fifo");
    Result r = run_kez(dir.path(), c.args, in);
    writer.release();
    if (c.args.empty()) {
      const std::vector<std::string> got = replies(r.out);
      ASSERT_FALSE(got.empty()) << c.name;
      if (c.want.empty()) {
        EXPECT_EQ(got.size(), 1u) << c.name << ": the session ends at its first prompt";
      } else {
        EXPECT_EQ(got[0], c.want) << c.name;
        ASSERT_EQ(got.size(), 3u) << c.name;
        EXPECT_EQ(got[1], "\t>> [hello] \n") << c.name;
      }
    } else {
      EXPECT_EQ(r.out, c.want) << c.name;
    }
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

TEST_F(FaultsE2eTest, OutputFilesThatCannotBeOpened) {
  for (const std::string name : {"adir", "no/such/out"}) {
    Result r = run_kez(dir.path(), {"-q", "-o", name, "-i", "in"});
    EXPECT_EQ(r.out,
              kHead + "error - OUTPUT: " + name + " not opened\nneke zaka \n\n" + kSep)
        << name;
    EXPECT_EQ(r.status, 1) << name;
  }
}

// A closed standard output fails every write, as a full one does.
TEST_F(FaultsE2eTest, StandardOutputThatIsFullOrClosed) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  };
  const std::vector<Case> cases = {
      {"words", {"-q", "hello"}, ""},
      {"a file translated", {"-q", "-i", "in"}, ""},
      {"standard input translated", {"-q", "-i", "-"}, "hello\n"},
      {"a session", {}, "hello\n=\n"},
      {"a session adding a pair", {}, "+sun tor\n"},
  };
  for (const std::string& output : {std::string("/dev/full"), kClosed}) {
    for (const Case& c : cases) {
      Stdin in;
      in.text = c.input;
      Result r = run_kez(dir.path(), c.args, in, output);
      EXPECT_EQ(r.err, "error - OUTPUT: standard output not written\n")
          << c.name << ", " << output;
      EXPECT_EQ(r.status, 1) << c.name << ", " << output;
      // Nobody sees the answers, so no line is acted upon.
      EXPECT_EQ(dir.list(), (std::vector<std::string>{"adir", "in", "kez.lng"}))
          << c.name << ", " << output;
      std::filesystem::remove(dir.file("temp.lng"));
    }
  }
}

/// How a run whose standard output failed went.
struct Cut {
  int status = -1;       ///< exit status, or 128 + signal
  std::size_t fed = 0;   ///< bytes written to its standard input
  bool stopped = false;  ///< it stopped reading (its input pipe broke)
};

/// What standard output is in `run_cut_short`.
enum class CutOutput {
  pipe,    ///< a pipe, closed once one byte has come through
  closed,  ///< closed from the start
};

/// Runs kez in `dir` with `args`, its SIGPIPE ignored or not, standard output
/// as `output` says; then feeds its standard input with "hello friend\n"
/// lines until it stops reading or `limit` bytes went.
Cut run_cut_short(const std::string& dir, const std::vector<std::string>& args,
                  bool ignore_sigpipe, std::size_t limit,
                  CutOutput output = CutOutput::pipe) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 2);
      ::close(null);
    }
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    if (output == CutOutput::closed) ::close(1);
    exec_child(KEZ_BINARY, args);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::signal(SIGPIPE, SIG_IGN);  // a write to a stopped kez must fail, not kill us
  Cut cut;
  // The first line lets it write; the pipe goes once one byte is read.
  const std::string line = "hello friend\n";
  if (::write(in[1], line.data(), line.size()) > 0) cut.fed += line.size();
  char byte;
  while (output == CutOutput::pipe && ::read(out[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(out[0]);
  std::string block;
  while (block.size() < (1u << 16)) block += line;
  while (cut.fed < limit) {
    ssize_t w = ::write(in[1], block.data(), block.size());
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      cut.stopped = true;
      break;
    }
    cut.fed += static_cast<std::size_t>(w);
  }
  ::close(in[1]);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  cut.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return cut;
}

TEST_F(FaultsE2eTest, StandardOutputPipeClosedEarly) {
  std::string big;
  while (big.size() < (4u << 20)) big += "hello friend\n";
  dir.write("big", big);
  // Far more than a run that stops at its first failed write takes in, far
  // less than one that goes on reading would take long to go through.
  const std::size_t limit = 64u << 20;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool reads_stdin;
  };
  const std::vector<Case> cases = {
      {"a file translated", {"-q", "-i", "big"}, false},
      {"standard input translated", {"-q", "-i", "-"}, true},
      {"a session", {}, true},
  };
  for (const Case& c : cases) {
    for (bool ignored : {false, true}) {
      const std::string what =
          std::string(c.name) + (ignored ? ", SIGPIPE ignored" : ", SIGPIPE default");
      Cut cut = run_cut_short(dir.path(), c.args, ignored, c.reads_stdin ? limit : 0);
      if (c.reads_stdin) {
        EXPECT_TRUE(cut.stopped) << what << ": took " << cut.fed << " bytes";
      }
      if (ignored) {
        EXPECT_EQ(cut.status, 1) << what;
      } else {
        EXPECT_TRUE(cut.status == 128 + SIGPIPE || cut.status == 1)
            << what << ": status " << cut.status;
      }
    }
  }
}

// With standard output closed, kez reads no further than with a full one:
// `yes hello | kez -q -i - >&-` ends at once.
TEST_F(FaultsE2eTest, StandardOutputClosedStopsTheReading) {
  const std::size_t limit = 64u << 20;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", "-i", "-"}, std::vector<std::string>{}}) {
    const std::string what = args.empty() ? "a session" : "-i -";
    Cut cut = run_cut_short(dir.path(), args, false, limit, CutOutput::closed);
    EXPECT_TRUE(cut.stopped) << what << ": took " << cut.fed << " bytes";
    EXPECT_EQ(cut.status, 1) << what;
  }
}

}  // namespace
}  // namespace kez::test
