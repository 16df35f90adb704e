// The web service's requests and answers, in memory: every error and fixed
// answer byte for byte, translations against the plain reference in every
// direction and case, arrays, forms, detection, the untranslated words'
// places in UTF-16, lookup and suggestions, and the dictionary replaced.
#include "service/service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "oracle/text_reference.h"

namespace kez::service {
namespace {

using nlohmann::json;

const std::vector<oracle::TextPair> kPairs = {
    {"hello", "zoxi"},   {"world", "mondo"},     {"Hello", "Zoxa"},
    {"friend", "vamo"},  {"new york", "nyork"},  {"ice cream", "glasso"},
    {"café", "kafa"},    {"HELP", "AIDA"},       {"help", "aida"},
    {"helpful", "aidy"}, {"mondo", "world too"},
};

std::shared_ptr<const ServedDictionary> served(const std::vector<oracle::TextPair>& pairs,
                                               std::string name = "test.lng") {
  Dictionary dict(Dictionary::kUnbounded);
  for (const auto& p : pairs) dict.append(p.english, p.galactic);
  return ServedDictionary::make(std::move(dict), std::move(name));
}

ServiceOptions options() {
  ServiceOptions o;
  o.max_bytes = 4096;
  o.hosts = {"127.0.0.1", "localhost", "kez.example"};
  return o;
}

HttpRequest request(std::string method, std::string target, std::string body = "",
                    std::string type = "application/json") {
  HttpRequest r;
  r.method = std::move(method);
  r.target = std::move(target);
  r.host = "localhost:5100";
  r.has_host = true;
  r.body = std::move(body);
  r.content_type = std::move(type);
  return r;
}

HttpResponse post(const Service& s, const json& body) {
  return s.handle(request("POST", "/translate", body.dump()));
}

TEST(ServiceTest, FixedAnswersAndErrors) {
  const Service s(options(), served(kPairs));
  struct Case {
    HttpRequest req;
    int status;
    std::string body;
  };
  HttpRequest evil = request("GET", "/health");
  evil.host = "evil.example:5100";
  HttpRequest hostless = request("GET", "/health");
  hostless.has_host = false;
  hostless.host.clear();
  HttpRequest allowed = request("GET", "/health");
  allowed.host = "KEZ.example";
  const std::string invalid = "{\"q\":\"caf\xe9\",\"source\":\"en\",\"target\":\"qga\"}";
  const Case cases[] = {
      {request("GET", "/languages"), 200,
       R"([{"code":"en","name":"English","targets":["qga"]},)"
       R"({"code":"qga","name":"Galactic","targets":["en"]}])"},
      {request("GET", "/health"), 200, R"({"pairs":11,"status":"ok"})"},
      {allowed, 200, R"({"pairs":11,"status":"ok"})"},
      {evil, 421,
       R"({"error":"the Host of the request is not one this service answers for"})"},
      {hostless, 421,
       R"({"error":"the Host of the request is not one this service answers for"})"},
      {request("GET", "/nowhere"), 404, R"({"error":"no such path: /nowhere"})"},
      {request("GET", "/translate"), 405,
       R"({"error":"GET is not a method of /translate"})"},
      {request("POST", "/health"), 405, R"({"error":"POST is not a method of /health"})"},
      {request("POST", "/translate", std::string(5000, ' ')), 413,
       R"({"error":"the request's body is longer than the 4096 bytes allowed"})"},
      {request("POST", "/translate", "{\"q\": "), 400,
       R"({"error":"the body is not valid JSON"})"},
      {request("POST", "/translate", "[1]"), 400,
       R"({"error":"the body is not a JSON object"})"},
      {request("POST", "/translate", invalid), 400,
       R"({"error":"the request is not valid UTF-8"})"},
      {request("POST", "/translate", R"({"source":"en","target":"qga"})"), 400,
       R"({"error":"Invalid request: missing q parameter"})"},
      {request("POST", "/translate", R"({"q":3,"source":"en","target":"qga"})"), 400,
       R"({"error":"Invalid request: q must be a string or an array of strings"})"},
      {request("POST", "/translate", R"({"q":["a",1],"source":"en","target":"qga"})"),
       400, R"({"error":"Invalid request: q must be a string or an array of strings"})"},
      {request("POST", "/translate", R"({"q":"a","source":"fr","target":"qga"})"), 400,
       R"({"error":"Invalid request: source language fr is not supported"})"},
      {request("POST", "/translate", R"({"q":"a","source":"en","target":"xx"})"), 400,
       R"({"error":"Invalid request: target language xx is not supported"})"},
      {request("POST", "/translate", R"({"q":"a","source":"en","target":"en"})"), 400,
       R"({"error":"Invalid request: source and target are the same language"})"},
      {request("POST", "/translate", R"({"q":"a","target":"qga"})"), 400,
       R"({"error":"Invalid request: missing source parameter"})"},
      {request("POST", "/translate",
               R"({"q":"a","source":"en","target":"qga","format":"html"})"),
       400, R"({"error":"Invalid request: format html is not supported yet"})"},
      {request("POST", "/translate",
               R"({"q":"a","source":"en","target":"qga","case":"x"})"),
       400, R"({"error":"Invalid request: case takes smart, fold or strict"})"},
      {request("POST", "/translate",
               R"({"q":"a","source":"en","target":"qga","unknown":3})"),
       400, R"({"error":"Invalid request: unknown takes true or false"})"},
      {request("POST", "/translate", R"({"q":"a","direction":"sideways"})"), 400,
       R"({"error":"Invalid request: direction takes auto"})"},
      {request("GET", "/lookup"), 400,
       R"({"error":"Invalid request: missing word parameter"})"},
      {request("GET", "/suggest?prefix=h&source=xx"), 400,
       R"({"error":"Invalid request: source language xx is not supported"})"},
  };
  for (const Case& c : cases) {
    const HttpResponse r = s.handle(c.req);
    EXPECT_EQ(r.status, c.status)
        << c.req.method << " " << c.req.target << " " << c.req.body;
    EXPECT_EQ(r.body, c.body) << c.req.method << " " << c.req.target;
    EXPECT_EQ(r.content_type, "application/json");
  }
  const HttpResponse refused = s.handle(request("DELETE", "/health"));
  ASSERT_EQ(refused.headers.size(), 1u);
  EXPECT_EQ(refused.headers[0],
            std::make_pair(std::string("Allow"), std::string("GET, HEAD")));
  // A body too long is refused from its length, before it is read.
  EXPECT_EQ(s.answer_head(request("POST", "/translate"), 4097)->status, 413);
  EXPECT_FALSE(s.answer_head(request("POST", "/translate"), 4096).has_value());
}

TEST(ServiceTest, TranslationsAreThePlainReferences) {
  const Service s(options(), served(kPairs));
  const std::string texts[] = {
      "Hello, world! hello WORLD.",
      "  New York\tice  cream\n\nnew york's café, CAFÉ!",
      "HELP help Help helpful HELPFUL",
      "zoxi mondo, Zoxa vamo \xf0\x9f\x98\x80 unknown",
      "\"hello\" \\world\\ \x01\x1f\x7f\b\f\r café/",
      "",
  };
  struct Direction {
    const char* source;
    const char* target;
    oracle::TextDirection reference;
  };
  const Direction directions[] = {{"en", "qga", oracle::TextDirection::english},
                                  {"qga", "en", oracle::TextDirection::galactic}};
  const std::pair<const char*, oracle::TextCase> cases[] = {
      {"smart", oracle::TextCase::both},
      {"fold", oracle::TextCase::fold_only},
      {"strict", oracle::TextCase::exact_only}};
  for (const std::string& text : texts) {
    for (const auto& [name, reference_case] : cases) {
      for (const Direction& d : directions) {
        const HttpResponse r = post(
            s, {{"q", text}, {"source", d.source}, {"target", d.target}, {"case", name}});
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(
            json::parse(r.body)["translatedText"],
            oracle::translate_text(kPairs, text, d.reference, reference_case,
                                   oracle::TextMarks::none, oracle::TextPhrases::on))
            << text << " " << name << " " << d.source;
      }
      const HttpResponse r =
          post(s, {{"q", text}, {"direction", "auto"}, {"case", name}});
      ASSERT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(json::parse(r.body)["translatedText"],
                oracle::translate_text(kPairs, text, oracle::TextDirection::automatic,
                                       reference_case, oracle::TextMarks::none,
                                       oracle::TextPhrases::on));
    }
  }
}

TEST(ServiceTest, ArraysFormsDetectionAndUnknownWords) {
  const Service s(options(), served(kPairs));
  // An array gives an array, detection per text.
  json body = json::parse(post(s, {{"q", {"hello world", "zoxi mondo", "nothing known"}},
                                   {"source", "auto"},
                                   {"target", "qga"}})
                              .body);
  // The texts are read as English for a galactic target, whatever their
  // language turns out to be.
  EXPECT_EQ(body["translatedText"],
            json({"zoxi mondo", "zoxi world too", "nothing known"}));
  EXPECT_EQ(body["detectedLanguage"],
            json::parse(R"([{"confidence":100,"language":"en"},)"
                        R"({"confidence":100,"language":"qga"},)"
                        R"({"confidence":0,"language":"en"}])"));
  // A form, with + and %-escapes, and q twice for an array.
  const HttpResponse form = s.handle(
      request("POST", "/translate", "q=Hello+world%21&q=caf%C3%A9&source=en&target=qga",
              "application/x-www-form-urlencoded; charset=utf-8"));
  EXPECT_EQ(form.body, R"({"translatedText":["Zoxa mondo!","kafa"]})");
  // JSON sent with the form's type, as curl -d sends it.
  EXPECT_EQ(s.handle(request("POST", "/translate",
                             R"( {"q":"hello","source":"en","target":"qga"})",
                             "application/x-www-form-urlencoded"))
                .body,
            R"({"translatedText":"zoxi"})");
  const HttpResponse bad_form =
      s.handle(request("POST", "/translate", "q=caf%E9&source=en&target=qga",
                       "application/x-www-form-urlencoded"));
  EXPECT_EQ(bad_form.status, 400);
  // The words left as they were, in UTF-16 units: the emoji before them
  // takes two.
  body = json::parse(post(s, {{"q", "\xf0\x9f\x98\x80 hello zzz caf\xc3\xa9 qq 42"},
                              {"source", "en"},
                              {"target", "qga"},
                              {"unknown", true}})
                         .body);
  EXPECT_EQ(body["translatedText"], "\xf0\x9f\x98\x80 zoxi zzz kafa qq 42");
  EXPECT_EQ(body["unknown"], json::parse("[[8,3],[17,2]]"));
  // Detection alone: both languages, the likelier first.
  EXPECT_EQ(s.handle(request("POST", "/detect", R"({"q":"zoxi vamo hello"})")).body,
            R"([{"confidence":67,"language":"qga"},{"confidence":33,"language":"en"}])");
  EXPECT_EQ(s.handle(request("POST", "/detect", R"({"q":"42 !"})")).body,
            R"([{"confidence":0,"language":"en"},{"confidence":0,"language":"qga"}])");
}

TEST(ServiceTest, LookupAndSuggestions) {
  const Service s(options(), served(kPairs));
  EXPECT_EQ(json::parse(s.handle(request("GET", "/lookup?word=HeLp")).body),
            json::parse(R"({"word":"HeLp","galactic":[],"english":[
              {"english":"HELP","galactic":"AIDA","match":"folded","winner":true},
              {"english":"help","galactic":"aida","match":"folded","winner":false}]})"));
  EXPECT_EQ(json::parse(s.handle(request("GET", "/lookup?word=Hello")).body)["english"],
            json::parse(R"([
              {"english":"hello","galactic":"zoxi","match":"folded","winner":false},
              {"english":"Hello","galactic":"Zoxa","match":"exact","winner":true}])"));
  EXPECT_EQ(json::parse(s.handle(request("GET", "/lookup?word=mondo")).body)["galactic"],
            json::parse(R"([{"english":"world","galactic":"mondo","match":"exact",
                             "winner":true}])"));
  EXPECT_EQ(s.handle(request("GET", "/suggest?prefix=HEL")).body,
            R"(["hello","HELP","helpful"])");
  EXPECT_EQ(s.handle(request("GET", "/suggest?prefix=mo&source=qga")).body,
            R"(["mondo"])");
  // At most 20, in the order of their folded keys.
  std::vector<oracle::TextPair> many;
  for (int i = 0; i < 30; ++i) many.push_back({"w" + std::to_string(100 + i), "g"});
  const Service big(options(), served(many));
  const json twenty = json::parse(big.handle(request("GET", "/suggest?prefix=w1")).body);
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_EQ(twenty[0], "w100");
  EXPECT_EQ(twenty[19], "w119");
}

TEST(ServiceTest, ReplacedDictionaryServesTheNextRequest) {
  Service s(options(), served(kPairs));
  const auto held = s.dictionary();
  s.replace(served({{"hello", "salut"}}, "new.lng"));
  EXPECT_EQ(post(s, {{"q", "hello"}, {"source", "en"}, {"target", "qga"}}).body,
            R"({"translatedText":"salut"})");
  EXPECT_EQ(held->pairs(), kPairs.size());  // a request under way keeps its own
  s.metrics().request("/health", 200, 27, 150);
  s.metrics().request("/nowhere", 404, 10, 2000000);
  s.metrics().reload(true);
  const std::string m = s.handle(request("GET", "/metrics")).body;
  for (const char* line : {"kezd_requests_total{path=\"/health\",status=\"200\"} 1\n",
                           "kezd_requests_total{path=\"other\",status=\"404\"} 1\n",
                           "kezd_request_duration_seconds_bucket{le=\"0.00025\"} 1\n",
                           "kezd_request_duration_seconds_bucket{le=\"1\"} 1\n",
                           "kezd_request_duration_seconds_bucket{le=\"+Inf\"} 2\n",
                           "kezd_response_bytes_total 37\n", "kezd_pairs 1\n",
                           "kezd_reloads_total{result=\"ok\"} 1\n",
                           "kezd_reloads_total{result=\"failed\"} 0\n"})
    EXPECT_NE(m.find(line), std::string::npos) << line << m;
}

TEST(ServiceTest, TargetsAndCrossOriginCalls) {
  const auto [path, query] = split_target("/look%20up?word=caf%C3%A9+au&x&y=1%2&z=%zz");
  EXPECT_EQ(path, "/look up");
  EXPECT_EQ(query, (Fields{{"word", "café au"}, {"x", ""}, {"y", "1%2"}, {"z", "%zz"}}));
  ServiceOptions o = options();
  o.cors_origin = "https://page.example";
  const Service s(o, served(kPairs));
  const HttpResponse r = s.handle(request("GET", "/health"));
  EXPECT_EQ(r.headers, (Fields{{"Access-Control-Allow-Origin", "https://page.example"},
                               {"Vary", "Origin"}}));
  const HttpResponse preflight = s.handle(request("OPTIONS", "/translate"));
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.body, "");
  // Without an origin allowed, no preflight is answered.
  EXPECT_EQ(
      Service(options(), served(kPairs)).handle(request("OPTIONS", "/translate")).status,
      405);
}

}  // namespace
}  // namespace kez::service
