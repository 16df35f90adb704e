// kezcat's run in memory: each input's outcome, told on the error stream as
// "kezcat: NAME: reason", and the run's status.
#include "filter/filter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "doubles/memory_file_system.h"
#include "doubles/standard_streams.h"

namespace kez {
namespace {

/// An input whose every read finds memory gone.
class NoMemoryInput final : public ReadFile {
 public:
  Status read(std::span<char>, std::size_t&) override { throw std::bad_alloc(); }
  Status info(FileInfo& info) override {
    info = FileInfo{};
    return {};
  }
  Status remaining(std::uint64_t&) override { return Status::error(ESPIPE); }
};

/// What a run wrote and how it ended.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

/// Where a run's standard output goes.
enum class Output { pipe, closed_pipe, file_out };

/// Runs kezcat -w (kez's word list, whose brackets show what was read) on
/// `args` in a file system holding kez.lng (hello: neke), the file "a"
/// ("hello x\n") and the file "out" ("hello\n"), with standard input
/// `std_in` and standard output as `output` says ("out" itself, for
/// `file_out`).
Outcome run(std::vector<std::string> args, ReadFile& std_in,
            Output output = Output::pipe) {
  args.insert(args.begin(), "-w");
  MemoryFileSystem fs;
  fs.put("kez.lng", "\"hello\", \"neke\"\n");
  fs.put("a", "hello x\n");
  fs.put("out", "hello\n");
  test::StringOutput pipe(output == Output::closed_pipe ? 0 : std::string::npos);
  test::StringOutput err;
  std::unique_ptr<WriteFile> out_file;
  if (output == Output::file_out) {
    EXPECT_TRUE(fs.open_write("out", out_file).ok());
  }
  WriteFile& std_out = out_file ? *out_file : pipe;
  Env env{fs, std_in, std_out, err, 2, {}, false, false};
  Outcome outcome;
  outcome.status = run_filter(args, env);
  out_file.reset();
  outcome.out = output == Output::file_out ? fs.get("out").value_or("") : pipe.text();
  outcome.err = err.text();
  return outcome;
}

// Every input's outcome, the inputs after a failed one translated all the
// same; a closed pipe ends the run (memory running out does not: below).
TEST(FilterTest, PerInputOutcomes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string std_in;
    int read_error;
    Output output;
    Outcome want;
  };
  const std::vector<Case> cases = {
      {"inputs in order",
       {"a", "-", "a"},
       "hello",
       0,
       Output::pipe,
       {"neke [x] \nneke \nneke [x] \n", "", 0}},
      {"unreadable input",
       {"missing", "a"},
       "",
       0,
       Output::pipe,
       {"neke [x] \n", "kezcat: missing: No such file or directory\n", 1}},
      {"a directory as input",
       {"/", "a"},
       "",
       0,
       Output::pipe,
       {"neke [x] \n", "kezcat: /: Is a directory\n", 1}},
      {"input is output",
       {"out", "a"},
       "",
       0,
       Output::file_out,
       {"neke [x] \n", "kezcat: out: input file is output file\n", 1}},
      {"read error",
       {"-", "a"},
       "hello\n",
       EIO,
       Output::pipe,
       {"neke \nneke [x] \n", "kezcat: standard input: Input/output error\n", 1}},
      {"closed pipe",
       {"a", "a"},
       "",
       0,
       Output::closed_pipe,
       {"", "kezcat: standard output: Broken pipe\n", 1}},
  };
  for (const Case& c : cases) {
    test::PieceInput std_in(c.std_in, 0, c.read_error);
    const Outcome got = run(c.args, std_in, c.output);
    EXPECT_EQ(got.out, c.want.out) << c.what;
    EXPECT_EQ(got.err, c.want.err) << c.what;
    EXPECT_EQ(got.status, c.want.status) << c.what;
  }
}

// Memory running out while an input is read is no fault of the input: the
// run says so without a name, and goes on with the next input.
TEST(FilterTest, OutOfMemory) {
  NoMemoryInput std_in;
  const Outcome got = run({"-", "a"}, std_in);
  EXPECT_EQ(got.out, "neke [x] \n");
  EXPECT_EQ(got.err, "kezcat: Cannot allocate memory\n");
  EXPECT_EQ(got.status, 1);
}

}  // namespace
}  // namespace kez
