// Stream translation by the built binary: real files, devices and pipes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace kez::test {
namespace {

const std::string kSep = "\n------------\n";
const std::string kHead = kSep + "reading default dictionary, kez.lng\n2 words read\n";

class StreamE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("kez.lng", "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n");
    dir.write("in", "hello friend\r\nfriend");
  }
  ScratchDir dir;
};

TEST_F(StreamE2eTest, FileToFileAndStandardInputToStandardOutput) {
  Stdin in;
  in.text = "friend\nhello";
  Result r = run_kez(dir.path(), {"-q", "-o", "out", "-i", "in", "-i", "-"}, in);
  EXPECT_EQ(r.out, kHead + "zaka \nneke \n" + kSep);
  EXPECT_EQ(dir.read("out"), "neke zaka \nzaka \n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(StreamE2eTest, DirectoryAsInputCountsAsNotOpened) {
  ::mkdir(dir.file("adir").c_str(), 0755);
  Stdin in;
  in.text = "hello\n";
  Result r = run_kez(dir.path(), {"-q", "-i", "adir"}, in);
  EXPECT_EQ(r.out, kHead + "error - INPUT: adir not opened\nneke \n\n" + kSep);
  EXPECT_EQ(r.status, 1);
}

TEST_F(StreamE2eTest, StandardInputFromADirectoryEndsAtOnce) {
  Stdin in;
  in.from_path = dir.path();
  Result r = run_kez(dir.path(), {"-q", "-i", "-"}, in);
  EXPECT_EQ(r.out, kHead + "\n" + kSep);
  EXPECT_EQ(r.status, 1);
}

TEST_F(StreamE2eTest, FullOutputDeviceIsReportedOnce) {
  Result r = run_kez(dir.path(), {"-q", "-o", "/dev/full", "-i", "in"});
  EXPECT_EQ(r.out, kHead + "error - OUTPUT: /dev/full not written\n" + kSep);
  EXPECT_EQ(r.status, 1);
}

TEST_F(StreamE2eTest, MegabyteLineThroughAPipe) {
  std::string word(1'000'000, 'x');
  Stdin in;
  in.text = "hello " + word + " friend\n";
  Result r = run_kez(dir.path(), {"-q", "-i", "-"}, in);
  EXPECT_EQ(r.out, kHead + "neke [" + word + "] zaka \n\n" + kSep);
}

TEST_F(StreamE2eTest, ClosedStandardStreamsTakeNoFileNumbers) {
  dir.write("other.lng", "\"moon\", \"lun\"\n");
  Stdin closed;
  closed.closed = true;
  Result r = run_kez(dir.path(), {"-q", "-f", "other.lng", "-i", "-", "moon"}, closed);
  EXPECT_EQ(r.out, kHead + "\n--read 1 words from other.lng ----------\n\nlun " + kSep);
  EXPECT_EQ(r.status, 0);

  r = run_kez(dir.path(), {"-q", "-o", "out", "-i", "in"}, {}, kClosed);
  EXPECT_EQ(dir.read("out"), "neke zaka \nzaka \n");
  EXPECT_EQ(r.err, "error - OUTPUT: standard output not written\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace kez::test
