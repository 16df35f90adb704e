// The web service on arbitrary requests: the bytes are a request as it comes
// over the wire (a request line, headers up to an empty line, a body), cut
// apart as a server would and handed to the service. Whatever they hold, the
// service answers with a status it gives and, for JSON answers, JSON; a
// translation's untranslated words lie within its text; and a request with
// a body too long, or a Host not allowed, is refused from its head alone,
// as the whole request is.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "service/service.h"

namespace {

using kez::service::HttpRequest;
using kez::service::Service;
using nlohmann::json;

Service& the_service() {
  static Service s = [] {
    kez::Dictionary dict(kez::Dictionary::kUnbounded);
    for (const auto& [e, g] : {std::pair{"hello", "zoxi"},
                               {"Hello", "Zoxa"},
                               {"new york", "nyork"},
                               {"café", "kafa"},
                               {"don't", "nae"},
                               {"\xff", "bad\xfe"},
                               {"world", "mondo"}})
      dict.append(e, g);
    kez::service::ServiceOptions o;
    o.max_bytes = 512;
    o.hosts = {"localhost", "127.0.0.1"};
    o.cors_origin = "*";
    return Service(o, kez::service::ServedDictionary::make(std::move(dict), "fuzz.lng"));
  }();
  return s;
}

/// The next line of `text` without its CR LF or LF, taken off `text`.
std::string_view take_line(std::string_view& text) {
  const std::size_t lf = text.find('\n');
  std::string_view line = text.substr(0, lf);
  text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

KEZ_FUZZ_TARGET(service) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  HttpRequest request;
  const std::string_view first = take_line(text);
  const std::size_t space = first.find(' ');
  request.method = std::string(first.substr(0, space));
  if (space != std::string_view::npos) {
    const std::string_view rest = first.substr(space + 1);
    request.target = std::string(rest.substr(0, rest.find(' ')));
  }
  while (!text.empty()) {
    const std::string_view header = take_line(text);
    if (header.empty()) break;
    const std::size_t colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = header.substr(colon + 1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    const std::string_view name = header.substr(0, colon);
    if (name == "Host") {
      request.host = std::string(value);
      request.has_host = true;
    } else if (name == "Content-Type") {
      request.content_type = std::string(value);
    }
  }
  request.body = std::string(text);

  const auto r = the_service().handle(request);
  bool known = false;
  for (const int s : {200, 204, 400, 404, 405, 413, 421, 500})
    known = known || r.status == s;
  kez::fuzz::check(known, "a status the service gives");
  kez::fuzz::check(r.status != 500, "no request fails the service");
  if (r.content_type == "application/json") {
    const json body = json::parse(r.body, nullptr, false);
    kez::fuzz::check(!body.is_discarded(), "a JSON answer parses");
    if (r.status == 200 && body.is_object() && body.contains("unknown") &&
        body["translatedText"].is_string()) {
      // Each untranslated word within the text, in UTF-16 units.
      std::size_t units = 0;
      for (const unsigned char c : body["translatedText"].get<std::string>())
        units += (c & 0xC0) != 0x80 ? ((c & 0xF8) == 0xF0 ? 2 : 1) : 0;
      std::size_t last = 0;
      for (const json& span : body["unknown"]) {
        const std::size_t start = span[0], length = span[1];
        kez::fuzz::check(start >= last && start + length <= units,
                         "untranslated words in order, within the text");
        last = start + length;
      }
    }
  }
  // What the head settles is settled the same way by the head alone.
  const auto early = the_service().answer_head(request, request.body.size());
  if (early)
    kez::fuzz::check(early->status == r.status, "the head's answer is the answer");
}
