// The prompt loop over a line source: what the line editor plugs into.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/langfile.h"
#include "interactive/line_source.h"
#include "interactive/prompt.h"
#include "scratch_dir.h"

namespace kez {
namespace {

/// Gives fixed lines, showing each prompt as the plain source does, and
/// keeps the prompts it was asked to show.
class ScriptedSource : public LineSource {
 public:
  explicit ScriptedSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool read(std::ostream& out, std::string_view prompt, std::string& line,
            bool& newline) override {
    prompts.emplace_back(prompt);
    out << prompt << std::flush;
    newline = true;
    if (next_ == lines_.size()) {
      line.clear();
      return false;
    }
    line = lines_[next_++];
    return true;
  }
  bool error() const override { return false; }
  std::vector<std::string> prompts;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

/// Runs a session from `lines`, with the default dictionary and the scratch
/// file in `dir`; returns what it printed.
std::string session_over(const test::ScratchDir& dir, LineSource& lines) {
  Dictionary dict;
  const FileReport loaded =
      load_language_file(posix_file_system(), dict, dir.file("kez.lng"));
  InteractiveSession session;
  session.scratch_file = dir.file("temp.lng");
  std::ostringstream out;
  EXPECT_EQ(interactive(session, dict, loaded, lines, out), 0);
  return out.str();
}

/// Runs a session from the text `input` through the plain reader.
std::string plain_session(const test::ScratchDir& dir, const std::string& input) {
  std::stringbuf in(input);
  PlainLineSource lines(&in);
  return session_over(dir, lines);
}

TEST(LineSourceTest, ASourceGivesTheSessionThePlainReaderGives) {
  test::ScratchDir dir;
  dir.write("kez.lng", "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n");
  const std::vector<std::string> lines = {"hello friend", "!",     "+sun tor",  "*lcars",
                                          "sun",          "*quit", "never read"};
  ScriptedSource source(lines);
  const std::string out = session_over(dir, source);

  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  EXPECT_EQ(out, plain_session(dir, input));
  // One prompt per line up to "*quit", each the plain one.
  EXPECT_EQ(source.prompts, std::vector<std::string>(6, "\n? "));
}

TEST(LineSourceTest, TheEndOfTheSourceEndsTheSession) {
  test::ScratchDir dir;
  ScriptedSource source({"hello"});
  EXPECT_EQ(session_over(dir, source), plain_session(dir, "hello\n"));
  EXPECT_EQ(source.prompts.size(), 2u);
}

}  // namespace
}  // namespace kez
