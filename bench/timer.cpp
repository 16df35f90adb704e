// kez_timer: times whole processes, alternately, and prints a table.
//
//   kez_timer [-r ROUNDS] [-w WARMUP] [-s FILE | -b BYTES] [--ref NAME]...
//             [--pair NAME NAME]... [-t TITLE]
//             --cmd NAME [--in FILE] [--out FILE] [--cd DIR] [-s FILE | -b BYTES]
//                   -- PROGRAM ARGS...
//             --cmd NAME ...
//
// Each round runs every command once, in the order given (A B C A B C ...),
// after WARMUP untimed rounds (default 1). A command runs by fork and exec with
// its standard input from FILE (default /dev/null), its standard output to
// FILE (default /dev/null), in DIR (default the current directory); its
// arguments run up to the next "--cmd". A pipeline is run as sh -c '...'.
//
// The table shows, per command, the median and the fastest wall time, the
// throughput (when the input size is known from -s FILE or -b BYTES, in MB of
// 10^6 bytes per second of the median), for each --ref the ratio of that
// command's median to this one's (how many times faster than the reference),
// and the peak resident memory of the process in MiB (the largest over all
// rounds; for sh -c the largest of the shell and the processes it waited for).
// Each --pair A B adds a line below the table comparing the medians of A and B.
// A -s or -b after a --cmd gives that command's input size in place of the one
// before the first --cmd; "vs X" and --pair then compare the throughputs of
// two commands whose sizes differ, in place of their times.
// The exit status is 1 when any run of a command failed.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

/// One command to time, with what its runs gave.
struct Command {
  std::string name;
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  std::string dir;
  double bytes = 0;  // the input's size, when known
  std::vector<std::string> argv;
  std::vector<double> seconds;
  long peak_kib = 0;
  int failures = 0;
};

/// Prints the usage and exits with status 2.
[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "kez_timer: %s\n"
               "usage: kez_timer [-r ROUNDS] [-w WARMUP] [-s FILE | -b BYTES] "
               "[--ref NAME]... [--pair NAME NAME]... [-t TITLE]\n"
               "                 --cmd NAME [--in FILE] [--out FILE] [--cd DIR] "
               "-- PROGRAM ARGS... [--cmd ...]\n",
               why);
  std::exit(2);
}

/// The seconds on the monotonic clock.
double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

/// Opens `path` onto descriptor `target` in the child; exits 126 on failure.
void redirect(const std::string& path, int flags, int target) {
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0 || ::dup2(fd, target) < 0) {
    std::fprintf(stderr, "kez_timer: %s: %s\n", path.c_str(), std::strerror(errno));
    ::_exit(126);
  }
  if (fd != target) ::close(fd);
}

/// Runs `cmd` once and records its wall time and peak memory.
void run_once(Command& cmd, bool record) {
  std::vector<char*> argv;
  for (std::string& a : cmd.argv) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  double start = now();
  pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("kez_timer: fork");
    std::exit(1);
  }
  if (pid == 0) {
    redirect(cmd.in, O_RDONLY, 0);
    redirect(cmd.out, O_WRONLY | O_CREAT | O_TRUNC, 1);
    if (!cmd.dir.empty() && ::chdir(cmd.dir.c_str()) != 0) {
      std::fprintf(stderr, "kez_timer: %s: %s\n", cmd.dir.c_str(), std::strerror(errno));
      ::_exit(126);
    }
    ::execvp(argv[0], argv.data());
    std::fprintf(stderr, "kez_timer: %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("kez_timer: wait4");
      std::exit(1);
    }
  }
  double elapsed = now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ++cmd.failures;
    std::fprintf(stderr, "kez_timer: %s: %s %d\n", cmd.name.c_str(),
                 WIFEXITED(status) ? "exit status" : "killed by signal",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
  }
  if (!record) return;
  cmd.seconds.push_back(elapsed);
  cmd.peak_kib = std::max(cmd.peak_kib, static_cast<long>(usage.ru_maxrss));
}

/// The median of `v` (not empty).
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// A ratio with two decimals, or two significant digits when below 0.1.
std::string ratio_text(double r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, r >= 0.1 ? "%.2f" : "%.2g", r);
  return buf;
}

/// A whole number from `text`, or usage.
long number(const char* text) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < 0) usage("not a number");
  return n;
}

/// The size in bytes of the file `path`, or usage.
double file_size(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) usage("-s: cannot stat the file");
  return static_cast<double>(st.st_size);
}

/// True when `a` and `b` are compared by throughput: their input sizes are
/// both known and differ.
bool by_throughput(const Command& a, const Command& b) {
  return a.bytes > 0 && b.bytes > 0 && a.bytes != b.bytes;
}

/// How many times faster `a` ran than `b`: by throughput when
/// `by_throughput`, else by median time.
double speedup(const Command& a, const Command& b) {
  const double ratio = median(b.seconds) / median(a.seconds);
  return by_throughput(a, b) ? ratio * a.bytes / b.bytes : ratio;
}

}  // namespace

/// Parses the command line, runs the rounds and prints the table.
int main(int argc, char** argv) {
  long rounds = 5;
  long warmup = 1;
  double bytes = 0;
  std::string title;
  std::vector<std::string> refs;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<Command> cmds;

  int i = 1;
  auto value = [&](const char* opt) -> const char* {
    if (i + 1 >= argc) usage(opt);
    return argv[++i];
  };
  for (; i < argc && std::strcmp(argv[i], "--cmd") != 0; ++i) {
    std::string opt = argv[i];
    if (opt == "-r") {
      rounds = number(value("-r needs a count"));
    } else if (opt == "-w") {
      warmup = number(value("-w needs a count"));
    } else if (opt == "-b") {
      bytes = static_cast<double>(number(value("-b needs a size")));
    } else if (opt == "-s") {
      bytes = file_size(value("-s needs a file"));
    } else if (opt == "--ref") {
      refs.push_back(value("--ref needs a name"));
    } else if (opt == "--pair") {
      std::string a = value("--pair needs two names");
      pairs.emplace_back(a, value("--pair needs two names"));
    } else if (opt == "-t") {
      title = value("-t needs a title");
    } else {
      usage(("unknown option " + opt).c_str());
    }
  }
  while (i < argc) {  // at a "--cmd"
    Command cmd;
    cmd.name = value("--cmd needs a name");
    for (++i; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
      std::string opt = argv[i];
      if (opt == "--in") {
        cmd.in = value("--in needs a file");
      } else if (opt == "--out") {
        cmd.out = value("--out needs a file");
      } else if (opt == "--cd") {
        cmd.dir = value("--cd needs a directory");
      } else if (opt == "-s") {
        cmd.bytes = file_size(value("-s needs a file"));
      } else if (opt == "-b") {
        cmd.bytes = static_cast<double>(number(value("-b needs a size")));
      } else {
        usage(("unknown command option " + opt).c_str());
      }
    }
    for (++i; i < argc && std::strcmp(argv[i], "--cmd") != 0; ++i)
      cmd.argv.push_back(argv[i]);
    if (cmd.argv.empty()) usage("a command without a program");
    cmds.push_back(std::move(cmd));
  }
  if (cmds.empty()) usage("no command");
  if (rounds < 1) usage("-r must be at least 1");
  double known = 0;    // the first input size known
  bool mixed = false;  // two known sizes differ
  for (Command& c : cmds) {
    if (c.bytes == 0) c.bytes = bytes;
    if (c.bytes == 0) continue;
    mixed = mixed || (known > 0 && c.bytes != known);
    if (known == 0) known = c.bytes;
  }
  const bool sizes = known > 0;
  auto find = [&](const std::string& name) -> const Command* {
    auto it = std::find_if(cmds.begin(), cmds.end(),
                           [&](const Command& c) { return c.name == name; });
    if (it == cmds.end()) usage(("no command is named " + name).c_str());
    return &*it;
  };
  std::vector<const Command*> ref_cmds;
  for (const std::string& r : refs) ref_cmds.push_back(find(r));
  for (const auto& [a, b] : pairs) {
    find(a);
    find(b);
  }

  for (long r = 0; r < warmup + rounds; ++r)
    for (Command& cmd : cmds) run_once(cmd, r >= warmup);

  std::size_t width = 8;
  for (const Command& c : cmds) width = std::max(width, c.name.size());
  if (!title.empty()) std::printf("%s\n", title.c_str());
  std::printf("%-*s %11s %11s", static_cast<int>(width), "command", "median s", "min s");
  if (sizes) std::printf(" %9s", "MB/s");
  for (const std::string& r : refs)
    std::printf(" %*s", static_cast<int>(std::max<std::size_t>(8, r.size() + 3)),
                ("vs " + r).c_str());
  std::printf(" %9s\n", "peak MiB");
  bool failed = false;
  for (const Command& c : cmds) {
    double med = median(c.seconds);
    double fastest = *std::min_element(c.seconds.begin(), c.seconds.end());
    std::printf("%-*s %11.6f %11.6f", static_cast<int>(width), c.name.c_str(), med,
                fastest);
    if (c.bytes > 0) {
      std::printf(" %9.2f", c.bytes / 1e6 / med);
    } else if (sizes) {
      std::printf(" %9s", "");
    }
    for (std::size_t k = 0; k < refs.size(); ++k)
      std::printf(" %*sx",
                  static_cast<int>(std::max<std::size_t>(8, refs[k].size() + 3)) - 1,
                  ratio_text(speedup(c, *ref_cmds[k])).c_str());
    std::printf(" %9.2f", static_cast<double>(c.peak_kib) / 1024.0);
    if (c.failures) std::printf("  (%d runs failed)", c.failures);
    std::printf("\n");
    failed = failed || c.failures;
  }
  for (const auto& [a, b] : pairs) {
    const Command& ca = *find(a);
    const Command& cb = *find(b);
    const double r = speedup(ca, cb);
    if (by_throughput(ca, cb)) {
      std::printf("%s vs %s: %s times the MB/s\n", a.c_str(), b.c_str(),
                  ratio_text(r).c_str());
    } else {
      std::printf("%s vs %s: %s times as fast (takes %s times as long)\n", a.c_str(),
                  b.c_str(), ratio_text(r).c_str(), ratio_text(1 / r).c_str());
    }
  }
  std::printf(
      "(%ld rounds after %ld warm-up, alternating; \"vs X\" is X's median over this "
      "one%s)\n",
      rounds, warmup,
      mixed ? ", or this one's MB/s over X's when their inputs differ" : "");
  return failed ? 1 : 0;
}
