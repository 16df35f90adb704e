// What the service counts of its requests, for /metrics: requests by path
// and status, a histogram of their times, the bytes answered, and the
// dictionary's reloads. Counted with atomics alone, so that requests on
// every thread count without waiting for each other.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kez::service {

class Metrics {
 public:
  /// The paths counted by name; any other is counted as "other".
  static constexpr std::array<std::string_view, 8> kPaths = {
      "/translate", "/detect", "/languages", "/lookup",
      "/suggest",   "/health", "/metrics",   "other"};
  /// The statuses counted by number; any other as "other".
  static constexpr std::array<int, 10> kStatuses = {200, 204, 400, 404, 405,
                                                    413, 421, 500, 503, 0};
  /// The upper bounds of the histogram's buckets, in seconds.
  static constexpr std::array<double, 12> kBuckets = {
      0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.5, 1.0};

  /// Counts a request to `path` answered with `status`, `bytes` of body, in
  /// `micros` microseconds.
  void request(std::string_view path, int status, std::size_t bytes,
               std::uint64_t micros);
  /// Counts a reload of the dictionary, done or failed.
  void reload(bool done);

  /// The counts in Prometheus's text format, with the number of pairs now
  /// served.
  std::string render(std::size_t pairs) const;

 private:
  static std::size_t path_index(std::string_view path);
  static std::size_t status_index(int status);

  std::array<std::atomic<std::uint64_t>, kPaths.size() * kStatuses.size()> requests_{};
  std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> buckets_{};  // + inf
  std::atomic<std::uint64_t> micros_{0}, bytes_{0}, reloads_{0}, failed_reloads_{0};
};

}  // namespace kez::service
