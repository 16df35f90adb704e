/*
 * Starts built programs in child processes and collects what they print and how they end, in two
 * ways. One-shot runs share a single fork-and-poll routine, which feeds the whole input while
 * draining both outputs, then waits for the child. A live session keeps its child between calls
 * and holds back output read past a marker for the next call. Both leave SIGPIPE ignored in the
 * test process, so writing to a program that stopped reading returns an error. The rest lays out
 * an installed copy of a program and makes or reads files at given offsets.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kez::test {

void exec_child(const std::string& program, const std::vector<std::string>& args) {
  // The array points into the caller's strings, which must stay alive until execv replaces the
  // process; execv finds its end by the null pointer.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

Result run_kez(const std::string& dir, const std::vector<std::string>& args,
               const Stdin& input, const std::string& stdout_path,
               const RunOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe))
    throw std::runtime_error("pipe failed");

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    // Limits are set after the fork, so the test process keeps its own. Soft and hard limit are
    // equal, so a program without privileges cannot raise them again.
    if (options.memory_limit) {
      const rlimit limit{options.memory_limit, options.memory_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    }
    // The groups go before the user, since a process that is no longer root may not change them.
    // The last setuid(0) has to fail: if it succeeds, root could be taken back, and the run ends
    // with `kCannotDropRoot`.
    if (options.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 ||
         ::setuid(0) == 0))
      ::_exit(kCannotDropRoot);
    if (options.file_size_limit) {
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    if (input.closed) {
      ::close(0);
    } else if (!input.from_path.empty()) {
      // Opened after the chdir and the change of user, so a relative path starts at `dir` and the
      // permission bits are checked for the user the program runs as.
      int fd = ::open(input.from_path.c_str(), O_RDONLY);
      if (fd < 0) ::_exit(127);
      ::dup2(fd, 0);
      ::close(fd);
    } else {
      ::dup2(in_pipe[0], 0);
    }
    if (stdout_path == kClosed) {
      ::close(1);
    } else if (!stdout_path.empty()) {
      const int mode = options.append ? O_APPEND : O_TRUNC;
      int fd = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | mode, 0666);
      if (fd < 0) ::_exit(127);
      ::dup2(fd, 1);
      ::close(fd);
    } else {
      ::dup2(out_pipe[1], 1);
    }
    ::dup2(err_pipe[1], 2);
    // The child must not keep the write end of its own input pipe, or it would never see the end
    // of that input.
    for (int fd :
         {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      ::close(fd);
    exec_child(options.program.empty() ? KEZ_BINARY : options.program, args);
  }

  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::signal(SIGPIPE, SIG_IGN);

  Result run;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  // Never block on the input: kez may be waiting for its output to be read.
  ::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  // With nothing to feed, the write end is closed at once; a child reading from the pipe then
  // meets the end of its input immediately.
  if (input.closed || !input.from_path.empty() || input.text.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  char buf[1 << 16];
  // The loop lasts until both outputs have ended; input not yet taken does not keep it going.
  // Draining both together keeps the child from blocking on one full pipe while the other is being
  // read.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      // A hang-up or error counts as well as readiness: the read or write below then reports it,
      // and the descriptor is closed.
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        // A write may take just part of the text: 100,000 bytes could go as 65,536 and then
        // 34,464, with `written` marking where to resume.
        ssize_t w =
            ::write(in_fd, input.text.data() + written, input.text.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // Any other error, such as EPIPE from a child that stopped reading, drops the rest of the
        // input without failing the run.
        if (w < 0 || written == input.text.size()) {
          ::close(in_fd);
          in_fd = -1;
        }
      } else {
        ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
        std::string& sink = fds[i].fd == out_fd ? run.out : run.err;
        if (r > 0) {
          sink.append(buf, static_cast<std::size_t>(r));
        } else {
          ::close(fds[i].fd);
          (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
        }
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);

  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // An exit with 1 gives 1; an end by SIGTERM (15) gives 128 + 15 = 143.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return run;
}

const std::string& kez_binary() {
  static const std::string path = KEZ_BINARY;
  return path;
}

Installation::Installation(const std::string& built, const std::string& sample) {
  namespace fs = std::filesystem;
  fs::create_directories(prefix_.file("bin"));
  fs::create_directories(prefix_.file("share/kez"));
  program_ = prefix_.file("bin/" + fs::path(built).filename().string());
  fs::copy_file(built, program_);
  prefix_.write("share/kez/kez.lng", sample);
  link_ = prefix_.file("link");
  fs::create_symlink(program_, link_);
  // Mode 0755 on the prefix lets a run made as another user reach the program and the sample
  // inside.
  fs::permissions(prefix_.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  // The sample must already be written here, since `canonical` throws for a file that does not
  // exist.
  sample_ = fs::canonical(prefix_.file("share/kez/kez.lng")).string();
}

const std::string& kezcat_binary() {
  static const std::string path = KEZ_CAT_BINARY;
  return path;
}

Result run_kezcat(const std::string& dir, const std::vector<std::string>& args,
                  const Stdin& input, const std::string& stdout_path,
                  RunOptions options) {
  // `options` is a copy, so filling in the default program leaves the caller's options as they
  // were.
  if (options.program.empty()) options.program = kezcat_binary();
  return run_kez(dir, args, input, stdout_path, options);
}

const std::string& kezdict_binary() {
  static const std::string path = KEZ_DICT_BINARY;
  return path;
}

Result run_kezdict(const std::string& dir, const std::vector<std::string>& args,
                   const Stdin& input) {
  return run_kez(dir, args, input, "", {.program = kezdict_binary()});
}

// The delegated constructor has finished by the time the introduction is read, so the destructor
// still ends the child if that read throws.
LiveSession::LiveSession(const std::string& dir) : LiveSession(dir, {}) {
  intro_ = until_prompt();
}

LiveSession::LiveSession(const std::string& dir, const std::vector<std::string>& args,
                         const std::string& program) {
  // Close-on-exec, so that a session started later holds no end of these.
  int in_pipe[2], out_pipe[2];
  // The copies that dup2 makes as descriptors 0 and 1 do not inherit close-on-exec, so they stay
  // open in the program. Standard error is not piped and goes where the test's own goes.
  if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) ::close(fd);
    exec_child(program.empty() ? KEZ_BINARY : program, args);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  in_ = in_pipe[1];
  out_ = out_pipe[0];
  ::signal(SIGPIPE, SIG_IGN);
}

LiveSession::~LiveSession() {
  if (pid_ > 0) finish();
}

std::string LiveSession::until_prompt() {
  return read_until(kPrompt);
}

// Text already in `pending_` is searched before anything is read. With "a\n? b\n? " pending and
// the prompt as marker, the first call returns "a" and leaves "b\n? ", and the next returns "b"
// without a read.
std::string LiveSession::read_until(const std::string& marker) {
  char buf[1 << 16];
  std::size_t at;
  while ((at = pending_.find(marker)) == std::string::npos && out_ >= 0) {
    pollfd ready{out_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, 60'000);
    if (polled < 0 && errno == EINTR) continue;
    // The descriptor stays open, so a later call can go on reading; the minute starts anew with
    // each wait.
    if (polled == 0) break;  // it waits, showing nothing
    const ssize_t r = ::read(out_, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ::close(out_);
      out_ = -1;
      break;
    }
    pending_.append(buf, static_cast<std::size_t>(r));
  }
  // Without a marker `at` is npos, so everything pending is returned and `pending_` is left empty.
  std::string got = pending_.substr(0, at);
  pending_.erase(0, at == std::string::npos ? at : at + marker.size());
  return got;
}

std::string LiveSession::type(const std::string& line) {
  send(line + "\n");
  return until_prompt();
}

// The pipe blocks when full, so a long text returns once the program has read enough of it. If the
// program has gone, the rest is dropped silently.
void LiveSession::send(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(in_, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
}

Result LiveSession::finish() {
  Result run;
  // Closing the input comes first: a session waiting for a line would otherwise neither print nor
  // end, and the read below would wait out its minute.
  if (in_ >= 0) ::close(in_);
  in_ = -1;
  run.out = until_prompt();
  // Closed before the wait, so a program still printing gets a write error instead of blocking on
  // a full pipe forever.
  if (out_ >= 0) ::close(out_);
  out_ = -1;
  int wstatus = 0;
  while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // Marks the child as waited for, so the destructor does not call `finish` again.
  pid_ = -1;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return run;
}

bool sparse_file(const std::string& path, std::size_t size,
                 const std::vector<std::pair<std::size_t, std::string>>& pieces) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Setting the length first leaves a hole that reads as NUL bytes; the pieces are then written
  // over it.
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (const auto& [at, text] : pieces) {
    // A short write counts as a failure, and after the first failure no further piece is written.
    ok = ok && ::pwrite(fd, text.data(), text.size(), static_cast<off_t>(at)) ==
                   static_cast<ssize_t>(text.size());
  }
  // `close` stands before `ok` so that the descriptor is released even when an earlier step
  // failed.
  return ::close(fd) == 0 && ok;
}

std::string read_at(const std::string& path, std::size_t at, std::size_t n) {
  std::string got(n, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t r = fd < 0 ? -1 : ::pread(fd, got.data(), n, static_cast<off_t>(at));
  if (fd >= 0) ::close(fd);
  // Cut to what was read: 8 bytes asked for at offset 8 of a 10-byte file give 2. A failed open or
  // read gives an empty string, just as an offset past the end does.
  got.resize(r < 0 ? 0 : static_cast<std::size_t>(r));
  return got;
}

}  // namespace kez::test
