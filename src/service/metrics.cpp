/*
 * Keeps the request and reload counts in fixed arrays and single atomics, and writes them out as
 * text on demand. request() picks one cell by path and status and one histogram slot by time;
 * render() walks the same layout, so the two must agree on it. Loads and adds are relaxed, so a
 * render during a request may show it in one count and not yet in another.
 */
#include "service/metrics.h"

#include <cstdio>

namespace kez::service {

std::size_t Metrics::path_index(std::string_view path) {
  // The last entry is left out of the search because it is the catch-all: an unlisted path such as
  // "/x" gets index 7. status_index does the same with its closing 0.
  for (std::size_t i = 0; i + 1 < kPaths.size(); ++i)
    if (kPaths[i] == path) return i;
  return kPaths.size() - 1;
}

std::size_t Metrics::status_index(int status) {
  for (std::size_t i = 0; i + 1 < kStatuses.size(); ++i)
    if (kStatuses[i] == status) return i;
  return kStatuses.size() - 1;
}

void Metrics::request(std::string_view path, int status, std::size_t bytes,
                      std::uint64_t micros) {
  // The table is flat, one row of ten statuses per path: "/lookup" (3) with 404 (3) lands in cell
  // 3 * 10 + 3 = 33.
  requests_[path_index(path) * kStatuses.size() + status_index(status)].fetch_add(
      1, std::memory_order_relaxed);
  // Finds the first bound the time does not exceed: 300 microseconds pass 100 and 250 but not 500,
  // giving slot 2. Above one second b ends at 12, the extra slot past the bounds.
  std::size_t b = 0;
  while (b < kBuckets.size() && static_cast<double>(micros) > kBuckets[b] * 1e6) ++b;
  buckets_[b].fetch_add(1, std::memory_order_relaxed);
  micros_.fetch_add(micros, std::memory_order_relaxed);
  bytes_.fetch_add(bytes, std::memory_order_relaxed);
}

void Metrics::reload(bool done) {
  (done ? reloads_ : failed_reloads_).fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::render(std::size_t pairs) const {
  const auto load = [](const std::atomic<std::uint64_t>& a) {
    return std::to_string(a.load(std::memory_order_relaxed));
  };
  std::string out =
      "# HELP kezd_requests_total Requests answered, by path and status.\n"
      "# TYPE kezd_requests_total counter\n";
  for (std::size_t p = 0; p < kPaths.size(); ++p) {
    for (std::size_t s = 0; s < kStatuses.size(); ++s) {
      const std::uint64_t n =
          requests_[p * kStatuses.size() + s].load(std::memory_order_relaxed);
      // Combinations not seen yet are left out, which keeps up to 80 lines short.
      if (n == 0) continue;
      out += "kezd_requests_total{path=\"" + std::string(kPaths[p]) + "\",status=\"" +
             (kStatuses[s] ? std::to_string(kStatuses[s]) : std::string("other")) +
             "\"} " + std::to_string(n) + "\n";
    }
  }
  out +=
      "# HELP kezd_request_duration_seconds Time from a request's arrival to its "
      "answer.\n"
      "# TYPE kezd_request_duration_seconds histogram\n";
  // Slots hold only their own requests, while the format wants running totals: slots 1, 0, 2 print
  // as 1, 1, 3. The same variable gives the final count, so it equals the +Inf bucket even if
  // requests arrive meanwhile.
  std::uint64_t count = 0;
  char bound[32];
  for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
    count += buckets_[b].load(std::memory_order_relaxed);
    if (b < kBuckets.size())
      std::snprintf(bound, sizeof bound, "%g", kBuckets[b]);
    else
      std::snprintf(bound, sizeof bound, "+Inf");
    out += "kezd_request_duration_seconds_bucket{le=\"" + std::string(bound) + "\"} " +
           std::to_string(count) + "\n";
  }
  char sum[32];
  std::snprintf(sum, sizeof sum, "%.6f",
                static_cast<double>(micros_.load(std::memory_order_relaxed)) / 1e6);
  out += "kezd_request_duration_seconds_sum " + std::string(sum) + "\n";
  out += "kezd_request_duration_seconds_count " + std::to_string(count) + "\n";
  out +=
      "# HELP kezd_response_bytes_total Bytes of the bodies answered.\n"
      "# TYPE kezd_response_bytes_total counter\n"
      "kezd_response_bytes_total " +
      load(bytes_) +
      "\n"
      "# HELP kezd_pairs Word pairs of the dictionary served.\n"
      "# TYPE kezd_pairs gauge\n"
      "kezd_pairs " +
      std::to_string(pairs) +
      "\n"
      "# HELP kezd_reloads_total Reloads of the dictionary, by result.\n"
      "# TYPE kezd_reloads_total counter\n"
      "kezd_reloads_total{result=\"ok\"} " +
      load(reloads_) + "\nkezd_reloads_total{result=\"failed\"} " +
      load(failed_reloads_) + "\n";
  return out;
}

}  // namespace kez::service
