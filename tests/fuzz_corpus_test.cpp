// The fuzz targets' corpora, the seeds and every input that ever found a
// fault, run as plain tests by every build: each input must keep every
// property its target checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace kez::fuzz {
void run_langfile(const std::uint8_t* data, std::size_t size);
void run_lookup(const std::uint8_t* data, std::size_t size);
void run_stream(const std::uint8_t* data, std::size_t size);
void run_interactive(const std::uint8_t* data, std::size_t size);
void run_cmdline(const std::uint8_t* data, std::size_t size);
void run_text(const std::uint8_t* data, std::size_t size);
void run_glossary(const std::uint8_t* data, std::size_t size);
void run_service(const std::uint8_t* data, std::size_t size);
}  // namespace kez::fuzz

namespace kez {
namespace {

struct Target {
  const char* name;
  void (*run)(const std::uint8_t* data, std::size_t size);
};

/// Shows a target by its name in test reports.
void PrintTo(const Target& target, std::ostream* os) {
  *os << target.name;
}

class FuzzCorpusTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpusTest, EveryInputKeepsTheProperties) {
  const std::filesystem::path dir =
      std::filesystem::path(KEZ_FUZZ_CORPUS) / GetParam().name;
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << dir;
  for (const std::filesystem::path& input : inputs) {
    std::ifstream f(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(f), {}};
    SCOPED_TRACE(input.filename().string());
    // A broken property aborts with its message, failing the test.
    GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest,
                         ::testing::Values(Target{"langfile", fuzz::run_langfile},
                                           Target{"lookup", fuzz::run_lookup},
                                           Target{"stream", fuzz::run_stream},
                                           Target{"interactive", fuzz::run_interactive},
                                           Target{"cmdline", fuzz::run_cmdline},
                                           Target{"text", fuzz::run_text},
                                           Target{"glossary", fuzz::run_glossary},
                                           Target{"service", fuzz::run_service}),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kez
