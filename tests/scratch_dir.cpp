/*
 * Gives each test object a directory of its own under the system's temporary directory and removes
 * it with its contents when the object dies. `InScratchDir` also makes it the current directory
 * for as long as it lives.
 */
#include "scratch_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kez::test {

ScratchDir::ScratchDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/kez-test-XXXXXX";
  // `mkdtemp` replaces the six X in place, so `base` then holds the real name.
  if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Directories made read-only by a test must be removable again.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // An entry is visited before the iterator descends into it, so access is restored in time.
    // Links are left out because `permissions` would follow them to their targets.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& content) const {
  std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
  f << content;
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream f(file(name), std::ios::binary);
  std::ostringstream s;
  // A missing file reads as an empty string.
  s << f.rdbuf();
  return s.str();
}

bool ScratchDir::exists(const std::string& name) const {
  std::error_code ec;
  // The link itself is examined, so a dangling one exists.
  return std::filesystem::exists(std::filesystem::symlink_status(file(name), ec));
}

std::vector<std::string> ScratchDir::list() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

InScratchDir::InScratchDir() : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path());
}

InScratchDir::~InScratchDir() {
  std::filesystem::current_path(previous_);
}

}  // namespace kez::test
