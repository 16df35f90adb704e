// A scratch directory for tests that touch files.
#pragma once

#include <string>
#include <vector>

namespace kez::test {

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  /// The path of `name` inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  /// Creates (or replaces) `name` with the bytes `content`.
  void write(const std::string& name, const std::string& content) const;
  /// The bytes of `name`; empty when it cannot be read.
  std::string read(const std::string& name) const;
  /// True when `name` exists.
  bool exists(const std::string& name) const;
  /// The names in the directory, sorted.
  std::vector<std::string> list() const;

 private:
  std::string path_;
};

/// Makes a scratch directory the current directory for as long as it lives.
class InScratchDir : public ScratchDir {
 public:
  InScratchDir();
  ~InScratchDir();

 private:
  std::string previous_;
};

}  // namespace kez::test
