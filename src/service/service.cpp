#include "service/service.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>

#include "core/ascii_case.h"
#include "core/text/kept_text.h"
#include "core/text/unicode.h"
#include "service/dictionary_file.h"

namespace kez::service {
namespace {

using nlohmann::json;

/// JSON as the answers write it: UTF-8, with bytes that are not UTF-8 (which
/// a dictionary's texts may hold) written as U+FFFD.
std::string dump(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

/// Appends `text` to `out` as a JSON string, as `dump` writes it: quotes,
/// backslashes and control characters escaped, other characters as they
/// are, and each byte that is not UTF-8 as U+FFFD. Long translations are
/// written this way, a run of plain bytes at a time.
void append_json_string(std::string_view text, std::string& out) {
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = true;
    plain['"'] = plain['\\'] = false;
    return plain;
  }();
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t run = at;
    while (run < text.size() && kPlain[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text, at, run - at);
    if (run == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[run]);
    at = run + 1;
    if (c >= 0x80) {
      const unicode::Char u = unicode::decode(text, run);
      if (u.valid) {
        out.append(text, run, u.size);
        at = run + u.size;
      } else {
        out += "\xEF\xBF\xBD";
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out += '"';
}

HttpResponse answer(int status, const json& body) {
  HttpResponse r;
  r.status = status;
  r.body = dump(body);
  return r;
}

HttpResponse error(int status, std::string_view message) {
  return answer(status, json{{"error", message}});
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// `text` percent-decoded, with "+" as a space when `plus` says so; a "%"
/// not followed by two hex digits stays as it is.
std::string percent_decoded(std::string_view text, bool plus) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      const int hi = hex_digit(text[i + 1]);
      const int lo = hex_digit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += plus && c == '+' ? ' ' : c;
  }
  return out;
}

/// The fields of an application/x-www-form-urlencoded text.
Fields form_fields(std::string_view text) {
  Fields fields;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view field = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (field.empty()) continue;
    const std::size_t eq = field.find('=');
    fields.emplace_back(percent_decoded(field.substr(0, eq), true),
                        eq == std::string_view::npos
                            ? std::string()
                            : percent_decoded(field.substr(eq + 1), true));
  }
  return fields;
}

/// The media type of a Content-Type header, in lower case, without its
/// parameters.
std::string media_type(std::string_view content_type) {
  std::string type(content_type.substr(0, content_type.find(';')));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.erase(0, 1);
  return folded_ascii(type);
}

/// Fields as a JSON object: a name given more than once becomes an array.
json object_of(const Fields& fields) {
  json object = json::object();
  for (const auto& [name, value] : fields) {
    if (!object.contains(name)) {
      object[name] = value;
    } else {
      json& kept = object[name];
      if (!kept.is_array()) kept = json::array({kept});
      kept.push_back(value);
    }
  }
  return object;
}

/// Reads a request's parameters, its JSON body or its form, into `object`
/// as a JSON object; the answer that refuses them, or nothing.
std::optional<HttpResponse> read_params(const HttpRequest& request, json& object) {
  if (!unicode::is_valid_utf8(request.body)) {
    return error(400, "the request is not valid UTF-8");
  }
  const std::string type = media_type(request.content_type);
  // A JSON object sent as a form (curl -d '{...}' without a type) is taken
  // as the JSON it is: no form field's name begins with a brace.
  const bool json_as_form =
      type == "application/x-www-form-urlencoded" &&
      request.body.find_first_not_of(" \t\r\n") == request.body.find('{') &&
      request.body.find('{') != std::string::npos;
  if ((type == "application/x-www-form-urlencoded" && !json_as_form) ||
      type == "multipart/form-data") {
    Fields fields =
        type == "multipart/form-data" ? request.form : form_fields(request.body);
    for (const auto& [name, value] : fields) {
      if (!unicode::is_valid_utf8(name) || !unicode::is_valid_utf8(value)) {
        return error(400, "the request is not valid UTF-8");
      }
    }
    object = object_of(fields);
    return std::nullopt;
  }
  if (request.body.empty()) {
    object = json::object();
    return std::nullopt;
  }
  try {
    object = json::parse(request.body.data(), request.body.data() + request.body.size());
  } catch (const json::out_of_range&) {
    return error(400, "the body holds a number too large to read");
  } catch (const json::exception&) {
    return error(400, "the body is not valid JSON");
  }
  if (!object.is_object()) return error(400, "the body is not a JSON object");
  return std::nullopt;
}

/// The value of the string field `name`, nothing when it is missing, or the
/// answer refusing another type.
struct StringField {
  std::optional<std::string> value;
  std::optional<HttpResponse> refused;
};

StringField string_field(const json& object, const char* name) {
  StringField f;
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return f;
  if (!it->is_string()) {
    f.refused = error(400, std::string("Invalid request: ") + name + " must be a string");
    return f;
  }
  f.value = it->get<std::string>();
  return f;
}

const Language* language(std::string_view code) {
  for (const Language& l : kLanguages)
    if (l.code == code) return &l;
  return nullptr;
}

/// The texts of a request's `q`: a string, or an array of strings.
struct Texts {
  std::vector<std::string> texts;
  bool array = false;
  std::optional<HttpResponse> refused;
};

Texts texts_of(const json& object) {
  Texts t;
  const auto it = object.find("q");
  if (it == object.end() || it->is_null()) {
    t.refused = error(400, "Invalid request: missing q parameter");
  } else if (it->is_string()) {
    t.texts.push_back(it->get<std::string>());
  } else if (it->is_array()) {
    t.array = true;
    for (const json& e : *it) {
      if (!e.is_string()) {
        t.refused =
            error(400, "Invalid request: q must be a string or an array of strings");
        return t;
      }
      t.texts.push_back(e.get<std::string>());
    }
  } else {
    t.refused = error(400, "Invalid request: q must be a string or an array of strings");
  }
  return t;
}

/// How sure the service is of a text's language: for each language, the
/// share of the text's words its column knows, in percent.
struct Guess {
  const Language* language = &kLanguages[0];
  int confidence = 0;
  int shares[2] = {0, 0};
};

Guess guess(const ServedDictionary& dict, std::string_view text) {
  // The words that hold a letter, as the translation counts its misses: all
  // of them with no pair to match.
  static const std::shared_ptr<const WordForms> none = [] {
    Dictionary empty;
    return WordForms::build(CompiledDictionary::compile(empty, Mode::english),
                            KeyUse::exact_then_folded);
  }();
  Guess g;
  const std::size_t words = translate_kept(none, text, true).misses.size();
  if (words == 0) return g;
  for (int c = 0; c < 2; ++c) {
    const Mode mode = c == 0 ? Mode::english : Mode::galactic;
    const std::size_t missed =
        translate_kept(dict.forms(mode, KeyUse::exact_then_folded), text, true)
            .misses.size();
    const std::size_t known = words - std::min(missed, words);
    g.shares[c] = static_cast<int>(
        std::lround(100.0 * static_cast<double>(known) / static_cast<double>(words)));
  }
  const int best = g.shares[1] > g.shares[0] ? 1 : 0;
  g.language = &kLanguages[best];
  g.confidence = g.shares[best];
  return g;
}

json detected(const Guess& g) {
  return json{{"confidence", g.confidence}, {"language", g.language->code}};
}

HttpResponse translate(const ServedDictionary& dict, const HttpRequest& request) {
  json o;
  if (auto refused = read_params(request, o)) return *refused;
  Texts q = texts_of(o);
  if (q.refused) return *q.refused;

  StringField source = string_field(o, "source"), target = string_field(o, "target"),
              format = string_field(o, "format"), cased = string_field(o, "case"),
              direction = string_field(o, "direction");
  for (const StringField* f : {&source, &target, &format, &cased, &direction})
    if (f->refused) return *f->refused;
  if (format.value && *format.value != "text")
    return *format.value == "html"
               ? error(400, "Invalid request: format html is not supported yet")
               : error(400, "Invalid request: format takes text or html");
  KeyUse keys = KeyUse::exact_then_folded;
  if (cased.value) {
    if (*cased.value == "fold")
      keys = KeyUse::folded_only;
    else if (*cased.value == "strict")
      keys = KeyUse::exact_only;
    else if (*cased.value != "smart")
      return error(400, "Invalid request: case takes smart, fold or strict");
  }
  bool unknown = false;
  if (const auto it = o.find("unknown"); it != o.end() && !it->is_null()) {
    if (it->is_boolean())
      unknown = it->get<bool>();
    else if (it->is_string() && (*it == "true" || *it == "false"))
      unknown = *it == "true";
    else
      return error(400, "Invalid request: unknown takes true or false");
  }
  const bool word_by_word = direction.value && *direction.value == "auto";
  if (direction.value && !word_by_word)
    return error(400, "Invalid request: direction takes auto");

  // The languages: both named, known and not the same, except that word by
  // word translation needs neither.
  const Language* from = nullptr;
  const Language* to = nullptr;
  const bool detect = source.value && *source.value == "auto";
  if (source.value && !detect && !(from = language(*source.value)))
    return error(
        400, "Invalid request: source language " + *source.value + " is not supported");
  if (target.value && !(to = language(*target.value)))
    return error(
        400, "Invalid request: target language " + *target.value + " is not supported");
  if (!word_by_word) {
    if (!source.value) return error(400, "Invalid request: missing source parameter");
    if (!target.value) return error(400, "Invalid request: missing target parameter");
    if (from == to)
      return error(400, "Invalid request: source and target are the same language");
  }
  // The texts are read in the language the target is not.
  const Mode mode = word_by_word               ? Mode::automatic
                    : to->column == kGalColumn ? Mode::english
                                               : Mode::galactic;
  const auto forms = dict.forms(mode, keys);

  // The answer's keys in the order `dump` gives them; the translations,
  // which may be long, are written straight into it.
  json spans = json::array(), languages = json::array();
  std::string texts = q.array ? "[" : "";
  for (const std::string& text : q.texts) {
    KeptTranslation t = translate_kept(forms, text, unknown);
    if (unknown) spans.push_back(utf16_spans(t.text, t.misses));
    if (detect) languages.push_back(detected(guess(dict, text)));
    if (texts.size() > 1) texts += ',';
    append_json_string(t.text, texts);
  }
  if (q.array) texts += ']';
  HttpResponse r;
  r.body = "{";
  if (detect)
    r.body += "\"detectedLanguage\":" + dump(q.array ? languages : languages[0]) + ",";
  r.body += "\"translatedText\":" + texts;
  if (unknown) r.body += ",\"unknown\":" + dump(q.array ? spans : spans[0]);
  r.body += "}";
  return r;
}

HttpResponse detect_language(const ServedDictionary& dict, const HttpRequest& request) {
  json o;
  if (auto refused = read_params(request, o)) return *refused;
  Texts q = texts_of(o);
  if (q.refused) return *q.refused;
  std::string text;
  for (const std::string& t : q.texts) (text += t) += '\n';
  const Guess g = guess(dict, text);
  const int other = g.language == &kLanguages[0] ? 1 : 0;
  return answer(200,
                json::array({detected(g), json{{"confidence", g.shares[other]},
                                               {"language", kLanguages[other].code}}}));
}

HttpResponse languages() {
  json list = json::array();
  for (const Language& l : kLanguages) {
    json targets = json::array();
    for (const Language& t : kLanguages)
      if (&t != &l) targets.push_back(t.code);
    list.push_back(json{{"code", l.code}, {"name", l.name}, {"targets", targets}});
  }
  return answer(200, list);
}

/// The value of the query field `name`, or nothing.
std::optional<std::string> query_field(const Fields& query, std::string_view name) {
  for (const auto& [n, v] : query)
    if (n == name) return v;
  return std::nullopt;
}

HttpResponse lookup(const ServedDictionary& dict, const Fields& query) {
  const auto word = query_field(query, "word");
  if (!word || word->empty())
    return error(400, "Invalid request: missing word parameter");
  if (!unicode::is_valid_utf8(*word)) return error(400, "the request is not valid UTF-8");
  json body = json::object();
  body["word"] = *word;
  for (const Language& l : kLanguages) {
    json list = json::array();
    for (const LookupMatch& m : dict.lookup(*word, l.column)) {
      const Pair& pair = dict.dictionary().pairs()[m.pair];
      list.push_back(json{{"english", pair.english},
                          {"galactic", pair.galactic},
                          {"match", m.match == Match::exact ? "exact" : "folded"},
                          {"winner", m.winner}});
    }
    body[l.column == kEngColumn ? "english" : "galactic"] = list;
  }
  return answer(200, body);
}

HttpResponse suggest(const ServedDictionary& dict, const Fields& query) {
  const auto prefix = query_field(query, "prefix");
  if (!prefix) return error(400, "Invalid request: missing prefix parameter");
  if (!unicode::is_valid_utf8(*prefix))
    return error(400, "the request is not valid UTF-8");
  const std::string code = query_field(query, "source").value_or("en");
  const Language* l = language(code);
  if (!l)
    return error(400, "Invalid request: source language " + code + " is not supported");
  json list = json::array();
  for (const std::string_view text : dict.suggest(*prefix, l->column, 20))
    list.push_back(text);
  return answer(200, list);
}

/// What a request's handler has at hand.
struct Call {
  Service& service;
  const ServedDictionary& dict;
  const HttpRequest& request;
  const Fields& query;
};

HttpResponse health(Call& c) {
  return answer(200, json{{"status", "ok"},
                          {"pairs", c.dict.pairs()},
                          {"editing", c.service.options().edits != nullptr}});
}

HttpResponse metrics(Call& c) {
  HttpResponse m;
  m.content_type = "text/plain; version=0.0.4; charset=utf-8";
  m.body = c.service.metrics().render(c.dict.pairs());
  return m;
}

/// True when `given` is `token`, in a time that tells nothing of where
/// they differ.
bool same_token(std::string_view given, std::string_view token) {
  unsigned char differ = given.size() == token.size() ? 0 : 1;
  for (std::size_t i = 0; i < given.size(); ++i)
    differ |= static_cast<unsigned char>(given[i] ^
                                         (token.empty() ? 0 : token[i % token.size()]));
  return differ == 0;
}

HttpResponse add_pair(Call& c) {
  const ServiceOptions& o = c.service.options();
  if (!o.edits) return error(404, "no such path: /pairs");
  // 401 asks for the token, of the one scheme taken.
  const auto unauthorized = [](std::string_view why) {
    HttpResponse r = error(401, why);
    r.headers.emplace_back("WWW-Authenticate", "Bearer");
    return r;
  };
  if (!c.request.authorization)
    return unauthorized("adding a pair needs the editing token");
  std::string_view given = *c.request.authorization;
  constexpr std::string_view kBearer = "Bearer ";
  if (!starts_with(given, kBearer, Case::fold))
    return unauthorized("adding a pair needs the editing token as a Bearer token");
  given.remove_prefix(kBearer.size());
  if (!same_token(given, o.edit_token))
    return error(403, "the editing token is not this one");
  json body;
  if (auto refused = read_params(c.request, body)) return *refused;
  const StringField english = string_field(body, "english"),
                    galactic = string_field(body, "galactic");
  for (const StringField* f : {&english, &galactic})
    if (f->refused) return *f->refused;
  if (!english.value || !galactic.value)
    return error(400, "Invalid request: a pair needs english and galactic");
  const FileOutcome added = o.edits->add(*english.value, *galactic.value);
  if (!added.dict)
    return added.bad_text ? error(400, "Invalid request: " + added.why_not)
                          : error(500, o.edits->name() + ": " + added.why_not +
                                           ": the pair was not added");
  const std::size_t pairs = added.dict->pairs();
  c.service.replace(added.dict);
  return answer(
      201,
      json{{"english", *english.value}, {"galactic", *galactic.value}, {"pairs", pairs}});
}

/// A path the service answers: the methods it takes, whether it reads a
/// body, and its handler.
struct Route {
  std::string_view path;
  std::string_view methods;  // as the Allow header gives them
  bool post;
  HttpResponse (*handler)(Call& c);
};
constexpr Route kRoutes[] = {
    {"/translate", "POST", true, [](Call& c) { return translate(c.dict, c.request); }},
    {"/detect", "POST", true, [](Call& c) { return detect_language(c.dict, c.request); }},
    {"/languages", "GET, HEAD", false, [](Call&) { return languages(); }},
    {"/lookup", "GET, HEAD", false, [](Call& c) { return lookup(c.dict, c.query); }},
    {"/suggest", "GET, HEAD", false, [](Call& c) { return suggest(c.dict, c.query); }},
    {"/health", "GET, HEAD", false, health},
    {"/metrics", "GET, HEAD", false, metrics},
    {"/pairs", "POST", true, add_pair},
};
/// The route of the files served as they are.
constexpr Route kFileRoute = {"", "GET, HEAD", false, nullptr};

/// The route of `path`, among the service's own and the files served.
const Route* route(std::string_view path, const ServiceOptions& options) {
  for (const Route& r : kRoutes)
    if (r.path == path) return &r;
  for (const StaticFile& f : options.files)
    if (f.path == path) return &kFileRoute;
  return nullptr;
}

bool takes(const Route& r, std::string_view method) {
  return r.post ? method == "POST" : method == "GET" || method == "HEAD";
}

/// The host of a Host header, without its port, in lower case.
std::string host_name(std::string_view host) {
  std::string name;
  if (host.starts_with('[')) {
    name = std::string(host.substr(0, host.find(']') + 1));
  } else {
    name = std::string(host.substr(0, host.rfind(':')));
    if (std::count(host.begin(), host.end(), ':') > 1) name = std::string(host);
  }
  return folded_ascii(name);
}

/// The answer to a request to `path` (of route `r`, null for none) that its
/// head alone settles, or nothing.
std::optional<HttpResponse> refused_head(const ServiceOptions& options,
                                         const HttpRequest& head, const std::string& path,
                                         const Route* r, std::uint64_t content_length) {
  if (!options.hosts.empty()) {
    const std::string name = head.has_host ? host_name(head.host) : std::string();
    if (std::find(options.hosts.begin(), options.hosts.end(), name) ==
        options.hosts.end())
      return error(421, "the Host of the request is not one this service answers for");
  }
  if (!r || (r->path == "/pairs" && !options.edits))
    return error(404, "no such path: " + path);
  // Editing is never offered to another origin's page: no preflight of it
  // is answered.
  if (head.method == "OPTIONS" && !options.cors_origin.empty() && r->path != "/pairs") {
    HttpResponse preflight;
    preflight.status = 204;
    preflight.content_type.clear();
    preflight.headers = {{"Access-Control-Allow-Methods", std::string(r->methods)},
                         {"Access-Control-Allow-Headers", "Content-Type"},
                         {"Access-Control-Max-Age", "600"}};
    return preflight;
  }
  if (!takes(*r, head.method)) {
    HttpResponse refused = error(405, head.method + " is not a method of " + path);
    refused.headers.emplace_back("Allow", std::string(r->methods));
    return refused;
  }
  if (content_length > options.max_bytes)
    return error(413, "the request's body is longer than the " +
                          std::to_string(options.max_bytes) + " bytes allowed");
  return std::nullopt;
}

}  // namespace

std::pair<std::string, Fields> split_target(std::string_view target) {
  const std::size_t q = target.find('?');
  std::pair<std::string, Fields> split;
  split.first = percent_decoded(target.substr(0, q), false);
  if (q != std::string_view::npos) split.second = form_fields(target.substr(q + 1));
  return split;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> utf16_spans(
    std::string_view text, const std::vector<MissAt>& misses) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  spans.reserve(misses.size());
  std::uint64_t byte = 0, unit = 0;
  // The UTF-16 units of the bytes from `byte` up to `to`: one for each
  // character but those beyond the Basic Multilingual Plane, which take two,
  // and one for each byte that is not UTF-8 (a replacement character).
  const auto advance = [&](std::uint64_t to) {
    while (byte < to) {
      const unicode::Char c = unicode::decode(text, static_cast<std::size_t>(byte));
      const std::uint64_t size = c.valid ? c.size : 1;
      unit += c.valid && c.code > 0xFFFF ? 2 : 1;
      byte += size;
    }
  };
  for (const MissAt& m : misses) {
    advance(m.at);
    const std::uint64_t start = unit;
    advance(m.at + m.size);
    spans.emplace_back(start, unit - start);
  }
  return spans;
}

Service::Service(ServiceOptions options, std::shared_ptr<const ServedDictionary> dict)
    : options_(std::move(options)), dict_(std::move(dict)) {}

void Service::replace(std::shared_ptr<const ServedDictionary> dict) {
  std::lock_guard<std::mutex> lock(dict_mutex_);
  dict_.swap(dict);
}

std::shared_ptr<const ServedDictionary> Service::dictionary() const {
  std::lock_guard<std::mutex> lock(dict_mutex_);
  return dict_;
}

std::optional<HttpResponse> Service::answer_head(const HttpRequest& head,
                                                 std::uint64_t content_length) const {
  const std::string path = split_target(head.target).first;
  return refused_head(options_, head, path, route(path, options_), content_length);
}

HttpResponse Service::dispatch(const HttpRequest& request, const std::string& path,
                               const Fields& query) {
  const Route* r = route(path, options_);
  if (auto early = refused_head(options_, request, path, r, request.body.size()))
    return *early;
  if (r == &kFileRoute) {
    for (const StaticFile& f : options_.files) {
      if (f.path != path) continue;
      HttpResponse page;
      page.content_type = f.content_type;
      page.body = f.body;
      page.headers = {{"Content-Security-Policy", std::string(kContentSecurityPolicy)},
                      {"Cache-Control", "no-cache"}};
      return page;
    }
  }
  const std::shared_ptr<const ServedDictionary> dict = dictionary();
  Call call{*this, *dict, request, query};
  return r->handler(call);
}

HttpResponse Service::handle(const HttpRequest& request) {
  HttpResponse r;
  std::string path;
  try {
    auto [decoded, query] = split_target(request.target);
    path = std::move(decoded);
    r = dispatch(request, path, query);
  } catch (const std::bad_alloc&) {
    r = error(500, "out of memory");
  } catch (const std::exception&) {
    r = error(500, "the request could not be answered");
  }
  if (!options_.cors_origin.empty() && path != "/pairs") {
    r.headers.emplace_back("Access-Control-Allow-Origin", options_.cors_origin);
    if (options_.cors_origin != "*") r.headers.emplace_back("Vary", "Origin");
  }
  return r;
}

}  // namespace kez::service
