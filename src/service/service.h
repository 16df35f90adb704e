// The web service's requests and answers, as plain functions of the
// request: a translation API that programs already speak (translate, detect,
// languages), and the service's own (lookup, suggest, health, metrics).
// No sockets here: the server front end hands each request in and writes
// the answer out, and tests do the same in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/text_translator.h"
#include "service/http_message.h"
#include "service/metrics.h"
#include "service/served_dictionary.h"

namespace kez::service {

class DictionaryFile;

/// A file the service serves as it is (the page, its script, its style).
struct StaticFile {
  std::string path;  ///< the request path, "/" for the page
  std::string content_type;
  std::string body;
};

/// What the service allows.
struct ServiceOptions {
  /// The most bytes a request's body may have.
  std::size_t max_bytes = 1 << 20;
  /// The origin whose pages may call the service from a browser (CORS), or
  /// "*" for every origin; empty for none.
  std::string cors_origin;
  /// The names a request's Host header may give, without a port: the
  /// address listened on, "localhost" and the names allowed. Empty allows
  /// every Host.
  std::vector<std::string> hosts;
  /// The files served as they are, with a Content-Security-Policy that
  /// lets a page take nothing from elsewhere.
  std::vector<StaticFile> files;
  /// Where pairs are added (POST /pairs) with the bearer token
  /// `edit_token`; null when editing is off.
  DictionaryFile* edits = nullptr;
  std::string edit_token;
};

/// The Content-Security-Policy of the files served.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

/// A language the service translates: its code, its name, and its column.
struct Language {
  std::string_view code, name;
  Column column;
};
/// The languages, English first.
inline constexpr Language kLanguages[] = {{"en", "English", kEngColumn},
                                          {"qga", "Galactic", kGalColumn}};

/// The path of `target` without its query, and the query's fields, both
/// percent-decoded ("+" is a space in the query).
std::pair<std::string, Fields> split_target(std::string_view target);

/// Where each miss lies in `text`, in UTF-16 code units rather than bytes:
/// [start, length] pairs, as a JavaScript string indexes the text.
std::vector<std::pair<std::uint64_t, std::uint64_t>> utf16_spans(
    std::string_view text, const std::vector<MissAt>& misses);

class Service {
 public:
  /// Serves `dict` as `options` allow.
  Service(ServiceOptions options, std::shared_ptr<const ServedDictionary> dict);

  /// The answer to a request that its head alone settles (a Host not
  /// allowed, an unknown path, a method the path does not take, a body
  /// longer than allowed by its `content_length`), or nothing: the body
  /// need not be read for such a request.
  std::optional<HttpResponse> answer_head(const HttpRequest& head,
                                          std::uint64_t content_length) const;
  /// The answer to a whole request. Never throws: a failure is a 500
  /// answer.
  HttpResponse handle(const HttpRequest& request);

  /// Serves `dict` from the next request on; requests under way finish on
  /// the one they began with.
  void replace(std::shared_ptr<const ServedDictionary> dict);
  std::shared_ptr<const ServedDictionary> dictionary() const;

  Metrics& metrics() { return metrics_; }
  const ServiceOptions& options() const { return options_; }

 private:
  /// The answer to `request`, whose target is `path` and `query`.
  HttpResponse dispatch(const HttpRequest& request, const std::string& path,
                        const Fields& query);

  ServiceOptions options_;
  mutable std::mutex dict_mutex_;
  std::shared_ptr<const ServedDictionary> dict_;
  Metrics metrics_;
};

}  // namespace kez::service
