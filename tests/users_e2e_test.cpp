// Language files written by two throw-away users and by root, in directories
// they share: a sticky one open to all (as /tmp is), a group's sticky one, a
// group's own one, and one a user may write but not read. The users, and
// their group, are made with useradd for the run and removed at its end,
// after a failure and on an interrupt; the tests skip, saying why, where
// they cannot be made.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "texts/texts.h"

namespace kez::test {
namespace {

/// The full name of `tool` in the usual directories; empty when missing.
std::string find_tool(const std::string& tool) {
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    const std::string path = dir + tool;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

/// Runs `tool` with `args`, its output dropped; true when it succeeded.
bool run_tool(const std::string& tool, const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    exec_child(tool, args);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

/// The first of the directories on the way to `path`, or `path` itself,
/// that users other than its owner and group may not pass or run; empty
/// when there is none.
std::string closed_to_others(const std::string& path) {
  const std::filesystem::path full = std::filesystem::absolute(path);
  std::filesystem::path walked = full.root_path();
  for (const std::filesystem::path& part : full.relative_path()) {
    walked /= part;
    struct stat st = {};
    if (::stat(walked.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
      return walked.string();
  }
  return {};
}

/// The throw-away users A and B and their group G, for the whole run.
class Users {
 public:
  /// Makes them, or says in `why_not` why they cannot be made or cannot
  /// run the built binary.
  static void make() {
    if (::geteuid() != 0) {
      why_not = "not root: the users are made with useradd";
      return;
    }
    for (const char* tool : {"useradd", "userdel", "groupadd", "groupdel", "runuser"}) {
      if (find_tool(tool).empty()) {
        why_not = std::string("no ") + tool;
        return;
      }
    }
    // The new users run the built binary where it lies, or a copy of it in
    // a directory open to them where the build tree is closed (a checkout in
    // root's home).
    if (!closed_to_others(KEZ_BINARY).empty() && !copy_program()) return;
    const std::string stem = "kezw" + std::to_string(::getpid());
    group = stem + "g";
    a = stem + "a";
    b = stem + "b";
    if (::getgrnam(group.c_str()) || ::getpwnam(a.c_str()) || ::getpwnam(b.c_str())) {
      why_not = "the names " + stem + "a, b and g are taken";
      return;
    }
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) std::signal(signo, remove_and_die);
    {
      // An interrupt waits until what is made is on the list of what to remove.
      sigset_t held, before;
      sigemptyset(&held);
      for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signo);
      ::sigprocmask(SIG_BLOCK, &held, &before);
      made_group = run_tool(find_tool("groupadd"), {group});
      for (std::string* user : {&a, &b}) {
        if (made_group && run_tool(find_tool("useradd"),
                                   {"-M", "-s", "/usr/sbin/nologin", "-G", group, *user}))
          made.push_back(*user);
      }
      ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    if (made.size() != 2) {
      why_not = made_group ? "useradd failed" : "groupadd failed";
      return remove();
    }
    // Each look-up overwrites the one before: what it says is kept at once.
    const struct passwd* pa = ::getpwnam(a.c_str());
    if (pa) {
      uid_a = pa->pw_uid;
      gid_a = pa->pw_gid;
    }
    const struct passwd* pb = ::getpwnam(b.c_str());
    if (pb) {
      uid_b = pb->pw_uid;
      gid_b = pb->pw_gid;
    }
    const struct group* pg = ::getgrnam(group.c_str());
    if (pg) gid_g = pg->gr_gid;
    if (!pa || !pb || !pg) {
      why_not = "the new users are not known to the system";
      return remove();
    }
  }

  /// Copies the built binary into a directory of its own that other users
  /// may reach, as `program`; false, with `why_not` said, when it cannot.
  static bool copy_program() {
    std::string dir =
        std::filesystem::temp_directory_path().string() + "/kez-users-XXXXXX";
    if (!::mkdtemp(dir.data()) || ::chmod(dir.c_str(), 0755) != 0) {
      why_not = "no directory for a copy of " + std::string(KEZ_BINARY);
      return false;
    }
    program_dir = dir;
    std::error_code ec;
    std::filesystem::copy_file(KEZ_BINARY, dir + "/kez", ec);
    if (ec || ::chmod((dir + "/kez").c_str(), 0755) != 0) {
      why_not = "could not copy " + std::string(KEZ_BINARY) + " to " + dir;
      return false;
    }
    if (const std::string closed = closed_to_others(dir); !closed.empty()) {
      why_not = "other users may not run kez from " + dir + ": " + closed +
                " is closed to them";
      return false;
    }
    program = dir + "/kez";
    return true;
  }

  /// Removes what `make` made; safe to call again.
  static void remove() {
    if (!program_dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(program_dir, ec);
      program_dir.clear();
    }
    for (const std::string& user : made) {
      // A process of the user's that outlived its test keeps a plain userdel
      // from removing it.
      if (!run_tool(find_tool("userdel"), {user}) &&
          !run_tool(find_tool("userdel"), {"-f", user}))
        std::fprintf(stderr, "could not remove the user %s\n", user.c_str());
    }
    made.clear();
    if (made_group) (void)run_tool(find_tool("groupdel"), {group});
    made_group = false;
  }

  static inline std::string why_not;
  /// The kez the users run: the built one, or a copy they may reach.
  static inline std::string program = KEZ_BINARY;
  static inline std::string program_dir;
  /// The scratch directory of the running test.
  static inline std::string scratch;
  static inline std::string a, b, group;
  static inline uid_t uid_a = 0, uid_b = 0;
  static inline gid_t gid_a = 0, gid_b = 0, gid_g = 0;

 private:
  /// An interrupt of the run still removes the users, and the scratch
  /// directory of the test that was running.
  static void remove_and_die(int signo) {
    remove();
    if (!scratch.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(scratch, ec);
    }
    std::signal(signo, SIG_DFL);
    std::raise(signo);
  }

  static inline std::vector<std::string> made;
  static inline bool made_group = false;
};

class UsersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { Users::make(); }
  void TearDown() override { Users::remove(); }
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new UsersEnvironment);

const std::string kOld = "\"precious\", \"gem\"\n";
const std::string kSaved = kLng + "\"sun\", \"tor\"\n";

std::string added() {
  return "\nadded sun/tor - dictionary now has 3 words\n\n";
}
const std::string kRefused = "\twarning - temp.lng not written\n\n";
std::string writing(const std::string& name, int count) {
  return "\n\tWriting \"" + name + "\" for language. " + std::to_string(count) +
         " words written\n\n";
}

/// Standard input with `text`.
Stdin piped(const std::string& text) {
  Stdin in;
  in.text = text;
  return in;
}

/// The status of `path`, a link itself where it is one.
struct stat status_of(const std::string& path) {
  struct stat st = {};
  ::lstat(path.c_str(), &st);
  return st;
}

class UsersE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Users::why_not.empty()) GTEST_SKIP() << Users::why_not;
    Users::scratch = dir.path();
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    if (const std::string closed = closed_to_others(dir.path()); !closed.empty())
      GTEST_SKIP() << "other users may not reach " << dir.path() << ": " << closed
                   << " is closed to them";
    // What every session prints before its first reply.
    make_dir("intro", 0755, 0, 0);
    Result r = run_kez(dir.file("intro"), {}, piped(""));
    const std::string end = kPrompt + std::string(banner_text());
    ASSERT_TRUE(r.out.ends_with(end));
    intro = r.out.substr(0, r.out.size() - end.size());
  }

  /// Makes the directory `name` with `mode`, owner and group, and a
  /// kez.lng in it that anyone may read.
  void make_dir(const std::string& name, mode_t mode, uid_t owner, gid_t group) {
    const std::string path = dir.file(name);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    dir.write(name + "/kez.lng", kLng);
    ASSERT_EQ(::chmod((path + "/kez.lng").c_str(), 0644), 0);
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  /// Makes the file `name` with `content`, owner, group and mode.
  void make_file(const std::string& name, const std::string& content, uid_t owner,
                 gid_t group, mode_t mode) {
    ::unlink(dir.file(name).c_str());
    dir.write(name, content);
    ASSERT_EQ(::chown(dir.file(name).c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(dir.file(name).c_str(), mode), 0);
  }
  /// Makes `name` a symbolic link to `target`, owned by `owner`.
  void make_link(const std::string& name, const std::string& target, uid_t owner) {
    ::unlink(dir.file(name).c_str());
    ASSERT_EQ(::symlink(target.c_str(), dir.file(name).c_str()), 0);
    ASSERT_EQ(::lchown(dir.file(name).c_str(), owner, owner), 0);
  }

  /// Runs a session in the directory `where` with `input`, as `user` (empty:
  /// root).
  Result session(const std::string& where, const std::string& user,
                 const std::string& input) {
    if (user.empty()) return run_kez(dir.file(where), {}, piped(input));
    RunOptions as_user;
    as_user.program = find_tool("runuser");
    return run_kez(dir.file(where), {"-u", user, "--", Users::program}, piped(input), "",
                   as_user);
  }
  /// What a session prints with `replies`, one a line of input.
  std::string printed(const std::vector<std::string>& replies) const {
    std::string out = intro;
    for (const std::string& reply : replies) out += kPrompt + reply;
    return out + kPrompt + std::string(banner_text());
  }

  void TearDown() override { Users::scratch.clear(); }

  ScratchDir dir;
  std::string intro;
};

// In a sticky directory open to all, a link or a file planted by another
// user is neither followed nor written, by root or by a plain user: the
// write is refused with its reason, and the file it leads to is kept.
TEST_F(UsersE2eTest, SharedStickyDirectoryRefusesWhatAnotherUserPlanted) {
  make_dir("shared", 01777, 0, 0);
  struct Writer {
    std::string user;  // empty: root
    uid_t uid;
    gid_t gid;
  };
  for (const Writer& w :
       {Writer{Users::a, Users::uid_a, Users::gid_a}, Writer{"", 0, 0}}) {
    const std::string who = w.user.empty() ? "root" : "a plain user";
    struct Case {
      const char* name;
      std::string input;
      std::string reply;
      std::string reason;
    };
    const std::vector<Case> cases = {
        {"another user's link as temp.lng", "+sun tor\n", added() + kRefused,
         "kez: temp.lng: Permission denied\n"},
        {"another user's link named by >", ">link.lng\n", writing("link.lng", 0),
         "kez: link.lng: Permission denied\n"},
        {"a hard link planted as temp.lng", "+sun tor\n", added() + kRefused,
         "kez: temp.lng: Operation not permitted\n"},
        {"another user's file named by >", ">theirs.lng\n", writing("theirs.lng", 0),
         "kez: theirs.lng: Permission denied\n"},
        // which would keep the writer waiting for a reader
        {"another user's FIFO as temp.lng", "+sun tor\n", added() + kRefused,
         "kez: temp.lng: Permission denied\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      make_file("victim.lng", kOld, w.uid, w.gid, 0644);
      make_file("shared/theirs.lng", kOld, Users::uid_b, Users::gid_b, 0666);
      ::unlink(dir.file("shared/temp.lng").c_str());
      if (i == 0) make_link("shared/temp.lng", dir.file("victim.lng"), Users::uid_b);
      if (i == 1) make_link("shared/link.lng", dir.file("victim.lng"), Users::uid_b);
      if (i == 4) {
        ASSERT_EQ(::mkfifo(dir.file("shared/temp.lng").c_str(), 0666), 0);
        ASSERT_EQ(
            ::chown(dir.file("shared/temp.lng").c_str(), Users::uid_b, Users::gid_b), 0);
      }
      if (i == 2) {
        ASSERT_EQ(
            ::link(dir.file("victim.lng").c_str(), dir.file("shared/temp.lng").c_str()),
            0);
      }
      const Result r = session("shared", w.user, c.input);
      EXPECT_EQ(r.out, printed({c.reply})) << who << ": " << c.name;
      EXPECT_EQ(r.err, c.reason) << who << ": " << c.name;
      EXPECT_EQ(r.status, 1) << who << ": " << c.name;
      EXPECT_EQ(dir.read("victim.lng"), kOld) << who << ": " << c.name;
      EXPECT_EQ(dir.read("shared/theirs.lng"), kOld) << who << ": " << c.name;
      EXPECT_EQ(status_of(dir.file("shared/theirs.lng")).st_uid, Users::uid_b);
    }
    // What belongs to the writer, or to the directory's owner (root), is
    // followed and written.
    make_file("victim.lng", kOld, w.uid, w.gid, 0644);
    make_link("shared/temp.lng", dir.file("victim.lng"), w.uid);
    make_link("shared/link.lng", dir.file("victim.lng"), 0);
    make_file("shared/own.lng", kOld, w.uid, w.gid, 0644);
    const Result r = session("shared", w.user, "+sun tor\n>link.lng\n>own.lng\n");
    EXPECT_EQ(r.out, printed({added(), writing("link.lng", 3), writing("own.lng", 3)}))
        << who;
    EXPECT_EQ(r.err, "") << who;
    EXPECT_EQ(r.status, 0) << who;
    EXPECT_EQ(dir.read("victim.lng"), kSaved) << who;
    EXPECT_TRUE(S_ISLNK(status_of(dir.file("shared/temp.lng")).st_mode)) << who;
    EXPECT_EQ(dir.read("shared/own.lng"), kSaved) << who;
    EXPECT_EQ(status_of(dir.file("shared/own.lng")).st_uid, w.uid) << who;
  }
}

// Another user's writable file, and another user's temp.lng, in a group's
// sticky directory (one not open to all), and a group's file in the group's
// directory, are written in place by a member: they keep their owner, their
// group and their mode.
TEST_F(UsersE2eTest, OtherUsersFilesInAGroupsDirectoryKeepTheirOwner) {
  make_dir("sticky", 01770, 0, Users::gid_g);
  make_dir("team", 02775, 0, Users::gid_g);
  make_file("sticky/theirs.lng", kOld, Users::uid_b, Users::gid_b, 0666);
  make_file("sticky/temp.lng", kOld, Users::uid_b, Users::gid_b, 0666);
  make_file("team/shared.lng", kOld, Users::uid_b, Users::gid_g, 0664);
  const ino_t theirs = status_of(dir.file("sticky/theirs.lng")).st_ino;
  Result r = session("sticky", Users::a, "+sun tor\n>theirs.lng\n");
  EXPECT_EQ(r.out, printed({added(), writing("theirs.lng", 3)}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  r = session("team", Users::a, ">shared.lng\n");
  EXPECT_EQ(r.out, printed({writing("shared.lng", 2)}));
  EXPECT_EQ(r.status, 0);
  struct Expected {
    const char* name;
    std::string content;
    gid_t group;
    mode_t mode;
  };
  for (const Expected& e : {Expected{"sticky/theirs.lng", kSaved, Users::gid_b, 0666},
                            Expected{"sticky/temp.lng", kSaved, Users::gid_b, 0666},
                            Expected{"team/shared.lng", kLng, Users::gid_g, 0664}}) {
    const struct stat st = status_of(dir.file(e.name));
    EXPECT_EQ(dir.read(e.name), e.content) << e.name;
    EXPECT_EQ(st.st_uid, Users::uid_b) << e.name;
    EXPECT_EQ(st.st_gid, e.group) << e.name;
    EXPECT_EQ(st.st_mode & 07777, e.mode) << e.name;
  }
  EXPECT_EQ(status_of(dir.file("sticky/theirs.lng")).st_ino, theirs);
}

// A directory its owner may write but not read cannot be locked: no session
// there claims temp.lng, so two at once do not both write it.
TEST_F(UsersE2eTest, DirectoryThatCannotBeReadSavesNoScratchFile) {
  make_dir("w333", 0333, Users::uid_a, Users::gid_a);
  const std::vector<std::string> args = {"-u", Users::a, "--", Users::program};
  LiveSession first(dir.file("w333"), args, find_tool("runuser"));
  LiveSession second(dir.file("w333"), args, find_tool("runuser"));
  EXPECT_EQ(first.read_until(kPrompt), intro);
  EXPECT_EQ(second.read_until(kPrompt), intro);
  EXPECT_EQ(first.type("+sun tor"), added() + kRefused);
  EXPECT_EQ(second.type("+moon lun"),
            "\nadded moon/lun - dictionary now has 3 words\n\n" + kRefused);
  EXPECT_EQ(first.finish().status, 1);
  EXPECT_EQ(second.finish().status, 1);
  EXPECT_FALSE(dir.exists("w333/temp.lng"));
}

}  // namespace
}  // namespace kez::test
