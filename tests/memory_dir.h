// A directory of files in memory, for front-end tests: what ScratchDir is on
// the disk, without the disk.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "doubles/memory_file_system.h"

namespace kez::test {

/// The root directory of a file system in memory, with the calls of
/// `ScratchDir`. Front ends run on `fs`, and name its files by `file`.
class MemoryDir {
 public:
  /// The file system the files live in.
  MemoryFileSystem fs;

  /// The directory's path without its closing "/": empty, for the root.
  std::string path() const { return {}; }
  /// The path of `name` inside the directory.
  std::string file(std::string_view name) const { return "/" + std::string(name); }
  /// Creates (or replaces) `name` with the bytes `content`.
  void write(std::string_view name, std::string_view content) {
    fs.put(file(name), content);
  }
  /// Makes the directory `name`.
  void make_directory(std::string_view name) {
    fs.make_directory(file(name));
    directories_.emplace_back(name);
  }
  /// The bytes of `name`; empty when there is no such file.
  std::string read(std::string_view name) const {
    return fs.get(file(name)).value_or("");
  }
  /// True when the file `name` exists.
  bool exists(std::string_view name) const { return fs.get(file(name)).has_value(); }
  /// True when `name` is a directory.
  bool is_directory(std::string_view name) {
    FileInfo info;
    return fs.identify(file(name), info).ok() && info.type == FileType::directory;
  }
  /// The names of the files and directories made here, sorted.
  std::vector<std::string> list() const {
    std::vector<std::string> names = directories_;
    for (const std::string& path : fs.files()) names.push_back(path.substr(1));
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::vector<std::string> directories_;
};

}  // namespace kez::test
