// The sample dictionary shipped with kez loads whole and is unambiguous.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/langfile.h"
#include "core/translate.h"

namespace kez {
namespace {

// Line feeds are counted here and compared with the pairs loaded further down, so the last pair
// needs one as well, and a blank or comment line in the sample file would fail the test.
TEST(SampleDictionaryTest, LoadsEveryLineWithNoWordTwice) {
  std::ifstream file(KEZ_SAMPLE_DICTIONARY, std::ios::binary);
  ASSERT_TRUE(file) << KEZ_SAMPLE_DICTIONARY;
  std::stringstream text;
  text << file.rdbuf();
  int lines = 0;
  for (char c : text.str()) lines += c == '\n';

  Dictionary dict;
  // The loader takes names relative to the current directory.
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(
      std::filesystem::path(KEZ_SAMPLE_DICTIONARY).parent_path());
  FileReport r = load_language_file(posix_file_system(), dict, "kez.lng");
  // The current directory belongs to the whole process, so it is put back before the result is
  // asserted: a failed ASSERT leaves the test at once.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(r.ok());
  EXPECT_GE(r.count, 500);
  EXPECT_EQ(r.count, lines) << "a line was skipped";

  // English is compared folded, so hello and Hello count as one word; galactic is compared as
  // written.
  std::set<std::string> eng, gal;
  for (const Pair& p : dict.pairs()) {
    std::string folded;
    for (char c : p.english) folded.push_back(static_cast<char>(std::tolower(c)));
    EXPECT_TRUE(eng.insert(folded).second) << "English twice: " << p.english;
    EXPECT_TRUE(gal.insert(std::string(p.galactic)).second)
        << "galactic twice: " << p.galactic;
  }
  // A word in both columns would have no clear direction in automatic mode.
  for (const std::string& g : gal)
    EXPECT_EQ(eng.count(g), 0u) << "galactic is English: " << g;

  std::string out;
  append_translation(out, "hello my friend, how are you today?", dict, Mode::automatic,
                     Case::respect);
  EXPECT_EQ(out.find('['), std::string::npos) << out;
}

}  // namespace
}  // namespace kez
