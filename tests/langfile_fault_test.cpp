// Language-file writes failing at every step: the old file stays as it was,
// no temporary file is left behind, and the write reports 0, not ok. And
// what a replacement keeps of the old file, where a file is written in
// place instead, and signals that come during a write.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/langfile.h"
#include "doubles/fault_file_system.h"
#include "scratch_dir.h"

namespace kez {
namespace {

const std::string kOld = "\"precious\", \"gem\"\n";

/// The bytes a table of the three pairs below is written as.
const std::string kNew = "\"sun\", \"tor\"\n\"moon\", \"lun\"\n\"star\", \"ess\"\n";

struct Fault {
  const char* name;
  FileFaults faults;
};

/// Every step of a write, failed on its own.
std::vector<Fault> every_step() {
  std::vector<Fault> steps;
  auto add = [&](const char* name, auto set) {
    FileFaults f;
    set(f);
    steps.push_back({name, f});
  };
  add("create", [](FileFaults& f) { f.fail_create = true; });
  add("mode", [](FileFaults& f) { f.fail_mode = true; });
  add("first byte", [](FileFaults& f) { f.fail_after_bytes = 0; });
  add("second byte", [](FileFaults& f) { f.fail_after_bytes = 1; });
  add("mid-line", [](FileFaults& f) { f.fail_after_bytes = 17; });
  add("last byte", [](FileFaults& f) { f.fail_after_bytes = kNew.size() - 1; });
  add("sync", [](FileFaults& f) { f.fail_sync = true; });
  add("close", [](FileFaults& f) { f.fail_close = true; });
  add("rename", [](FileFaults& f) { f.fail_rename = true; });
  return steps;
}

/// Writes `dict` to `name` on the disk, failing what `faults` names.
FileReport write_failing(const Dictionary& dict, std::string_view name,
                         const FileFaults& faults) {
  FaultFileSystem fs(posix_file_system(), faults);
  return write_language_file(fs, dict, name);
}

/// Writes `dict` to `name` on the disk.
FileReport write_plainly(const Dictionary& dict, std::string_view name) {
  return write_language_file(posix_file_system(), dict, name);
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class LangFileFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dict.append("sun", "tor");
    dict.append("moon", "lun");
    dict.append("star", "ess");
    dir.write("keep.lng", kOld);
    ::chmod("keep.lng", 0640);
    ::mkdir("sub", 0755);
    dir.write("sub/real.lng", kOld);
    ::chmod("sub/real.lng", 0600);
    ASSERT_EQ(::symlink("sub/real.lng", "link.lng"), 0);
  }

  /// The whole state the writes must not change.
  std::vector<std::string> state() const {
    std::vector<std::string> s = dir.list();
    for (const char* f : {"keep.lng", "sub/real.lng"})
      s.push_back(dir.read(f) + " " + std::to_string(mode_of(f)));
    for (const auto& entry : std::filesystem::directory_iterator("sub"))
      s.push_back(entry.path().string());
    return s;
  }

  test::InScratchDir dir;
  Dictionary dict;
};

TEST_F(LangFileFaultTest, EveryFailedStepKeepsTheOldFileAndLeavesNoTemporary) {
  const std::vector<std::string> before = state();
  for (const Fault& fault : every_step()) {
    for (const char* target : {"keep.lng", "new.lng", "link.lng", "sub/new.lng"}) {
      FileReport w = write_failing(dict, target, fault.faults);
      EXPECT_FALSE(w.ok()) << fault.name << " " << target;
      EXPECT_EQ(w.count, 0) << fault.name << " " << target;
      EXPECT_EQ(state(), before) << fault.name << " " << target;
    }
  }
}

TEST_F(LangFileFaultTest, WithoutAFaultEveryTargetGetsTheTable) {
  FileFaults exact;
  exact.fail_after_bytes = kNew.size();  // the limit is the whole file: no failure
  for (const char* target : {"keep.lng", "new.lng", "link.lng"}) {
    FileReport w = write_failing(dict, target, exact);
    EXPECT_TRUE(w.ok()) << target;
    EXPECT_EQ(w.count, 3) << target;
    EXPECT_EQ(dir.read(target), kNew) << target;
  }
  EXPECT_EQ(mode_of("keep.lng"), 0640u);
  EXPECT_EQ(mode_of("sub/real.lng"), 0600u);
  struct stat st;
  ASSERT_EQ(::lstat("link.lng", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "a link stays a link";
  EXPECT_EQ(dir.list(),
            (std::vector<std::string>{"keep.lng", "link.lng", "new.lng", "sub"}));
}

TEST_F(LangFileFaultTest, DeviceWrittenInPlaceReportsItsFailures) {
  const std::string null = "../../../../../../../../../../../../dev/null";
  for (const Fault& fault : every_step()) {
    if (fault.faults.fail_mode || fault.faults.fail_sync || fault.faults.fail_rename)
      continue;  // steps of a replacement only
    FileReport w = write_failing(dict, null, fault.faults);
    EXPECT_FALSE(w.ok()) << fault.name;
    EXPECT_EQ(w.count, 0) << fault.name;
  }
  EXPECT_EQ(write_plainly(dict, null).count, 3);
}

/// The status of `path` (zeros when it has none).
struct stat status_of(const std::string& path) {
  struct stat st = {};
  ::stat(path.c_str(), &st);
  return st;
}

/// How a forked child ended: its exit status, or 128 + the signal that
/// ended it.
int wait_for(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Where the owner or the group cannot be kept by a replacement, the file is
// written in place, and keeps both (and its set-id bits).
TEST_F(LangFileFaultTest, ReplacementKeepsOwnerAndGroupOrTheFileIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const uid_t user = 1234;
  const gid_t group = 5678;
  struct Case {
    const char* name;
    bool fail_owner, fail_group;
    bool in_place;
  };
  const std::vector<Case> cases = {
      {"both kept", false, false, false},
      {"owner lost", true, false, true},
      {"both lost", true, true, true},
  };
  for (const Case& c : cases) {
    dir.write("theirs.lng", kOld);
    ASSERT_EQ(::chown("theirs.lng", user, group), 0);
    ASSERT_EQ(::chmod("theirs.lng", 06755), 0);  // after the chown, which clears it
    const ino_t inode = status_of("theirs.lng").st_ino;
    FileFaults faults;
    faults.fail_owner = c.fail_owner;
    faults.fail_group = c.fail_group;
    EXPECT_EQ(write_failing(dict, "theirs.lng", faults).count, 3) << c.name;
    EXPECT_EQ(dir.read("theirs.lng"), kNew) << c.name;
    const struct stat st = status_of("theirs.lng");
    EXPECT_EQ(st.st_uid, user) << c.name;
    EXPECT_EQ(st.st_gid, group) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 06755u) << c.name;
    EXPECT_EQ(st.st_ino == inode, c.in_place) << c.name;
    EXPECT_EQ(dir.list(),
              (std::vector<std::string>{"keep.lng", "link.lng", "sub", "theirs.lng"}))
        << c.name;
  }
}

TEST_F(LangFileFaultTest, FileWithOtherLinksIsWrittenInPlace) {
  dir.write("keep.lng", kOld + kOld + kOld + kOld);  // longer than the new text
  ASSERT_EQ(::link("keep.lng", "other.lng"), 0);
  const ino_t inode = status_of("keep.lng").st_ino;
  EXPECT_EQ(write_plainly(dict, "keep.lng").count, 3);
  EXPECT_EQ(dir.read("keep.lng"), kNew);
  EXPECT_EQ(dir.read("other.lng"), kNew);
  EXPECT_EQ(status_of("keep.lng").st_ino, inode);
  EXPECT_EQ(status_of("keep.lng").st_nlink, 2u);
  EXPECT_EQ(mode_of("keep.lng"), 0640u);
  // The same through a symbolic link to a file with two names.
  ASSERT_EQ(::link("sub/real.lng", "sub/again.lng"), 0);
  EXPECT_EQ(write_plainly(dict, "link.lng").count, 3);
  EXPECT_EQ(dir.read("sub/again.lng"), kNew);
  EXPECT_EQ(dir.list(),
            (std::vector<std::string>{"keep.lng", "link.lng", "other.lng", "sub"}));

  // A failed write in place is reported as any other.
  for (const Fault& fault : every_step()) {
    if (fault.faults.fail_mode || fault.faults.fail_rename) continue;  // replacing only
    FileReport w = write_failing(dict, "keep.lng", fault.faults);
    EXPECT_FALSE(w.ok()) << fault.name;
    EXPECT_EQ(w.count, 0) << fault.name;
  }
  EXPECT_EQ(status_of("keep.lng").st_ino, inode);
  EXPECT_EQ(dir.list(),
            (std::vector<std::string>{"keep.lng", "link.lng", "other.lng", "sub"}));
}

// A write in place that fails, at whatever step, leaves the file as it was:
// room is set aside before the first byte, and the old bytes go back after.
TEST_F(LangFileFaultTest, FailedWriteInPlacePutsTheOldFileBack) {
  std::vector<Fault> steps = every_step();
  FileFaults reserve, read_back;
  reserve.fail_reserve = true;
  read_back.fail_read = true;
  steps.push_back({"reserve", reserve});
  steps.push_back({"read back", read_back});
  ASSERT_EQ(::link("keep.lng", "other.lng"), 0);
  const ino_t inode = status_of("keep.lng").st_ino;
  for (const std::string& old : {kOld, kOld + kOld + kOld + kOld}) {
    dir.write("keep.lng", old);  // shorter, then longer than the new text
    for (const Fault& fault : steps) {
      if (fault.faults.fail_mode || fault.faults.fail_rename) continue;  // replacing only
      FileReport w = write_failing(dict, "keep.lng", fault.faults);
      EXPECT_FALSE(w.ok()) << fault.name;
      EXPECT_EQ(w.count, 0) << fault.name;
      EXPECT_NE(w.status.code(), 0) << fault.name;
      EXPECT_EQ(dir.read("keep.lng"), old) << fault.name << " " << old.size();
      EXPECT_EQ(status_of("keep.lng").st_ino, inode) << fault.name;
      EXPECT_EQ(mode_of("keep.lng"), 0640u) << fault.name;
    }
  }
  EXPECT_EQ(dir.list(),
            (std::vector<std::string>{"keep.lng", "link.lng", "other.lng", "sub"}));
}

/// Runs `body` as a user without privileges, in a child process, and returns
/// its exit status: as "nobody" when running as root, as the user itself
/// otherwise. 77 when it cannot be arranged.
template <class Body>
int as_unprivileged(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                             ::setuid(65534) != 0 || ::setuid(0) == 0))
      ::_exit(77);
    ::_exit(body());
  }
  return wait_for(pid);
}

TEST_F(LangFileFaultTest, UnwritableDirectoryOrFile) {
  const bool root = ::geteuid() == 0;
  const uid_t uid = root ? 65534 : ::geteuid();
  const gid_t gid = root ? 65534 : ::getegid();
  ASSERT_EQ(::chmod(".", 0755), 0);
  // A file of the user's own in a directory that takes no new files.
  ::mkdir("locked", 0755);
  dir.write("locked/own.lng", kOld + kOld + kOld + kOld);
  ASSERT_EQ(::chown("locked/own.lng", uid, gid), 0);
  ASSERT_EQ(::chmod("locked", 0555), 0);
  // A file that the user may not write, in a directory open to all.
  ::mkdir("open", 0777);
  ASSERT_EQ(::chmod("open", 0777), 0);
  dir.write("open/theirs.lng", kOld);
  if (!root) {
    ASSERT_EQ(::chmod("open/theirs.lng", 0444), 0);
  }
  const ino_t inode = status_of("locked/own.lng").st_ino;

  const int status = as_unprivileged([&] {
    FileReport own = write_plainly(dict, "locked/own.lng");
    FileReport theirs = write_plainly(dict, "open/theirs.lng");
    FileReport fresh = write_plainly(dict, "locked/new.lng");
    return (own.ok() && own.count == 3 ? 0 : 1) |
           (!theirs.ok() && theirs.count == 0 ? 0 : 2) |
           (!fresh.ok() && fresh.count == 0 ? 0 : 4);
  });
  if (status == 77) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.read("locked/own.lng"), kNew) << "written in place";
  EXPECT_EQ(status_of("locked/own.lng").st_ino, inode);
  EXPECT_EQ(status_of("locked/own.lng").st_uid, uid);
  EXPECT_EQ(dir.read("open/theirs.lng"), kOld) << "not written";
  std::vector<std::string> left;
  for (const char* sub : {"locked", "open"}) {
    for (const auto& entry : std::filesystem::directory_iterator(sub))
      left.push_back(entry.path().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"locked/own.lng", "open/theirs.lng"}));
}

// A user without privileges writing a set-user-ID or set-group-ID file of
// their own keeps its bits, replaced or written in place, though each write
// of theirs clears them.
TEST_F(LangFileFaultTest, OwnSetIdFileKeepsItsBits) {
  const bool root = ::geteuid() == 0;
  const uid_t uid = root ? 65534 : ::geteuid();
  const gid_t gid = root ? 65534 : ::getegid();
  ASSERT_EQ(::chown(".", uid, gid), 0);
  for (const char* name : {"single.lng", "linked.lng"}) {
    dir.write(name, kOld);
    ASSERT_EQ(::chown(name, uid, gid), 0);
    ASSERT_EQ(::chmod(name, 06750), 0);
  }
  ASSERT_EQ(::link("linked.lng", "other.lng"), 0);
  const int status = as_unprivileged([&] {
    return (write_plainly(dict, "single.lng").count == 3 ? 0 : 1) |
           (write_plainly(dict, "linked.lng").count == 3 ? 0 : 2);
  });
  if (status == 77) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(status, 0);
  for (const char* name : {"single.lng", "linked.lng"}) {
    EXPECT_EQ(dir.read(name), kNew) << name;
    EXPECT_EQ(mode_of(name), 06750u) << name;
    EXPECT_EQ(status_of(name).st_uid, uid) << name;
  }
}

/// Writes `dict` to `name` in a child process that gets the signal `signo`
/// 17 bytes into the write; returns how the child ended (see `wait_for`).
int write_signalled(const Dictionary& dict, const char* name, int signo) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    FileFaults faults;
    faults.signal = signo;
    faults.signal_after_bytes = 17;
    write_failing(dict, name, faults);
    ::_exit(0);
  }
  return wait_for(pid);
}

TEST_F(LangFileFaultTest, SignalDuringAWriteRemovesTheTemporaryAndEndsTheProcess) {
  const std::vector<std::string> before = state();
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    for (const char* target : {"keep.lng", "new.lng", "link.lng"}) {
      EXPECT_EQ(write_signalled(dict, target, signo), 128 + signo)
          << signo << " " << target;
      EXPECT_EQ(state(), before) << signo << " " << target;
    }
  }
}

// A signal that comes during a write in place waits for its end: the file
// is then wholly new, and the process ends as the signal would have ended it.
TEST_F(LangFileFaultTest, SignalDuringAWriteInPlaceComesAfterIt) {
  ASSERT_EQ(::link("keep.lng", "other.lng"), 0);
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    dir.write("keep.lng", kOld + kOld + kOld + kOld);
    EXPECT_EQ(write_signalled(dict, "keep.lng", signo), 128 + signo) << signo;
    EXPECT_EQ(dir.read("other.lng"), kNew) << signo;
    EXPECT_EQ(status_of("keep.lng").st_nlink, 2u) << signo;
  }
}

extern "C" void count_signal(int) {}

TEST_F(LangFileFaultTest, IgnoredSignalsStayIgnoredAndHandlersComeBack) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGHUP, SIG_IGN);  // as under nohup
    ::signal(SIGINT, count_signal);
    ::signal(SIGTERM, SIG_DFL);
    FileFaults faults;
    faults.signal = SIGHUP;
    faults.signal_after_bytes = 17;
    const bool written = write_failing(dict, "keep.lng", faults).count == 3;
    struct sigaction hup, intr, term;
    ::sigaction(SIGHUP, nullptr, &hup);
    ::sigaction(SIGINT, nullptr, &intr);
    ::sigaction(SIGTERM, nullptr, &term);
    ::_exit((written ? 0 : 1) | (hup.sa_handler == SIG_IGN ? 0 : 2) |
            (intr.sa_handler == count_signal ? 0 : 4) |
            (term.sa_handler == SIG_DFL ? 0 : 8));
  }
  EXPECT_EQ(wait_for(pid), 0);
  EXPECT_EQ(dir.read("keep.lng"), kNew);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"keep.lng", "link.lng", "sub"}));
}

// The system would take a NUL byte for the end of the name, and so open
// another file: "keep.lng" here.
TEST_F(LangFileFaultTest, NameWithANulByteNamesNoFile) {
  const std::string name("keep.lng\0.bak", 13);
  FileReport w = write_plainly(dict, name);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(dir.read("keep.lng"), kOld);

  Dictionary loaded;
  loaded.append("old", "pair");
  FileReport r = load_language_file(posix_file_system(), loaded, name);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(loaded.size(), 0);
}

}  // namespace
}  // namespace kez
