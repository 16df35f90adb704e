// Language-file writes failing at every step: the old file stays as it was,
// no temporary file is left behind, and the write reports 0, not ok.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/langfile.h"
#include "scratch_dir.h"

namespace kez {
namespace {

const std::string kOld = "\"precious\", \"gem\"\n";

/// The bytes a table of the three pairs below is written as.
const std::string kNew = "\"sun\", \"tor\"\n\"moon\", \"lun\"\n\"star\", \"ess\"\n";

struct Fault {
  const char* name;
  WriteFaults faults;
};

/// Every step of a write, failed on its own.
std::vector<Fault> every_step() {
  std::vector<Fault> steps;
  auto add = [&](const char* name, auto set) {
    WriteFaults f;
    set(f);
    steps.push_back({name, f});
  };
  add("create", [](WriteFaults& f) { f.fail_create = true; });
  add("mode", [](WriteFaults& f) { f.fail_mode = true; });
  add("first byte", [](WriteFaults& f) { f.fail_after_bytes = 0; });
  add("second byte", [](WriteFaults& f) { f.fail_after_bytes = 1; });
  add("mid-line", [](WriteFaults& f) { f.fail_after_bytes = 17; });
  add("last byte", [](WriteFaults& f) { f.fail_after_bytes = kNew.size() - 1; });
  add("sync", [](WriteFaults& f) { f.fail_sync = true; });
  add("close", [](WriteFaults& f) { f.fail_close = true; });
  add("rename", [](WriteFaults& f) { f.fail_rename = true; });
  return steps;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class FaultLangFileTest : public ::testing::Test {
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

TEST_F(FaultLangFileTest, EveryFailedStepKeepsTheOldFileAndLeavesNoTemporary) {
  const std::vector<std::string> before = state();
  for (const Fault& fault : every_step()) {
    for (const char* target : {"keep.lng", "new.lng", "link.lng", "sub/new.lng"}) {
      FileCount w = write_dict(dict, target, fault.faults);
      EXPECT_FALSE(w.ok) << fault.name << " " << target;
      EXPECT_EQ(w.count, 0) << fault.name << " " << target;
      EXPECT_EQ(state(), before) << fault.name << " " << target;
    }
  }
}

TEST_F(FaultLangFileTest, WithoutAFaultEveryTargetGetsTheTable) {
  WriteFaults exact;
  exact.fail_after_bytes = kNew.size();  // the limit is the whole file: no failure
  for (const char* target : {"keep.lng", "new.lng", "link.lng"}) {
    FileCount w = write_dict(dict, target, exact);
    EXPECT_TRUE(w.ok) << target;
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

TEST_F(FaultLangFileTest, DeviceWrittenInPlaceReportsItsFailures) {
  const std::string null = "../../../../../../../../../../../../dev/null";
  for (const Fault& fault : every_step()) {
    if (fault.faults.fail_mode || fault.faults.fail_sync || fault.faults.fail_rename)
      continue;  // steps of a replacement only
    FileCount w = write_dict(dict, null, fault.faults);
    EXPECT_FALSE(w.ok) << fault.name;
    EXPECT_EQ(w.count, 0) << fault.name;
  }
  EXPECT_EQ(write_dict(dict, null).count, 3);
}

// The system would take a NUL byte for the end of the name, and so open
// another file: "keep.lng" here.
TEST_F(FaultLangFileTest, NameWithANulByteNamesNoFile) {
  const std::string name("keep.lng\0.bak", 13);
  FileCount w = write_dict(dict, name);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(dir.read("keep.lng"), kOld);

  Dictionary loaded;
  loaded.append("old", "pair");
  FileCount r = read_dict(loaded, name);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(loaded.wcount(), 0);
  EXPECT_EQ(loaded.curfile(), name);
}

}  // namespace
}  // namespace kez
