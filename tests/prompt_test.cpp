#include "interactive/prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/texts.h"
#include "interactive/panel.h"
#include "scratch_dir.h"

namespace kez {
namespace {

const std::string kLng =
    "\"hello\", \"neke\"\n"
    "\"friend\", \"zaka\"\n";
const std::string kP = "\n? ";

/// What a run without arguments prints before its first prompt.
std::string intro(int count) {
  return default_dictionary_text(count) +
         "   commandline input \"kez -e word word2 word3\"\n\ttranslates FROM english\n\n"
         "   commandline input \"kez -g word word2 word3\"\n\ttranslates FROM "
         "galactic\n\n"
         "   commandline input \"kez -f vulcan.lng word ..\"\n"
         "\treads vulcan file and translate FROM english\n\n" +
         std::string(usage_text());
}

/// Each reply after its prompt.
std::string replies(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += kP + text;
  return all;
}

/// The prompt that meets the end of the input, and the banner.
std::string at_end() {
  return kP + commercial_text();
}

std::string plain(const std::string& translation) {
  return "\t>> " + translation + "\n";
}

std::string added(const std::string& pair, int count) {
  return "\nadded " + pair + " - dictionary now has " + std::to_string(count) +
         " words\n\n";
}

std::string reading(const std::string& name, int count) {
  return "\n\tREADING \"" + name + "\" for language. " + std::to_string(count) +
         " words read\n\n";
}

std::string writing(const std::string& name, int count) {
  return "\n\tWriting \"" + name + "\" for language. " + std::to_string(count) +
         " words written\n\n";
}

const std::string kOops = "\n\toops - + requires a worda/wordb pair\n\n";
const std::string kSensitiveNow = " [case sensitive now ] \n";
const std::string kInsensitiveNow = " [not case sensitive now ] \n";

struct Outcome {
  std::string out;
  int status = -1;
};

/// Runs a whole session over `in` in the current directory.
Outcome play(std::streambuf& in) {
  std::istream input(&in);
  std::ostringstream out;
  Settings settings;
  Dictionary dict;
  int status = interactive(settings, dict, input, out);
  return {out.str(), status};
}

Outcome play(const std::string& text) {
  std::stringbuf in(text);
  return play(in);
}

/// One session: its input, everything it prints after the introduction, and
/// the files it leaves (name and whole content).
struct Session {
  const char* name;
  std::string input;
  std::string body;
  std::map<std::string, std::string> files = {};
  int status = 0;
};

void check(const Session& s) {
  test::InScratchDir dir;
  dir.write("kez.lng", kLng);
  dir.write("other.lng", "\"moon\", \"lun\"\n");
  std::filesystem::create_directory("adir");
  Outcome run = play(s.input);
  EXPECT_EQ(run.out, intro(2) + s.body) << s.name;
  EXPECT_EQ(run.status, s.status) << s.name;
  EXPECT_EQ(dir.read("kez.lng"), kLng) << s.name;
  for (const auto& [name, content] : s.files) {
    EXPECT_EQ(dir.read(name), content) << s.name << ": " << name;
  }
  if (!s.files.contains("temp.lng")) {
    EXPECT_FALSE(dir.exists("temp.lng")) << s.name;
  }
}

TEST(PromptTest, DirectionIsShownAndSwitchedInItsCycle) {
  check({"direction",
         "hello zaka\n=\n!\n=\nhello zaka\n!\n=\nhello zaka\n!\n=\nhello zaka\n",
         replies({plain("neke friend "), "MODE: Automatic (english/galactic) input.\n",
                  "now english input.\n", "MODE: english input.\n", plain("neke [zaka] "),
                  "now galactic input.\n", "MODE: galactic input.\n",
                  plain("[hello] friend "), "now Auto (english/galactic) input.\n",
                  "MODE: Automatic (english/galactic) input.\n", plain("neke friend ")}) +
             at_end()});
}

TEST(PromptTest, CommandsAreWholeLinesUnderTheCaseSetting) {
  const std::vector<Session> sessions = {
      {"case toggles, capitals a command only while case is off",
       "HELLO\n*CASE\n*case\nHELLO\n*CASE\nHELLO\n*case\n*case\n",
       replies({plain("[HELLO] "), plain("[CASE] "), kInsensitiveNow, plain("neke "),
                kSensitiveNow, plain("[HELLO] "), kInsensitiveNow, kSensitiveNow}) +
           at_end()},
      {"quit in capitals, case on then off", "*QUIT\n*case\n*QUIT\nhello\n",
       replies({plain("[QUIT] "), kInsensitiveNow, ""}) + commercial_text()},
      {"quit ends before the next prompt", "*quit\nhello\n",
       replies({""}) + commercial_text()},
      {"help, and commands with anything added are text (a tab is no separator)",
       "?\n? \n=\t\n*quit \n x\nx\nhi\n",
       replies({std::string(usage_text()), plain(""), plain("[\t] "), plain("[quit] "),
                plain("[x] "), plain(""), plain("[hi] ")}) +
           at_end()},
      {"punctuation and digits vanish", "hello, 42 friend!\n...\n",
       replies({plain("neke zaka "), plain("")}) + at_end()},
      {"carriage return before the line feed is dropped", "=\r\nhello\r\n",
       replies({"MODE: Automatic (english/galactic) input.\n", plain("neke ")}) +
           at_end()},
      {"empty input", "", at_end()},
      {"empty lines", "\n\n", replies({plain(""), plain("")}) + at_end()},
  };
  for (const Session& s : sessions) check(s);
}

TEST(PromptTest, AddAppendsThePairAndSavesTheWholeTable) {
  const std::string sun = "\"sun\", \"tor\"\n";
  const std::vector<Session> sessions = {
      {"pairs added and found, older pair winning",
       "+sun tor\nsun tor\n+hello hi\nhello hi\n",
       replies({added("sun/tor", 3), plain("tor sun "), added("hello/hi", 4),
                plain("neke hello ")}) +
           at_end(),
       {{"temp.lng", kLng + sun + "\"hello\", \"hi\"\n"}}},
      {"separators split, further words ignored",
       "+ sun, tor! moon\n++a+b\n",
       replies({added("sun/tor", 3), added("a/b", 4)}) + at_end(),
       {{"temp.lng", kLng + sun + "\"a\", \"b\"\n"}}},
      {"without two words", "+\n+ \n+sun\n+sun\ttor\n+42 7\n",
       replies({"", kOops, kOops, kOops, kOops}) + at_end()},
  };
  for (const Session& s : sessions) check(s);
}

TEST(PromptTest, LoadAndWriteTakeTheRestOfTheLineAsTheName) {
  check({"load and write",
         ">out.lng\n<other.lng\nmoon hello\n>\nmoon\n>adir\n< other.lng\nmoon\n"
         "<out.lng\nhello\n<\nhello\n*lcars\n",
         replies({writing("out.lng", 2), reading("other.lng", 1), plain("lun [hello] "),
                  writing("", 0), plain("lun "), writing("adir", 0),
                  reading(" other.lng", 0), plain("[moon] "), reading("out.lng", 2),
                  plain("neke "), reading("", 0), plain("[hello] "),
                  lcars_text("", "", "", Mode::automatic, Case::respect)}) +
             at_end(),
         {{"out.lng", kLng}, {"other.lng", "\"moon\", \"lun\"\n"}},
         1});  // two writes failed
  check({"a failed load is no failure, an empty table written is none",
         "<none\n>empty\n",
         replies({reading("none", 0), writing("empty", 0)}) + at_end(),
         {{"empty", ""}}});
}

TEST(PromptTest, PanelShowsOnlyTranslationsAndTheCaseToggle) {
  check(
      {"panel on, each command, panel off",
       "*lcars\nhello zaka\n=\n!\nhello zaka\n+sun tor\n+sun\n<other.lng\n"
       ">copy.lng\n*case\nMOON\n*case\n?\n*lcars\nhello\n*lcars\n*quit\nhello\n",
       replies(
           {lcars_text("", "", "kez.lng", Mode::automatic, Case::respect),
            lcars_text("hello zaka", "neke friend ", "kez.lng", Mode::automatic,
                       Case::respect),
            "MODE: Automatic (english/galactic) input.\n", "now english input.\n",
            lcars_text("hello zaka", "neke [zaka] ", "kez.lng", Mode::english,
                       Case::respect),
            added("sun/tor", 3), kOops, reading("other.lng", 1), writing("copy.lng", 1),
            lcars_text("", "", "other.lng", Mode::english, Case::fold) + kInsensitiveNow,
            lcars_text("MOON", "lun ", "other.lng", Mode::english, Case::fold),
            lcars_text("", "", "other.lng", Mode::english, Case::respect) + kSensitiveNow,
            std::string(usage_text()), "", plain("[hello] "),
            lcars_text("", "", "other.lng", Mode::english, Case::respect), ""}) +
           commercial_text(),
       {{"copy.lng", "\"moon\", \"lun\"\n"}, {"temp.lng", kLng + "\"sun\", \"tor\"\n"}}});
}

TEST(PromptTest, LastLineWithoutLineFeedIsActedUpon) {
  const std::vector<Session> sessions = {
      {"text", "=\nhello",
       replies({"MODE: Automatic (english/galactic) input.\n", plain("neke ")}) +
           commercial_text()},
      {"add",
       "+sun tor",
       replies({added("sun/tor", 3)}) + commercial_text(),
       {{"temp.lng", kLng + "\"sun\", \"tor\"\n"}}},
      {"quit", "*quit", replies({""}) + commercial_text()},
      {"Ctrl-Z ends the input", "hello\x1a=\n",
       replies({plain("neke ")}) + commercial_text()},
  };
  for (const Session& s : sessions) check(s);
}

TEST(PromptTest, LongLineIsReadWhole) {
  const std::string word(100'000, 'x');
  check({"plain", word + "\n=\n",
         replies(
             {plain("[" + word + "] "), "MODE: Automatic (english/galactic) input.\n"}) +
             at_end()});
  const std::string words = "hello " + std::string(99'994, 'y');
  check({"panel shows the first 150 characters", "*lcars\n" + words + "\n",
         replies({lcars_text("", "", "kez.lng", Mode::automatic, Case::respect),
                  lcars_text(words.substr(0, 150),
                             ("neke [" + words.substr(6) + "] ").substr(0, 150),
                             "kez.lng", Mode::automatic, Case::respect)}) +
             at_end()});
}

TEST(PromptTest, AddToAFullDictionaryChangesNothing) {
  test::InScratchDir dir;
  std::string lng;
  for (int i = 0; i < Dictionary::kMaxPairs - 1; ++i)
    lng += "\"e" + std::to_string(i) + "\", \"g" + std::to_string(i) + "\"\n";
  dir.write("kez.lng", lng);
  Outcome run = play("+sun tor\n>before.lng\n+moon lun\nmoon sun\n");
  EXPECT_EQ(run.out, intro(7999) +
                         replies({added("sun/tor", 8000), writing("before.lng", 8000),
                                  "\n\toops - dictionary is full (8000 words)\n\n",
                                  plain("[moon] tor ")}) +
                         at_end());
  const std::string saved = lng + "\"sun\", \"tor\"\n";
  EXPECT_EQ(dir.read("before.lng"), saved);
  EXPECT_EQ(dir.read("temp.lng"), saved);
}

TEST(PromptTest, UnwritableScratchFileIsReportedAfterTheAddition) {
  test::InScratchDir dir;
  dir.write("kez.lng", kLng);
  std::filesystem::create_directory("temp.lng");
  Outcome run = play("+sun tor\nsun\n");
  EXPECT_EQ(run.out,
            intro(2) +
                replies({added("sun/tor", 3) + "\twarning - temp.lng not written\n\n",
                         plain("tor ")}) +
                at_end());
  EXPECT_TRUE(std::filesystem::is_directory("temp.lng"));
  EXPECT_EQ(run.status, 1);
}

/// A language file of `pairs` pairs, e0/g0 first.
std::string numbered_pairs(int pairs) {
  std::string lng;
  for (int i = 0; i < pairs; ++i)
    lng += "\"e" + std::to_string(i) + "\", \"g" + std::to_string(i) + "\"\n";
  return lng;
}

TEST(PromptTest, LoadThatFillsTheTableSaysTheRestWasNotRead) {
  const std::string full = "warning - dictionary is full (8000 words): the rest of ";
  test::InScratchDir dir;
  // Lines that hold no pair after the 8000th are no loss.
  const std::string exact = numbered_pairs(Dictionary::kMaxPairs) + "\n\"x\n\r\n";
  dir.write("exact.lng", exact);
  dir.write("kez.lng",
            numbered_pairs(Dictionary::kMaxPairs) + "no pair\n\"more\", \"x\"\n");
  Outcome run = play("<exact.lng\n=\n< kez.lng\n<kez.lng\n");
  EXPECT_EQ(
      run.out,
      default_dictionary_text(8000) + full + "kez.lng was not read\n" +
          intro(8000).substr(default_dictionary_text(8000).size()) +
          replies({reading("exact.lng", 8000),
                   "MODE: Automatic (english/galactic) input.\n", reading(" kez.lng", 0),
                   reading("kez.lng", 8000) + "\t" + full + "kez.lng was not read\n\n"}) +
          at_end());
  EXPECT_EQ(run.status, 1);

  dir.write("kez.lng", exact);
  run = play("=\n");
  EXPECT_EQ(
      run.out,
      intro(8000) + replies({"MODE: Automatic (english/galactic) input.\n"}) + at_end());
  EXPECT_EQ(run.status, 0);
}

TEST(PromptTest, MissingDefaultDictionaryLeavesItEmpty) {
  test::InScratchDir dir;
  Outcome run = play("hello\n");
  EXPECT_EQ(run.out, intro(0) + replies({plain("[hello] ")}) + at_end());
  EXPECT_EQ(run.status, 0);
}

/// Gives `text`, then fails every read after it.
class FailingBuf : public std::streambuf {
 public:
  explicit FailingBuf(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }
  int failed_reads = 0;

 protected:
  int_type underflow() override {
    ++failed_reads;
    throw std::runtime_error("read failed");
  }

 private:
  std::string text_;
};

TEST(PromptTest, ReadErrorEndsTheSessionLikeEndOfInput) {
  test::InScratchDir dir;
  dir.write("kez.lng", kLng);
  FailingBuf lines("hello\n=\n");
  Outcome run = play(lines);
  EXPECT_EQ(run.out,
            intro(2) +
                replies({plain("neke "), "MODE: Automatic (english/galactic) input.\n"}) +
                at_end());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines.failed_reads, 1);

  FailingBuf broken_line("+sun");
  run = play(broken_line);
  EXPECT_EQ(run.out, intro(2) + replies({kOops}) + commercial_text());
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace kez
