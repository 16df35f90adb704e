// The prompt loop over a line source: what the line editor plugs into.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/langfile.h"
#include "doubles/standard_streams.h"
#include "interactive/line_source.h"
#include "interactive/prompt.h"
#include "scratch_dir.h"

namespace kez {
namespace {

/// A line of `ScriptedSource` that stands for one too long to hold.
const std::string kTooLong = "<too long>";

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
    dropped_ = false;
    if (next_ == lines_.size()) {
      line.clear();
      return false;
    }
    line = lines_[next_++];
    if (line == kTooLong) {
      dropped_ = true;
      line.clear();
    }
    return true;
  }
  bool error() const override { return false; }
  bool dropped() const override { return dropped_; }
  std::vector<std::string> prompts;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  bool dropped_ = false;
};

/// Runs a session from `lines`, with the default dictionary and the scratch
/// file in `dir`; returns what it printed. The session is to end with the
/// exit status `status`.
std::string session_over(const test::ScratchDir& dir, LineSource& lines, int status = 0) {
  Dictionary dict;
  const DefaultLoad loaded{
      .report = load_language_file(posix_file_system(), dict, dir.file("kez.lng"))};
  InteractiveSession session;
  session.scratch_file = dir.file("temp.lng");
  std::ostringstream out;
  EXPECT_EQ(interactive(session, dict, loaded, lines, out), status);
  return out.str();
}

/// Runs a session from the text `input` through the plain reader.
std::string plain_session(const test::ScratchDir& dir, const std::string& input) {
  test::PieceInput in(input);
  PlainLineSource lines(in);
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

TEST(LineSourceTest, ALineTooLongIsDroppedWithAWarning) {
  test::ScratchDir dir;
  dir.write("kez.lng", "\"hello\", \"neke\"\n");
  ScriptedSource source({"hello", kTooLong, "hello"});
  const std::string reply = "\t>> neke \n";
  const std::string both = plain_session(dir, "hello\nhello\n");
  const std::size_t at = both.find(reply) + reply.size();
  EXPECT_EQ(session_over(dir, source, 1),
            both.substr(0, at) + "\n? \twarning - line too long, dropped\n\n" +
                both.substr(at));
}

}  // namespace
}  // namespace kez
