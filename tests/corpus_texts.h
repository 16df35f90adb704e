// The inputs of a fuzz target's corpus, for tests that take them as texts.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kez::test {

/// The bytes of every file in the directory `dir`, in the order of their
/// names.
inline std::vector<std::string> corpus_texts(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  std::vector<std::string> texts;
  for (const auto& input : inputs) {
    std::ifstream f(input, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(f),
                       std::istreambuf_iterator<char>());
  }
  return texts;
}

}  // namespace kez::test
