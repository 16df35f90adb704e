/*
 * Backs the fuzz targets with a failure path, readers over memory and scratch directories. The
 * first use of `home_dir()` makes one home for the process, and each `RunDir` empties and
 * re-enters the same `run` directory inside it. The pointer `home` is the shared state: the exit
 * handler and `fail` both reach the directory through it. Only one `RunDir` may be alive at a
 * time, since a second would delete the first one's files and both move the process's current
 * directory.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kez::fuzz {
namespace {

/// Removes `home_dir()` with everything in it, if it was made.
void remove_home();

}  // namespace

void fail(std::string_view what, std::string_view got, std::string_view want) {
  std::fprintf(stderr, "kez fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!got.empty() || !want.empty()) {
    std::fprintf(stderr, "  got:  %s\n  want: %s\n", escaped(got).c_str(),
                 escaped(want).c_str());
  }
  remove_home();  // an abort runs no exit handlers
  std::abort();
}

// With 5 bytes left, a piece of 3 and room for 10, successive reads give 3, 2 and then 0 bytes.
Status PieceSource::read(std::span<char> room, std::size_t& got) {
  got = std::min({room.size(), rest_.size(), piece_});
  std::copy_n(rest_.data(), got, room.data());
  rest_.remove_prefix(got);
  return {};
}

std::string_view Bytes::take(std::size_t n) {
  // Compares with what is left, as `at_ + n` could wrap round for a huge `n`; `at_` never passes
  // `size_`.
  if (n > size_ - at_) n = size_ - at_;
  std::string_view s(reinterpret_cast<const char*>(data_) + at_, n);
  at_ += n;
  return s;
}

namespace {

std::string make_home() {
  std::string base = std::filesystem::temp_directory_path().string() + "/kez-fuzz-XXXXXX";
  // `mkdtemp` replaces the X's in place, so `base` then holds the real path.
  if (!::mkdtemp(base.data())) fail("cannot make a scratch directory");
  return base;
}

/// The scratch home, once made; never destroyed, since the removal at exit
/// runs after static destructors.
const std::string* home = nullptr;

void remove_home() {
  if (!home) return;
  std::error_code ec;
  std::filesystem::remove_all(*home, ec);
}

}  // namespace

const std::string& home_dir() {
  if (!home) {
    home = new std::string(make_home());
    std::atexit(remove_home);
  }
  return *home;
}

void write_file(const std::string& path, std::string_view content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  f.close();
  // Checked after `close`, which flushes: this catches a failed open, write or flush alike.
  if (!f) fail("cannot write a scratch file");
}

RunDir::RunDir() : previous_(std::filesystem::current_path().string()) {
  const std::string run = home_dir() + "/run";
  std::error_code ec;
  std::filesystem::remove_all(run, ec);
  // Also false when `run` still exists, so a removal that failed above is caught here.
  if (!std::filesystem::create_directory(run, ec)) fail("cannot make the run directory");
  std::filesystem::current_path(run);
}

RunDir::~RunDir() {
  std::filesystem::current_path(previous_);
  const std::string run = home_dir() + "/run";
  for (const auto& entry : std::filesystem::directory_iterator(home_dir())) {
    if (entry.path().filename() != "run")
      fail("a file appeared outside the run directory", entry.path().string());
  }
  for (const auto& entry : std::filesystem::directory_iterator(run)) {
    const std::string name = entry.path().filename().string();
    // `is_regular_file` follows links, so a link to a regular file needs the second test.
    if (!entry.is_regular_file() || entry.is_symlink())
      fail("the run left something that is not a regular file", name);
    // 11 is the 5 characters of ".kez-" plus 6 more.
    if (name.size() == 11 && name.starts_with(".kez-"))
      fail("a write left its temporary file", name);
  }
  std::error_code ec;
  std::filesystem::remove_all(run, ec);
}

std::string safe_name(std::string name) {
  for (char& c : name) c = c == '/' ? '_' : c;
  if (name.starts_with(".kez-")) name[0] = '_';
  return name;
}

void RunDir::write(const std::string& name, std::string_view content) {
  write_file(name, content);
}

std::string escaped(std::string_view text) {
  std::string out;
  const std::size_t shown = text.size() < 400 ? text.size() : 400;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The backslash is escaped too, as `\x5c`, so that a literal one can't be mistaken for an
    // escape.
    if (c >= 32 && c < 127 && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace kez::fuzz
