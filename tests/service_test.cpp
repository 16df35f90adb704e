// The web service's requests and answers, in memory: every error and fixed
// answer byte for byte, translations against the plain reference in every
// direction and case, arrays, forms, detection, the untranslated words'
// places in UTF-16, lookup and suggestions, and the dictionary replaced.
#include "service/service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "doubles/fault_file_system.h"
#include "doubles/memory_file_system.h"
#include "oracle/text_reference.h"
#include "service/dictionary_file.h"

namespace kez::service {
namespace {

using nlohmann::json;

// Eleven pairs, a count the /health answers repeat, chosen to collide. hello and Hello, and HELP
// and help, differ only in case, so table order and exact matches decide between them. mondo is
// galactic for world and also English for world too, and café has a character outside ASCII.
const std::vector<oracle::TextPair> kPairs = {
    {"hello", "zoxi"},   {"world", "mondo"},     {"Hello", "Zoxa"},
    {"friend", "vamo"},  {"new york", "nyork"},  {"ice cream", "glasso"},
    {"café", "kafa"},    {"HELP", "AIDA"},       {"help", "aida"},
    {"helpful", "aidy"}, {"mondo", "world too"},
};

// Pairs are appended in the order given, and the tests rely on it: where two entries differ only
// in case, the earlier one wins a folded match.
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

// The host carries a port while the list in options() has none, so ordinary requests also show
// that the port is ignored. has_host is separate, so a test for a missing Host must clear it too.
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

// Callers pass braces of key and value, which nlohmann::json turns into an object. dump() throws
// on text that is not UTF-8, so a request with broken bytes has to be spelled out by hand.
HttpResponse post(Service& s, const json& body) {
  return s.handle(request("POST", "/translate", body.dump()));
}

TEST(ServiceTest, FixedAnswersAndErrors) {
  Service s(options(), served(kPairs));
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
  // The byte E9 opens a three-byte sequence in UTF-8, but a quote follows it, so the text is
  // malformed although the JSON around it is well formed.
  const std::string invalid = "{\"q\":\"caf\xe9\",\"source\":\"en\",\"target\":\"qga\"}";
  // Some rows also fix the order of the checks. The 5000 spaces are not JSON either, yet the
  // answer is 413, so length is tested before parsing. /pairs is an unknown path here because
  // options() sets no edits. A known path with the wrong method gives 405, an unknown path 404.
  const Case cases[] = {
      {request("GET", "/languages"), 200,
       R"([{"code":"en","name":"English","targets":["qga"]},)"
       R"({"code":"qga","name":"Galactic","targets":["en"]}])"},
      {request("GET", "/health"), 200, R"({"editing":false,"pairs":11,"status":"ok"})"},
      {allowed, 200, R"({"editing":false,"pairs":11,"status":"ok"})"},
      {request("POST", "/pairs", "{}"), 404, R"({"error":"no such path: /pairs"})"},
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
      {request("POST", "/translate", R"({"q":"a","n":1e99999999999999999999})"), 400,
       R"({"error":"the body holds a number too large to read"})"},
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
  // Exactly 4096 bytes is still within the limit. The empty optional means the head alone settles
  // nothing and the body has to be read.
  EXPECT_FALSE(s.answer_head(request("POST", "/translate"), 4096).has_value());
}

TEST(ServiceTest, TranslationsAreThePlainReferences) {
  Service s(options(), served(kPairs));
  // The samples mix phrases split by a tab, a double space or line feeds, words that differ only
  // in case, a character of four UTF-8 bytes, and quotes, backslashes and control characters that
  // JSON has to escape.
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
  // smart tries exact matches and folded ones, while fold and strict each keep to one of the two.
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
        // Parsing first undoes the JSON escapes, so the comparison is of the text itself and not
        // of how it was escaped.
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

// The confidences work out as rounded shares of the known words. In the detection of zoxi vamo
// hello below, two words of three are galactic and one is English: 2/3 gives 67 and 1/3 gives 33.
TEST(ServiceTest, ArraysFormsDetectionAndUnknownWords) {
  Service s(options(), served(kPairs));
  // An array gives an array, detection per text.
  json body = json::parse(post(s, {{"q", {"hello world", "zoxi mondo", "nothing known"}},
                                   {"source", "auto"},
                                   {"target", "qga"}})
                              .body);
  // The texts are read as English for a galactic target, whatever their
  // language turns out to be.
  EXPECT_EQ(body["translatedText"],
            json({"zoxi mondo", "zoxi world too", "nothing known"}));
  // mondo stands in both columns, yet zoxi mondo is galactic with 100, so a word known on both
  // sides does not lower the result. A text with no known word reports en with 0, not an error.
  EXPECT_EQ(body["detectedLanguage"],
            json::parse(R"([{"confidence":100,"language":"en"},)"
                        R"({"confidence":100,"language":"qga"},)"
                        R"({"confidence":0,"language":"en"}])"));
  // A form, with + and %-escapes, and q twice for an array.
  const HttpResponse form = s.handle(
      request("POST", "/translate", "q=Hello+world%21&q=caf%C3%A9&source=en&target=qga",
              "application/x-www-form-urlencoded; charset=utf-8"));
  // The first q decodes to Hello world!. The capital Hello has an entry of its own, so the exact
  // match gives Zoxa rather than zoxi.
  EXPECT_EQ(form.body, R"({"translatedText":["Zoxa mondo!","kafa"]})");
  // JSON sent with the form's type, as curl -d sends it.
  EXPECT_EQ(s.handle(request("POST", "/translate",
                             R"( {"q":"hello","source":"en","target":"qga"})",
                             "application/x-www-form-urlencoded"))
                .body,
            R"({"translatedText":"zoxi"})");
  // %E9 decodes to a lone byte E9, so the check for UTF-8 has to see the decoded form, not the
  // plain ASCII that was sent.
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
  // Each entry is a start and a length in the translated text, not in the request. The emoji is
  // units 0 and 1 and zoxi 3 to 6, so zzz starts at 8; in the request it would start at 9. kafa
  // fills 12 to 15 and qq starts at 17. The number 42 is not reported.
  EXPECT_EQ(body["unknown"], json::parse("[[8,3],[17,2]]"));
  // Detection alone: both languages, the likelier first.
  EXPECT_EQ(s.handle(request("POST", "/detect", R"({"q":"zoxi vamo hello"})")).body,
            R"([{"confidence":67,"language":"qga"},{"confidence":33,"language":"en"}])");
  EXPECT_EQ(s.handle(request("POST", "/detect", R"({"q":"42 !"})")).body,
            R"([{"confidence":0,"language":"en"},{"confidence":0,"language":"qga"}])");
}

TEST(ServiceTest, LookupAndSuggestions) {
  Service s(options(), served(kPairs));
  // HeLp equals neither HELP nor help exactly, so both match folded and the earlier entry wins.
  EXPECT_EQ(json::parse(s.handle(request("GET", "/lookup?word=HeLp")).body),
            json::parse(R"({"word":"HeLp","galactic":[],"english":[
              {"english":"HELP","galactic":"AIDA","match":"folded","winner":true},
              {"english":"help","galactic":"aida","match":"folded","winner":false}]})"));
  // hello comes first in the table, but an exact match beats a folded one, so the later Hello
  // wins.
  EXPECT_EQ(json::parse(s.handle(request("GET", "/lookup?word=Hello")).body)["english"],
            json::parse(R"([
              {"english":"hello","galactic":"zoxi","match":"folded","winner":false},
              {"english":"Hello","galactic":"Zoxa","match":"exact","winner":true}])"));
  EXPECT_EQ(json::parse(s.handle(request("GET", "/lookup?word=mondo")).body)["galactic"],
            json::parse(R"([{"english":"world","galactic":"mondo","match":"exact",
                             "winner":true}])"));
  // The prefix matches regardless of case. hello, Hello, HELP, help and helpful all begin with it,
  // but entries that fold alike are suggested once, in the spelling that stands first in the
  // table.
  EXPECT_EQ(s.handle(request("GET", "/suggest?prefix=HEL")).body,
            R"(["hello","HELP","helpful"])");
  EXPECT_EQ(s.handle(request("GET", "/suggest?prefix=mo&source=qga")).body,
            R"(["mondo"])");
  // At most 20, in the order of their folded keys.
  std::vector<oracle::TextPair> many;
  // Numbering from 100 keeps three digits throughout, so order by text and order by number agree.
  // All thirty words begin with w1, ten more than the limit.
  for (int i = 0; i < 30; ++i) many.push_back({"w" + std::to_string(100 + i), "g"});
  Service big(options(), served(many));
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
  // The arguments are path, status, bytes and microseconds: 150 is 0.00015 s and falls under the
  // 0.00025 bound, 2000000 is 2 s and lies past the bound of 1. Buckets are cumulative, so the
  // bound 1 still counts 1 and +Inf counts 2. The bytes add up to 27 + 10 = 37. The path /nowhere
  // is counted as other, so it gets no series of its own.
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
  // Escapes are decoded in both the path and the query, and a plus in the query is a space. x has
  // no equals sign and gets an empty value. The escapes in 1%2 and %zz are incomplete or not
  // hexadecimal, so they stay as written.
  const auto [path, query] = split_target("/look%20up?word=caf%C3%A9+au&x&y=1%2&z=%zz");
  EXPECT_EQ(path, "/look up");
  EXPECT_EQ(query, (Fields{{"word", "café au"}, {"x", ""}, {"y", "1%2"}, {"z", "%zz"}}));
  ServiceOptions o = options();
  o.cors_origin = "https://page.example";
  Service s(o, served(kPairs));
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

/// A request to add a pair, with `token` as its bearer token unless empty.
HttpRequest add(const std::string& english, const std::string& galactic,
                const std::string& token = "t0ken") {
  // dump() escapes quotes, line breaks and null characters, so texts that cannot go into the file
  // still arrive as valid JSON and are not stopped by the parser.
  HttpRequest r = request("POST", "/pairs",
                          json{{"english", english}, {"galactic", galactic}}.dump());
  // An empty token sends no Authorization at all, which is answered with 401; a wrong token gives
  // 403.
  if (!token.empty()) r.authorization = "Bearer " + token;
  return r;
}

TEST(ServiceTest, PairsAreAddedToTheFileAsItStandsAndServed) {
  MemoryFileSystem files;
  files.make_directory("/d");
  // A comment, a pair, a line that holds none, and what a Ctrl-Z ends.
  files.put("/d/k.lng",
            "# mine\r\n\"hello\", \"zoxi\"\r\nstray\r\n\x1a\"after\", \"end\"\n");
  DictionaryFile file(files, "/d/k.lng", "k.lng");
  ServiceOptions o = options();
  // The service is handed a plain pointer, so the DictionaryFile is declared before it and
  // outlives it.
  o.edits = &file;
  o.edit_token = "t0ken";
  o.cors_origin = "*";
  Service s(o, file.read().dict);
  // Only hello counts: the comment and the stray line hold no pair, and reading stops at the
  // Ctrl-Z.
  EXPECT_EQ(s.handle(request("GET", "/health")).body,
            R"({"editing":true,"pairs":1,"status":"ok"})");

  struct Refused {
    HttpRequest req;
    int status;
  };
  HttpRequest lower = add("a", "b");
  lower.authorization = "bearer t0ken";
  HttpRequest basic = add("a", "b");
  basic.authorization = "Basic dDBrZW4=";
  // The two wrong bearer tokens are the right one less a character and with one more, so neither a
  // prefix nor an extension may pass. A quote, a line feed, a null or a carriage return would
  // break a quoted pair on a line of its own. The length 3 is given because a plain literal would
  // end at the null.
  const Refused refused[] = {
      {add("a", "b", ""), 401},
      {basic, 401},
      {add("a", "b", "t0ke"), 403},
      {add("a", "b", "t0ken!"), 403},
      {add("", "b"), 400},
      {add("a\"b", "c"), 400},
      {add("a", "line\nbreak"), 400},
      {add("a", std::string("n\0l", 3)), 400},
      {add("a", "cr\r"), 400},
  };
  const std::string unchanged = *files.get("/d/k.lng");
  for (const Refused& r : refused) {
    EXPECT_EQ(s.handle(r.req).status, r.status) << r.req.body;
    EXPECT_EQ(*files.get("/d/k.lng"), unchanged) << "changed by " << r.req.body;
  }
  EXPECT_EQ(s.handle(add("a", "b", "")).headers[0].first, "WWW-Authenticate");
  // Never offered to another origin's page, nor said to be.
  EXPECT_EQ(s.handle(request("OPTIONS", "/pairs")).status, 405);

  const HttpResponse added = s.handle(lower);
  EXPECT_EQ(added.status, 201);
  EXPECT_EQ(added.body, R"({"english":"a","galactic":"b","pairs":2})");
  EXPECT_TRUE(added.headers.empty());
  // Someone edits the file by hand between two additions: kept.
  std::string edited = *files.get("/d/k.lng");
  // The line goes in before the Ctrl-Z, since what follows is not read. find() has to succeed:
  // insert() throws when given npos.
  edited.insert(edited.find('\x1a'), "\"by\", \"hand\"\r\n");
  files.put("/d/k.lng", edited);
  EXPECT_EQ(s.handle(add("world", "mondo")).status, 201);
  // New pairs land before the Ctrl-Z and end in CR LF like the lines already there, while the rest
  // of the file stays byte for byte.
  EXPECT_EQ(*files.get("/d/k.lng"),
            "# mine\r\n\"hello\", \"zoxi\"\r\nstray\r\n\"a\", \"b\"\r\n"
            "\"by\", \"hand\"\r\n\"world\", \"mondo\"\r\n\x1a\"after\", \"end\"\n");
  // The pair by, hand was never sent to the service. It is translated because an addition starts
  // from the file, not from the dictionary in memory.
  EXPECT_EQ(
      post(s, {{"q", "hello world, by a"}, {"source", "en"}, {"target", "qga"}}).body,
      R"({"translatedText":"zoxi mondo, hand b"})");

  // A file without a last line feed gets one before the pair.
  files.put("/d/k.lng", "\"x\", \"y\"");
  EXPECT_EQ(s.handle(add("p", "q")).status, 201);
  EXPECT_EQ(*files.get("/d/k.lng"), "\"x\", \"y\"\n\"p\", \"q\"\n");
}

TEST(ServiceTest, AFailedAdditionLeavesTheFileAndTheDictionary) {
  MemoryFileSystem base;
  base.make_directory("/d");
  const std::string before = "\"hello\", \"zoxi\"\n";
  base.put("/d/k.lng", before);
  // Each fault breaks a different step: writing after 3 bytes, creating, syncing and renaming. The
  // old bytes can survive all four only if the new content is completed elsewhere and put in place
  // by the rename.
  for (const auto& fault :
       {FileFaults{.fail_after_bytes = 3}, FileFaults{.fail_create = true},
        FileFaults{.fail_sync = true}, FileFaults{.fail_rename = true}}) {
    // The rounds share one base, which works because each failed round must leave it as it was.
    FaultFileSystem files(base, fault);
    DictionaryFile file(files, "/d/k.lng", "k.lng");
    ServiceOptions o = options();
    o.edits = &file;
    o.edit_token = "t0ken";
    Service s(o, file.read().dict);
    const HttpResponse r = s.handle(add("world", "mondo"));
    EXPECT_EQ(r.status, 500) << r.body;
    EXPECT_TRUE(r.body.starts_with(R"({"error":"k.lng: )")) << r.body;
    EXPECT_EQ(*base.get("/d/k.lng"), before);
    EXPECT_EQ(s.dictionary()->pairs(), 1u);
  }
  base.put("/d/k.lng", before);
  FaultFileSystem files(base, FileFaults{});
  DictionaryFile gone(files, "/d/none.lng", "none.lng");
  EXPECT_EQ(gone.add("a", "b").why_not, "No such file or directory");
}

TEST(ServiceTest, FilesAreServedWithTheirPolicy) {
  ServiceOptions o = options();
  o.files = {{"/", "text/html; charset=utf-8", "<!doctype html>"},
             {"/app.js", "text/javascript; charset=utf-8", "x()"}};
  Service s(o, served(kPairs));
  const HttpResponse page = s.handle(request("GET", "/"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<!doctype html>");
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_EQ(page.headers[0], std::make_pair(std::string("Content-Security-Policy"),
                                            std::string(kContentSecurityPolicy)));
  EXPECT_EQ(s.handle(request("GET", "/app.js")).body, "x()");
  // A listed path with the wrong method is 405, while one that is not listed is 404.
  EXPECT_EQ(s.handle(request("POST", "/", "x")).status, 405);
  EXPECT_EQ(s.handle(request("GET", "/style.css")).status, 404);
  EXPECT_EQ(s.handle(request("GET", "/../etc/passwd")).status, 404);
}

}  // namespace
}  // namespace kez::service
