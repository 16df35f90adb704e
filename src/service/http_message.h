// An HTTP request and its answer as the service sees them: plain values that
// the server front end fills from the wire and writes back, and that tests
// make in memory.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kez::service {

/// Names and values, in the order they came.
using Fields = std::vector<std::pair<std::string, std::string>>;

/// A request: its method, its target as it came (the path and the query,
/// percent-encoded), its Host and Content-Type headers, its body, and the
/// fields of a multipart form when the front end has parsed one.
struct HttpRequest {
  std::string method;
  std::string target;
  std::string host;
  bool has_host = false;
  std::string content_type;
  /// The Authorization header, when there is one.
  std::optional<std::string> authorization;
  std::string body;
  Fields form;
};

/// An answer: its status, its content type, its body and any further
/// headers.
struct HttpResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  Fields headers;
};

}  // namespace kez::service
