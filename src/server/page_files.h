// kezd's page: its files, built into the program from src/server/page/, so
// that no request ever reaches the file system for them.
#pragma once

#include <span>
#include <string_view>

namespace kez {

/// One file of the page: the path it is served at, its content type and
/// its bytes.
struct PageFile {
  std::string_view path;
  std::string_view content_type;
  std::string_view body;
};

/// The page's files: "/" (index.html) and what it loads.
std::span<const PageFile> page_files();

}  // namespace kez
