// The POSIX file system, what the replacing write does not show of it; and
// the file system in memory that tests can use in its place.
#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/langfile.h"
#include "core/scratch_lock.h"
#include "doubles/fault_file_system.h"
#include "doubles/memory_file_system.h"
#include "platform/file_write.h"
#include "scratch_dir.h"

namespace kez {
namespace {

// The tests hand the same bare names to `dir`, to `fs` and to raw system calls, so they depend on
// the scratch directory being the working directory for as long as `dir` lives.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  test::InScratchDir dir;
  FileSystem& fs = posix_file_system();
};

TEST_F(PosixFileSystemTest, IdentifyTellsOneFileFromAnother) {
  dir.write("a", "x");
  dir.write("b", "x");
  // "hard" becomes a second name for the file of "a", which raises its link count to 2. "soft" is
  // a file of its own that merely points to "a" and adds nothing to that count.
  ASSERT_EQ(::link("a", "hard"), 0);
  ASSERT_EQ(::symlink("a", "soft"), 0);
  ::mkdir("d", 0755);
  FileInfo a, b, hard, soft, link, d, dev;
  ASSERT_TRUE(fs.identify("a", a).ok());
  ASSERT_TRUE(fs.identify("b", b).ok());
  ASSERT_TRUE(fs.identify("hard", hard).ok());
  ASSERT_TRUE(fs.identify("soft", soft).ok());
  // Without `Links::keep` the same name resolves to "a", as the call before shows; with it the
  // link itself is described, so type and id both differ.
  ASSERT_TRUE(fs.identify("soft", link, Links::keep).ok());
  ASSERT_TRUE(fs.identify("d", d).ok());
  ASSERT_TRUE(fs.identify("/dev/null", dev).ok());
  EXPECT_TRUE(a.regular());
  EXPECT_EQ(a.links, 2u);
  EXPECT_EQ(hard.id, a.id);
  EXPECT_EQ(soft.id, a.id);
  EXPECT_NE(b.id, a.id);
  EXPECT_EQ(link.type, FileType::symlink);
  EXPECT_NE(link.id, a.id);
  EXPECT_EQ(d.type, FileType::directory);
  EXPECT_EQ(dev.type, FileType::other);

  // An open file says the same as its name.
  std::unique_ptr<ReadFile> in;
  std::unique_ptr<WriteFile> out;
  FileInfo of_in, of_out;
  ASSERT_TRUE(fs.open_read("hard", in).ok());
  // Opening through "soft" follows the link, so the handle must report the id of "a" and not that
  // of the link.
  ASSERT_TRUE(fs.open_write("soft", out).ok());
  ASSERT_TRUE(in->info(of_in).ok());
  ASSERT_TRUE(out->info(of_out).ok());
  EXPECT_EQ(of_in.id, a.id);
  EXPECT_EQ(of_out.id, a.id);

  FileInfo none;
  EXPECT_EQ(fs.identify("missing", none).code(), ENOENT);
}

TEST_F(PosixFileSystemTest, OpenForWritingKeepsTheBytesAndEmptyCutsThem) {
  dir.write("old", "0123456789");
  std::unique_ptr<WriteFile> file;
  ASSERT_TRUE(fs.open_write("old", file).ok());
  ASSERT_TRUE(file->write("ab").ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(dir.read("old"), "ab23456789") << "written over, not truncated";

  ASSERT_TRUE(fs.open_write("old", file).ok());
  ASSERT_TRUE(file->empty().ok());
  // The handle is dropped without `close()`, so the cut made by `empty()` must reach the file
  // without it.
  file.reset();
  EXPECT_EQ(dir.read("old"), "");

  // `Create::never` turns a missing name into ENOENT and must leave nothing behind; the default,
  // used next, creates the file.
  EXPECT_EQ(fs.open_write("new", file, Create::never).code(), ENOENT);
  EXPECT_FALSE(dir.exists("new"));
  ASSERT_TRUE(fs.open_write("new", file).ok());
  file.reset();
  EXPECT_TRUE(dir.exists("new"));

  // A device is left as it is.
  ASSERT_TRUE(fs.open_write("/dev/null", file).ok());
  EXPECT_TRUE(file->empty().ok());
}

TEST_F(PosixFileSystemTest, ReadGivesTheBytesThenNothing) {
  dir.write("f", "hello");
  std::unique_ptr<ReadFile> file;
  ASSERT_TRUE(fs.open_read("f", file).ok());
  // The buffer is shorter than the content, so "hello" takes several reads, for example 3 bytes,
  // then 2, then 0. The 1 in `n` only gets the loop started; `read` sets it from then on, and 0
  // marks the end.
  std::vector<char> buffer(3);
  std::string got;
  for (std::size_t n = 1; n != 0;) {
    ASSERT_TRUE(file->read(buffer, n).ok());
    got.append(buffer.data(), n);
  }
  EXPECT_EQ(got, "hello");
  EXPECT_EQ(fs.open_read("missing", file).code(), ENOENT);
}

TEST_F(PosixFileSystemTest, TempFileIsRemovedUnlessCommitted) {
  dir.write("target", "old");
  std::unique_ptr<TempFile> temp;
  ASSERT_TRUE(fs.create_temp("", temp).ok());
  ASSERT_TRUE(temp->write("dropped").ok());
  // Destroying the object without a commit is what removes the temporary name; the listing would
  // show any leftover.
  temp.reset();
  EXPECT_EQ(dir.list(), std::vector<std::string>{"target"});

  ASSERT_TRUE(fs.create_temp("", temp).ok());
  ASSERT_TRUE(temp->write("new").ok());
  ASSERT_TRUE(temp->close().ok());
  ASSERT_TRUE(temp->commit("target").ok());
  // After a commit the destructor must not remove anything, so the object is destroyed before the
  // target is read.
  temp.reset();
  EXPECT_EQ(dir.read("target"), "new");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"target"});

  EXPECT_FALSE(fs.create_temp("no/such/", temp).ok());
}

TEST_F(PosixFileSystemTest, OpenForUpdateReadsBackAndReservesRoom) {
  dir.write("f", "old");
  std::unique_ptr<WriteFile> file;
  std::string bytes;
  ASSERT_TRUE(fs.open_write("f", file).ok());
  EXPECT_EQ(file->read_all(bytes).code(), EBADF) << "opened for writing only";
  ASSERT_TRUE(fs.open_update("f", file).ok());
  ASSERT_TRUE(file->read_all(bytes).ok());
  EXPECT_EQ(bytes, "old");
  // The file grows from 3 bytes to 10, the new ones reading as zeros. The smaller request that
  // follows must leave it at 10.
  ASSERT_TRUE(file->reserve(10).ok());
  ASSERT_TRUE(file->reserve(2).ok()) << "never shortens";
  // `read_all` has moved through the file, so the position is set explicitly: "X" at offset 1
  // turns "old" into "oXd", and the 7 reserved zeros stay because `close()` does not cut them.
  ASSERT_TRUE(file->seek(1).ok());
  ASSERT_TRUE(file->write("X").ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(dir.read("f"), std::string("oXd") + std::string(7, '\0'));
  ASSERT_EQ(::symlink("f", "link"), 0);
  EXPECT_EQ(fs.open_update("link", file).code(), ELOOP) << "a link is not followed";
  EXPECT_EQ(fs.open_update("missing", file).code(), ENOENT);
}

TEST_F(PosixFileSystemTest, WriteInPlaceKeepsTheFileAndCutsItToLength) {
  dir.write("f", "a much longer old text");
  ASSERT_EQ(::link("f", "other"), 0);
  FileInfo before, after;
  ASSERT_TRUE(fs.identify("f", before).ok());
  const auto content = [](FileSink& sink) { sink.put("new"); };
  ASSERT_TRUE(write_in_place(fs, "f", content).ok());
  ASSERT_TRUE(fs.identify("f", after).ok());
  // An equal id rules out a replacement by rename, and the second name "other" then sees the new
  // text too. The content shrinks from 22 bytes to 3, so a missing cut would leave old text at the
  // end.
  EXPECT_EQ(after.id, before.id);
  EXPECT_EQ(dir.read("other"), "new");
  ASSERT_TRUE(write_in_place(fs, "fresh", content).ok());
  EXPECT_EQ(dir.read("fresh"), "new");
  EXPECT_TRUE(write_in_place(fs, "/dev/null", content).ok());
}

TEST(MemoryFileSystemTest, LanguageFilesWithoutTheDisk) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.put("kez.lng", "\"sun\", \"tor\"\n"));
  Dictionary dict;
  EXPECT_EQ(load_language_file(fs, dict, "kez.lng").count, 1);
  dict.append("moon", "lun");
  EXPECT_EQ(write_language_file(fs, dict, "kez.lng").count, 2);
  // "kez.lng" and "/kez.lng" name the same file here: relative paths start at the root, and
  // `files()` lists absolute, normalized ones.
  EXPECT_EQ(fs.get("/kez.lng"), "\"sun\", \"tor\"\n\"moon\", \"lun\"\n");
  EXPECT_FALSE(write_language_file(fs, dict, "no/dir.lng").ok());
  fs.make_directory("sub");
  EXPECT_TRUE(write_language_file(fs, dict, "sub/../sub/./a.lng").ok());
  EXPECT_EQ(fs.files(), (std::vector<std::string>{"/kez.lng", "/sub/a.lng"}));

  // Every failed step leaves the old file and no temporary one.
  for (FileFaults faults :
       {FileFaults{.fail_after_bytes = 3}, FileFaults{.fail_mode = true},
        FileFaults{.fail_sync = true}, FileFaults{.fail_rename = true}}) {
    // Only the write goes through the failing wrapper; the checks use `fs` directly, so the faults
    // cannot disturb them.
    FaultFileSystem failing(fs, faults);
    Dictionary other;
    other.append("star", "ess");
    EXPECT_FALSE(write_language_file(failing, other, "kez.lng").ok());
    // Two entries mean the old sun and moon are still there; had the write gone through, the file
    // would hold star alone.
    EXPECT_EQ(load_language_file(fs, other, "kez.lng").count, 2);
    EXPECT_EQ(fs.files(), (std::vector<std::string>{"/kez.lng", "/sub/a.lng"}));
  }
}

/// Gives the file `path` of `fs` the owner `owner`.
void give(MemoryFileSystem& fs, const std::string& path, std::uint32_t owner) {
  std::unique_ptr<WriteFile> file;
  // A fatal assertion in a helper only leaves the helper, so the calling test carries on after a
  // failure here. `Create::never` keeps a mistyped path from making a new file.
  ASSERT_TRUE(fs.open_write(path, file, Create::never).ok());
  ASSERT_TRUE(file->set_owner(owner, 0).ok());
}

// A file whose owner a replacement cannot keep is written in place, and a
// failure there, before or after the first byte, leaves it as it was.
TEST(MemoryFileSystemTest, FailedWriteInPlaceLeavesTheFileAsItWas) {
  const auto content = [](FileSink& sink) { sink.put("new text, longer than the old"); };
  struct Case {
    const char* name;
    FileFaults faults;
    int error;
  };
  for (const Case& c :
       {Case{"no room", {.fail_reserve = true, .fail_owner = true}, ENOSPC},
        Case{"third byte", {.fail_after_bytes = 3, .fail_owner = true}, ENOSPC},
        Case{"sync", {.fail_owner = true, .fail_sync = true}, EIO}}) {
    MemoryFileSystem fs;
    ASSERT_TRUE(fs.put("f", "old"));
    // The owner is set through `fs` itself, since `fail_owner` makes the wrapper refuse it. That
    // refusal is what pushes `replace_file` into writing in place.
    give(fs, "f", 1234);
    FaultFileSystem failing(fs, c.faults);
    EXPECT_EQ(replace_file(failing, "f", content).code(), c.error) << c.name;
    EXPECT_EQ(fs.get("f"), "old") << c.name;
    EXPECT_EQ(fs.files(), std::vector<std::string>{"/f"}) << c.name;
  }
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.put("f", "old"));
  give(fs, "f", 1234);
  // With the owner fault alone the write succeeds, which ties the errors above to the second fault
  // of each case. The text grows from 3 bytes to 29.
  FaultFileSystem in_place(fs, {.fail_owner = true});
  EXPECT_TRUE(replace_file(in_place, "f", content).ok());
  EXPECT_EQ(fs.get("f"), "new text, longer than the old");
}

// In a sticky directory that anyone may write, only the user's own files and
// those of the directory's owner are written.
TEST(MemoryFileSystemTest, SharedDirectoryWritesOnlyTrustedFiles) {
  const auto content = [](FileSink& sink) { sink.put("new"); };
  struct Case {
    const char* name;
    std::uint32_t mode;
    std::uint32_t file_owner;
    int error;
  };
  const std::uint32_t user = 1000, dir_owner = 2000, other = 3000;
  // Refusal takes three things together: the sticky bit (01000), write permission for others
  // (0002), and a file owned by neither the user nor the directory's owner. 0777 lacks the first
  // and 01775 the second, so another user's file is written in both.
  for (const Case& c :
       {Case{"own file", 01777, user, 0},
        Case{"the directory owner's", 01777, dir_owner, 0},
        Case{"another user's", 01777, other, EACCES}, Case{"not sticky", 0777, other, 0},
        Case{"not writable by all", 01775, other, 0}}) {
    MemoryFileSystem fs;
    fs.set_user(user);
    fs.set_directory("shared", c.mode, dir_owner);
    ASSERT_TRUE(fs.put("shared/f", "old"));
    give(fs, "shared/f", c.file_owner);
    EXPECT_EQ(replace_file(fs, "shared/f", content).code(), c.error) << c.name;
    EXPECT_EQ(fs.get("shared/f"), c.error ? "old" : "new") << c.name;
  }
}

TEST(MemoryFileSystemTest, OneLockPerDirectory) {
  MemoryFileSystem fs;
  // The first lock is held by pointer so that it can be destroyed while `second` lives on. The
  // same `second` object must succeed after its earlier refusal.
  auto first = std::make_unique<ScratchLock>(fs);
  ScratchLock second(fs);
  EXPECT_TRUE(first->acquire().ok());
  EXPECT_FALSE(second.acquire().ok());
  first.reset();
  EXPECT_TRUE(second.acquire().ok());
}

}  // namespace
}  // namespace kez
