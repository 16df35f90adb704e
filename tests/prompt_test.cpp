/*
 * Plays whole prompt sessions in process and compares everything they print, their exit status and
 * the files they leave. Small builders put together the expected replies, and a `Script` pairs an
 * input with them. `check` prepares a fresh directory and hands over to `check_in`, which runs the
 * session through `play` and compares the outcome. `play` loads the default dictionary first and
 * then passes it, with the report of that load, to `interactive`. Tests that need a failing read,
 * a failing lock, a full table or two live sessions skip the scripts and call `play` or
 * `interactive` themselves.
 */
#include "interactive/prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/langfile.h"
#include "doubles/fault_file_system.h"
#include "doubles/standard_streams.h"
#include "interactive/panel.h"
#include "memory_dir.h"
#include "texts/texts.h"

namespace kez {
namespace {

// Two pairs, hence `intro(2)` in most tests. A save writes the whole table, so this text is also
// the start of the expected `temp.lng` after an addition.
const std::string kLng =
    "\"hello\", \"neke\"\n"
    "\"friend\", \"zaka\"\n";
const std::string kP = "\n? ";

/// What a run without arguments prints before its first prompt.
std::string intro(int count) {
  // The load report has to come first: the test of an overfull dictionary cuts it off by its
  // length to put a warning in between.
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
  // An empty string stands for a prompt answered with nothing, as after a lone `+` or `*quit`.
  std::string all;
  for (const std::string& text : texts) all += kP + text;
  return all;
}

/// The prompt that meets the end of the input, and the banner.
std::string at_end() {
  // For input whose last line is complete. After `*quit`, or a last line without its line feed, no
  // new prompt appears and tests append `banner_text()` alone.
  return kP + banner_text();
}

// Each translated word brings its own trailing space, so callers pass `"neke "`, and an empty
// translation still prints the arrow.
std::string plain(const std::string& translation) {
  return "\t>> " + translation + "\n";
}

// `count` is the size of the table after the addition, so the first pair added to `kLng` gives 3.
std::string added(const std::string& pair, int count) {
  return "\nadded " + pair + " - dictionary now has " + std::to_string(count) +
         " words\n\n";
}

// `name` is shown exactly as typed after `<`, a leading space included. A load that fails reads as
// 0 words.
std::string reading(const std::string& name, int count) {
  return "\n\tREADING \"" + name + "\" for language. " + std::to_string(count) +
         " words read\n\n";
}

// A count of 0 is printed both for a failed write and for an empty table written well; only the
// status and standard error tell them apart.
std::string writing(const std::string& name, int count) {
  return "\n\tWriting \"" + name + "\" for language. " + std::to_string(count) +
         " words written\n\n";
}

const std::string kOops = "\n\toops - + requires a worda/wordb pair\n\n";

/// A note of the add command on standard error.
std::string note(const std::string& what) {
  return "note - " + what + "\n";
}
// With the panel on, this text comes after the redrawn panel, not in place of it.
const std::string kSensitiveNow = " [case sensitive now ] \n";
const std::string kInsensitiveNow = " [not case sensitive now ] \n";

struct Outcome {
  std::string out;
  int status = -1;
  std::string err = {};
};

/// Runs a whole session over `in`, with the default dictionary loaded from
/// `dir`'s "kez.lng" and the scratch file in `dir`.
/// Files are read and written on `files` when given, else on `dir`'s.
Outcome play(test::MemoryDir& dir, ReadFile& in, FileSystem* files = nullptr) {
  std::ostringstream out, err;
  Dictionary dict;
  // The default dictionary is read from `dir.fs` even when `files` is given, so faults injected
  // there touch only what the session does later.
  const DefaultLoad loaded{.report =
                               load_language_file(dir.fs, dict, dir.file("kez.lng"))};
  InteractiveSession session{files ? *files : dir.fs};
  session.scratch_file = dir.file("temp.lng");
  // The session keeps a pointer to `err`, which therefore has to outlive the call to
  // `interactive`.
  session.errors = &err;
  int status = interactive(session, dict, loaded, in, out);
  return {out.str(), status, err.str()};
}

Outcome play(test::MemoryDir& dir, const std::string& text, FileSystem* files = nullptr) {
  test::PieceInput in(text);
  return play(dir, in, files);
}

/// One session: its input, everything it prints after the introduction, and
/// the files it leaves in its directory (name and whole content).
struct Script {
  // The members with defaults come last, so a script that saves nothing, succeeds and prints no
  // errors can stop after `body`.
  const char* name;
  std::string input;
  std::string body;
  // Leaving `temp.lng` out of this map is a claim too: `check_in` then requires that the file
  // doesn't exist.
  std::map<std::string, std::string> files = {};
  int status = 0;
  /// What it prints on standard error: the notes of the add command and the
  /// reasons of failed writes.
  std::string err = {};
};

/// A directory with the default dictionary, "other.lng" and "adir".
void prepare(test::MemoryDir& dir) {
  // `other.lng` shares no word with `kLng`, so a translation shows which table is loaded. `adir`
  // is a directory, a target on which a write must fail.
  dir.write("kez.lng", kLng);
  dir.write("other.lng", "\"moon\", \"lun\"\n");
  dir.make_directory("adir");
}

/// Plays `s` in `dir`, made ready by `prepare`, and checks what it printed
/// and left.
void check_in(test::MemoryDir& dir, const Script& s) {
  // The expected introduction is fixed at two words, so `dir` must have been through `prepare`
  // first.
  Outcome run = play(dir, s.input);
  EXPECT_EQ(run.out, intro(2) + s.body) << s.name;
  EXPECT_EQ(run.err, s.err) << s.name;
  EXPECT_EQ(run.status, s.status) << s.name;
  // Checked for every script, because additions belong in the scratch file and must leave the
  // default dictionary as it was.
  EXPECT_EQ(dir.read("kez.lng"), kLng) << s.name;
  for (const auto& [name, content] : s.files) {
    EXPECT_EQ(dir.read(name), content) << s.name << ": " << name;
  }
  if (!s.files.contains("temp.lng")) {
    EXPECT_FALSE(dir.exists("temp.lng")) << s.name;
  }
}

/// Plays `s` in a fresh directory made ready by `prepare`.
void check(const Script& s) {
  // A new directory for each script keeps a `temp.lng` saved by one from failing the absence check
  // of the next.
  test::MemoryDir dir;
  prepare(dir);
  check_in(dir, s);
}

// `!` steps from automatic to English to galactic and back, while `=` only reports. `hello zaka`
// tells the three apart: `neke friend` in automatic, `neke [zaka]` from English, `[hello] friend`
// from galactic.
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
  // A command counts only if it is the whole line. `*quit` with a space after it is translated as
  // `[quit]`, and `*CASE` is text until case sensitivity is off. A lone `x` gives an empty
  // translation, whereas ` x` and `hi` come back in brackets.
  const std::vector<Script> scripts = {
      {"case toggles, capitals a command only while case is off",
       "HELLO\n*CASE\n*case\nHELLO\n*CASE\nHELLO\n*case\n*case\n",
       replies({plain("[HELLO] "), plain("[CASE] "), kInsensitiveNow, plain("neke "),
                kSensitiveNow, plain("[HELLO] "), kInsensitiveNow, kSensitiveNow}) +
           at_end()},
      {"quit in capitals, case on then off", "*QUIT\n*case\n*QUIT\nhello\n",
       replies({plain("[QUIT] "), kInsensitiveNow, ""}) + banner_text()},
      {"quit ends before the next prompt", "*quit\nhello\n",
       replies({""}) + banner_text()},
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
  for (const Script& s : scripts) check(s);
}

TEST(PromptTest, AddAppendsThePairAndSavesTheWholeTable) {
  const std::string sun = "\"sun\", \"tor\"\n";
  // `+hello hi` is stored although `hello` keeps giving `neke`; the pair still serves the other
  // way, so `hi` gives `hello`. In the last script `+sun` with a tab before `tor` is one word,
  // since a tab doesn't separate, and `+42 7` holds no word at all; nothing is saved for any of
  // its lines.
  const std::vector<Script> scripts = {
      {"pairs added and found, older pair winning",
       "+sun tor\nsun tor\n+hello hi\nhello hi\n",
       replies({added("sun/tor", 3), plain("tor sun "), added("hello/hi", 4),
                plain("neke hello ")}) +
           at_end(),
       {{"temp.lng", kLng + sun + "\"hello\", \"hi\"\n"}},
       0,
       note("hello already has a partner: the earlier pair wins")},
      {"separators split, further words ignored",
       "+ sun, tor! moon\n++a+b\n",
       replies({added("sun/tor", 3), added("a/b", 4)}) + at_end(),
       {{"temp.lng", kLng + sun + "\"a\", \"b\"\n"}},
       0,
       note("moon ignored: a pair is two words")},
      {"without two words", "+\n+ \n+sun\n+sun\ttor\n+42 7\n",
       replies({"", kOops, kOops, kOops, kOops}) + at_end()},
  };
  for (const Script& s : scripts) check(s);
}

// The add command's notes on standard error: the words it ignored, and each
// text of the new pair that the current direction looks up by whose
// translation an earlier pair gives. What it prints on standard output and
// the pairs it adds are the same with notes as without.
TEST(PromptTest, AddNotesIgnoredWordsAndPairsThatNeverWin) {
  const auto partner = [](const std::string& text) {
    return note(text + " already has a partner: the earlier pair wins");
  };
  // Builds the expected `temp.lng`: the default pairs, then the added ones in the order typed,
  // shadowed pairs included.
  const auto pairs = [](const std::vector<std::pair<std::string, std::string>>& added) {
    std::string lng = kLng;
    for (const auto& [eng, gal] : added) lng += "\"" + eng + "\", \"" + gal + "\"\n";
    return std::map<std::string, std::string>{{"temp.lng", lng}};
  };
  // In automatic mode English texts are tried before galactic ones, which decides who gets a note.
  // `+star friend` is noted for `friend`, already an English text. With case off, `+Zaka Y` isn't
  // noted for `Zaka`, because its own English text is found before the older galactic `zaka`; `Y`
  // is noted, as `y` came with the pair before. When a line draws both kinds of note, the ignored
  // words come first.
  const std::vector<Script> scripts = {
      {"ignored words as typed, joined by one space", "+ice cream glace\n+a b c,d  e!\n",
       replies({added("ice/cream", 3), added("a/b", 4)}) + at_end(),
       pairs({{"ice", "cream"}, {"a", "b"}}), 0,
       note("glace ignored: a pair is two words") +
           note("c d e ignored: a pair is two words")},
      {"automatic: English text first, then the galactic, which an English one "
       "catches too",
       "+hello zzz\n+sun neke\n+star friend\n+new pair\n",
       replies({added("hello/zzz", 3), added("sun/neke", 4), added("star/friend", 5),
                added("new/pair", 6)}) +
           at_end(),
       pairs({{"hello", "zzz"}, {"sun", "neke"}, {"star", "friend"}, {"new", "pair"}}), 0,
       partner("hello") + partner("neke") + partner("friend")},
      {"english input: the English text alone", "!\n+hello zzz\n+sun neke\n",
       replies({"now english input.\n", added("hello/zzz", 3), added("sun/neke", 4)}) +
           at_end(),
       pairs({{"hello", "zzz"}, {"sun", "neke"}}), 0, partner("hello")},
      {"galactic input: the galactic text alone", "!\n!\n+hello zzz\n+sun neke\n",
       replies({"now english input.\n", "now galactic input.\n", added("hello/zzz", 3),
                added("sun/neke", 4)}) +
           at_end(),
       pairs({{"hello", "zzz"}, {"sun", "neke"}}), 0, partner("neke")},
      {"case sensitivity off: an earlier text equal under folding wins",
       "+HELLO x\n*case\n+HELLO y\n+Zaka Y\n",
       replies({added("HELLO/x", 3), kInsensitiveNow, added("HELLO/y", 4),
                added("Zaka/Y", 5)}) +
           at_end(),
       pairs({{"HELLO", "x"}, {"HELLO", "y"}, {"Zaka", "Y"}}), 0,
       partner("HELLO") + partner("Y")},
      {"a pair of one word twice wins for itself, and once shadowed is noted once",
       "+aa aa\n+aa aa bb\n", replies({added("aa/aa", 3), added("aa/aa", 4)}) + at_end(),
       pairs({{"aa", "aa"}, {"aa", "aa"}}), 0,
       note("bb ignored: a pair is two words") + partner("aa")},
  };
  for (const Script& s : scripts) check(s);
}

// Names beginning with "/" are used as they stand: these sessions name
// files in their own directory, wherever the test runs.
TEST(PromptTest, LoadAndWriteTakeTheRestOfTheLineAsTheName) {
  test::MemoryDir dir;
  prepare(dir);
  const std::string d = dir.path() + "/";
  // Each load replaces the table: after `other.lng`, `hello` is unknown. A failed load empties it,
  // as the name with a leading space shows when `moon` turns into `[moon]`, and the panel then
  // shows the empty name of the last load. Failed writes leave the table alone, so `moon` still
  // gives `lun` after the first one.
  check_in(
      dir,
      {"load and write",
       ">" + d + "out.lng\n<" + d + "other.lng\nmoon hello\n>\nmoon\n>" + d + "adir\n< " +
           d + "other.lng\nmoon\n<" + d + "out.lng\nhello\n<\nhello\n*lcars\n",
       replies({writing(d + "out.lng", 2), reading(d + "other.lng", 1),
                plain("lun [hello] "), writing("", 0), plain("lun "),
                writing(d + "adir", 0), reading(" " + d + "other.lng", 0),
                plain("[moon] "), reading(d + "out.lng", 2), plain("neke "),
                reading("", 0), plain("[hello] "),
                panel_text("", "", "", Mode::automatic, Case::respect)}) +
           at_end(),
       {{"out.lng", kLng}, {"other.lng", "\"moon\", \"lun\"\n"}},
       1,  // two writes failed, each with its reason
       "kez: : No such file or directory\nkez: " + d + "adir: Is a directory\n"});
  // A second session is needed to show status 0 after a failed load, since the failed writes above
  // already make the status 1.
  test::MemoryDir other;
  prepare(other);
  const std::string o = other.path() + "/";
  check_in(other, {"a failed load is no failure, an empty table written is none",
                   "<" + o + "none\n>" + o + "empty\n",
                   replies({reading(o + "none", 0), writing(o + "empty", 0)}) + at_end(),
                   {{"empty", ""}}});
}

TEST(PromptTest, PanelShowsOnlyTranslationsAndTheCaseToggle) {
  test::MemoryDir dir;
  prepare(dir);
  const std::string other = dir.file("other.lng");
  // With the panel on, translations and `*case` redraw it and other commands answer as plain text.
  // `*case` clears the two text fields, and `<` changes the file shown while `>` doesn't. The two
  // files differ because `temp.lng` was saved at the addition, before `other.lng` replaced the
  // table that `copy.lng` is written from.
  check_in(
      dir,
      {"panel on, each command, panel off",
       "*lcars\nhello zaka\n=\n!\nhello zaka\n+sun tor\n+sun\n<" + other + "\n>" +
           dir.file("copy.lng") +
           "\n*case\nMOON\n*case\n?\n*lcars\nhello\n*lcars\n*quit\nhello\n",
       replies({panel_text("", "", "kez.lng", Mode::automatic, Case::respect),
                panel_text("hello zaka", "neke friend ", "kez.lng", Mode::automatic,
                           Case::respect),
                "MODE: Automatic (english/galactic) input.\n", "now english input.\n",
                panel_text("hello zaka", "neke [zaka] ", "kez.lng", Mode::english,
                           Case::respect),
                added("sun/tor", 3), kOops, reading(other, 1),
                writing(dir.file("copy.lng"), 1),
                panel_text("", "", other, Mode::english, Case::fold) + kInsensitiveNow,
                panel_text("MOON", "lun ", other, Mode::english, Case::fold),
                panel_text("", "", other, Mode::english, Case::respect) + kSensitiveNow,
                std::string(usage_text()), "", plain("[hello] "),
                panel_text("", "", other, Mode::english, Case::respect), ""}) +
           banner_text(),
       {{"copy.lng", "\"moon\", \"lun\"\n"}, {"temp.lng", kLng + "\"sun\", \"tor\"\n"}}});
}

TEST(PromptTest, LastLineWithoutLineFeedIsActedUpon) {
  // None of these expects a prompt after its last reply. Ctrl-Z acts as the end of the input in
  // the middle of a line: `hello` before it is still translated, and the `=` after it is never
  // obeyed.
  const std::vector<Script> scripts = {
      {"text", "=\nhello",
       replies({"MODE: Automatic (english/galactic) input.\n", plain("neke ")}) +
           banner_text()},
      {"add",
       "+sun tor",
       replies({added("sun/tor", 3)}) + banner_text(),
       {{"temp.lng", kLng + "\"sun\", \"tor\"\n"}}},
      {"quit", "*quit", replies({""}) + banner_text()},
      {"Ctrl-Z ends the input", "hello\x1a=\n",
       replies({plain("neke ")}) + banner_text()},
  };
  for (const Script& s : scripts) check(s);
}

TEST(PromptTest, LongLineIsReadWhole) {
  const std::string word(100'000, 'x');
  check({"plain", word + "\n=\n",
         replies(
             {plain("[" + word + "] "), "MODE: Automatic (english/galactic) input.\n"}) +
             at_end()});
  // Six characters and 99,994 more make 100,000 again, now as two words.
  const std::string words = "hello " + std::string(99'994, 'y');
  // Both fields are cut at 150 characters after translation. The lower one keeps `neke [` and 144
  // letters, so its closing bracket is lost.
  check({"panel shows the first 150 characters", "*lcars\n" + words + "\n",
         replies({panel_text("", "", "kez.lng", Mode::automatic, Case::respect),
                  panel_text(words.substr(0, 150),
                             ("neke [" + words.substr(6) + "] ").substr(0, 150),
                             "kez.lng", Mode::automatic, Case::respect)}) +
             at_end()});
}

// A session claims its scratch file's directory at its first addition and
// keeps the claim while it lives: another session there saves nothing.
TEST(PromptTest, ScratchFileClaimedBySessionAliveIsLeftAlone) {
  test::MemoryDir dir;
  dir.write("kez.lng", kLng);
  // Loads a new dictionary on each call but takes the session from outside, so a claim made during
  // one call lasts into the next.
  auto add = [&](InteractiveSession& session, const std::string& line) {
    Dictionary dict;
    const DefaultLoad loaded{.report =
                                 load_language_file(dir.fs, dict, dir.file("kez.lng"))};
    session.scratch_file = dir.file("temp.lng");
    test::PieceInput in(line);
    std::ostringstream out;
    const int status = interactive(session, dict, loaded, in, out);
    return std::pair{out.str(), status};
  };
  // Both sessions must live to the end of the test; were `first` destroyed after its run, its
  // claim would no longer stand in the way of `second`.
  InteractiveSession first{dir.fs}, second{dir.fs};
  EXPECT_EQ(add(first, "+sun tor\n"),
            std::pair(intro(2) + replies({added("sun/tor", 3)}) + at_end(), 0));
  // The pair still enters the second session's own table, hence the count of 3; only the save is
  // refused, which makes the status 1.
  EXPECT_EQ(add(second, "+moon lun\n"),
            std::pair(intro(2) +
                          replies({added("moon/lun", 3) + "\twarning - " +
                                   dir.file("temp.lng") + " not written\n\n"}) +
                          at_end(),
                      1));
  EXPECT_EQ(dir.read("temp.lng"), kLng + "\"sun\", \"tor\"\n");
}

/// A language file of `pairs` pairs, e0/g0 first.
std::string numbered_pairs(int pairs) {
  std::string lng;
  for (int i = 0; i < pairs; ++i)
    lng += "\"e" + std::to_string(i) + "\", \"g" + std::to_string(i) + "\"\n";
  return lng;
}

TEST(PromptTest, AddToAFullDictionaryChangesNothing) {
  test::MemoryDir dir;
  // One pair short of the limit, so the first addition fills the table to 8000 and the second must
  // be refused.
  dir.write("kez.lng", numbered_pairs(Dictionary::kMaxPairs - 1));
  Outcome run =
      play(dir, "+sun tor\n>" + dir.file("before.lng") + "\n+moon lun\nmoon sun\n");
  EXPECT_EQ(run.out,
            intro(7999) +
                replies({added("sun/tor", 8000), writing(dir.file("before.lng"), 8000),
                         "\n\toops - dictionary is full (8000 words)\n\n",
                         plain("[moon] tor ")}) +
                at_end());
  const std::string saved =
      numbered_pairs(Dictionary::kMaxPairs - 1) + "\"sun\", \"tor\"\n";
  EXPECT_EQ(dir.read("before.lng"), saved);
  // `before.lng` was written ahead of the refused addition. Finding the same text in `temp.lng`
  // shows that the refusal neither stored nor saved `moon`.
  EXPECT_EQ(dir.read("temp.lng"), saved);
}

TEST(PromptTest, UnwritableScratchFileIsReportedAfterTheAddition) {
  test::MemoryDir dir;
  dir.write("kez.lng", kLng);
  // A directory under the scratch file's name makes the save fail while the addition itself
  // succeeds, so `sun` is still translated afterwards.
  dir.make_directory("temp.lng");
  Outcome run = play(dir, "+sun tor\nsun\n");
  EXPECT_EQ(run.out, intro(2) +
                         replies({added("sun/tor", 3) + "\twarning - " +
                                      dir.file("temp.lng") + " not written\n\n",
                                  plain("tor ")}) +
                         at_end());
  EXPECT_TRUE(dir.is_directory("temp.lng"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kez: " + dir.file("temp.lng") + ": Is a directory\n");
}

// Without the claim on its directory the scratch file is not written, and
// the lock's failure is the reason.
TEST(PromptTest, ScratchFileIsNotWrittenWithoutAClaim) {
  for (int error : {ENOLCK, EACCES}) {
    test::MemoryDir dir;
    dir.write("kez.lng", kLng);
    FileFaults faults;
    faults.lock_error = error;
    // Wraps `dir.fs`, so `dir` can be asked afterwards whether the session left a scratch file.
    FaultFileSystem files(dir.fs, faults);
    Outcome run = play(dir, "+sun tor\n", &files);
    EXPECT_EQ(run.out, intro(2) +
                           replies({added("sun/tor", 3) + "\twarning - " +
                                    dir.file("temp.lng") + " not written\n\n"}) +
                           at_end())
        << error;
    EXPECT_EQ(run.err,
              "kez: " + dir.file("temp.lng") + ": " + std::strerror(error) + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(dir.exists("temp.lng")) << error;
  }
}

TEST(PromptTest, LoadThatFillsTheTableSaysTheRestWasNotRead) {
  const std::string full = "warning - dictionary is full (8000 words): the rest of ";
  test::MemoryDir dir;
  // Lines that hold no pair after the 8000th are no loss.
  const std::string exact = numbered_pairs(Dictionary::kMaxPairs) + "\n\"x\n\r\n";
  dir.write("exact.lng", exact);
  // Here a real pair follows the 8000th, behind a line without one. The warning must come from
  // finding that pair, not merely from text being left over.
  dir.write("kez.lng",
            numbered_pairs(Dictionary::kMaxPairs) + "no pair\n\"more\", \"x\"\n");
  const std::string lng = dir.file("kez.lng");
  Outcome run =
      play(dir, "<" + dir.file("exact.lng") + "\n=\n< " + lng + "\n<" + lng + "\n");
  // The default load's warning sits between the report and the hints, so the introduction is cut
  // after its first part and joined again around it. That warning says `kez.lng`; the one after
  // `<` names the file as typed. The load with a leading space reads 0 words and gives no warning.
  EXPECT_EQ(
      run.out,
      default_dictionary_text(8000) + full + "kez.lng was not read\n" +
          intro(8000).substr(default_dictionary_text(8000).size()) +
          replies({reading(dir.file("exact.lng"), 8000),
                   "MODE: Automatic (english/galactic) input.\n", reading(" " + lng, 0),
                   reading(lng, 8000) + "\t" + full + lng + " was not read\n\n"}) +
          at_end());
  EXPECT_EQ(run.status, 1);

  // With only pairless lines left over, the same full table gives no warning and status 0, so the
  // 1 above came from the pair not read.
  dir.write("kez.lng", exact);
  run = play(dir, "=\n");
  EXPECT_EQ(
      run.out,
      intro(8000) + replies({"MODE: Automatic (english/galactic) input.\n"}) + at_end());
  EXPECT_EQ(run.status, 0);
}

// A missing default dictionary is no failure: the session reports 0 words, brackets what it can't
// translate and ends with status 0.
TEST(PromptTest, MissingDefaultDictionaryLeavesItEmpty) {
  test::MemoryDir dir;
  Outcome run = play(dir, "hello\n");
  EXPECT_EQ(run.out, intro(0) + replies({plain("[hello] ")}) + at_end());
  EXPECT_EQ(run.status, 0);
}

/// Gives `text`, then fails every read after it.
class FailingInput final : public ReadFile {
 public:
  explicit FailingInput(std::string text) : text_(std::move(text)) {}
  // Lets a test check that the session gives up at the first error instead of reading again.
  int failed_reads = 0;

  Status read(std::span<char> buffer, std::size_t& got) override {
    got = 0;
    if (text_.empty()) {
      ++failed_reads;
      return Status::error(EIO);
    }
    // Hands out no more than the buffer holds and drops that part from the front, so the next read
    // goes on from there. An error comes only once all the text has been delivered.
    got = std::min(buffer.size(), text_.size());
    text_.copy(buffer.data(), got);
    text_.erase(0, got);
    return {};
  }
  Status info(FileInfo& info) override {
    info = FileInfo{};
    return {};
  }
  // Answers as a pipe would, which can't tell how much is still to come.
  Status remaining(std::uint64_t&) override { return Status::error(ESPIPE); }

 private:
  std::string text_;
};

TEST(PromptTest, ReadErrorEndsTheSessionLikeEndOfInput) {
  test::MemoryDir dir;
  dir.write("kez.lng", kLng);
  // Both lines are complete, so the failure meets a prompt already printed, as the end of input
  // would; only the status of 1 differs.
  FailingInput lines("hello\n=\n");
  Outcome run = play(dir, lines);
  EXPECT_EQ(run.out,
            intro(2) +
                replies({plain("neke "), "MODE: Automatic (english/galactic) input.\n"}) +
                at_end());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines.failed_reads, 1);

  // The error strikes in the middle of a line. What arrived is still obeyed as an unterminated
  // last line, so `+sun` gets its complaint and the banner follows without another prompt.
  FailingInput broken_line("+sun");
  run = play(dir, broken_line);
  EXPECT_EQ(run.out, intro(2) + replies({kOops}) + banner_text());
  EXPECT_EQ(run.status, 1);
}

// The command summary and the panel's footer are texts in orders of their
// own; the command table is what the prompt obeys. Each text names every
// command, and the footer names nothing else.
TEST(PromptTest, SummaryAndPanelFooterNameEveryCommand) {
  std::vector<std::string> usage_lines;
  std::istringstream usage{std::string(usage_text())};
  for (std::string line; std::getline(usage, line);) usage_lines.push_back(line);
  std::vector<std::string> footer;
  std::istringstream words{std::string(kPanelCommands)};
  for (std::string word; words >> word;) footer.push_back(word);
  ASSERT_EQ(footer.front(), "Commands:");
  // The label is no command and would spoil the comparison of the footer with the names below.
  footer.erase(footer.begin());

  std::vector<std::string> names;
  for (const PromptCommand& command : prompt_commands()) {
    const std::string name(command.name);
    names.push_back(name);
    // A command counts as described only where a line starts with two spaces and its name; a
    // mention inside another line isn't enough.
    EXPECT_TRUE(std::any_of(
        usage_lines.begin(), usage_lines.end(),
        [&](const std::string& line) { return line.starts_with("  " + name); }))
        << name << " is missing from the command summary";
    EXPECT_NE(std::find(footer.begin(), footer.end(), name), footer.end())
        << name << " is missing from the panel's footer";
  }
  // Sorted because the two orders may differ. The final comparison also catches what the loop
  // can't: a word in the footer that is no command, or one listed twice.
  std::sort(names.begin(), names.end());
  std::sort(footer.begin(), footer.end());
  EXPECT_EQ(footer, names);
}

}  // namespace
}  // namespace kez
