/*
 * Settles on a file name first and loads it second, so whatever the load reports concerns the name
 * finally chosen.
 */
#include "core/default_dictionary.h"

#include <cerrno>
#include <filesystem>

#include "install_layout.h"

namespace kez {

std::string installed_dictionary_path(const std::string& program_path) {
  const std::size_t slash = program_path.rfind('/');
  // Without a slash there is no directory to start from; the empty result makes the caller keep
  // the default name.
  if (slash == std::string::npos) return {};
  // The program's directory holds no link, so ".." after it is its parent.
  const std::filesystem::path bin = program_path.substr(0, slash + 1);
  return (bin / KEZ_SAMPLE_FROM_BINDIR).lexically_normal().string();
}

std::string default_dictionary_file(FileSystem& fs, const std::string& program_path) {
  FileInfo info;
  // Only ENOENT lets the search go on: a file that fails with another error, such as EACCES, keeps
  // its place.
  if (fs.identify(language_path(kDefaultFile), info).code() != ENOENT)
    return std::string(kDefaultFile);
  std::string installed = installed_dictionary_path(program_path);
  if (installed.empty() || !fs.identify(installed, info).ok())
    return std::string(kDefaultFile);
  return installed;
}

DefaultLoad load_default_dictionary(FileSystem& fs, Dictionary& dict,
                                    const std::string& program_path) {
  DefaultLoad loaded{.name = default_dictionary_file(fs, program_path)};
  loaded.report = load_language_file(fs, dict, loaded.name);
  return loaded;
}

}  // namespace kez
