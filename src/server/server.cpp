#include "server/server.h"

#include <pthread.h>
#include <sys/socket.h>

#include <httplib.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "core/ascii_case.h"
#include "core/default_dictionary.h"
#include "core/engine/parallel_translator.h"
#include "core/langfile.h"
#include "server/page_files.h"
#include "server/server_options.h"
#include "service/dictionary_file.h"
#include "service/service.h"

namespace kez {
namespace {

using service::HttpRequest;
using service::HttpResponse;
using service::ServedDictionary;
using service::Service;

/// Connections served at once, each on a thread of its own while it lives
/// (keep-alive included); further ones wait, up to as many again, and then
/// in the kernel's queue.
constexpr std::size_t kConnections = 256;
constexpr std::size_t kWaiting = 256;
constexpr std::chrono::seconds kTimeout{5};

/// The lines kezd writes on its error stream, one whole line at a time.
class Log {
 public:
  explicit Log(WriteFile& err) : err_(err) {}
  void line(std::string_view text) {
    const std::string whole = "kezd: " + std::string(text) + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    (void)err_.write(whole);
  }

 private:
  WriteFile& err_;
  std::mutex mutex_;
};

/// The server's threads: a fixed number, each taking the next connection;
/// a connection waits while all are busy, and the accepting thread waits
/// while too many do.
class ConnectionPool final : public httplib::TaskQueue {
 public:
  ConnectionPool(std::size_t threads, std::size_t waiting) : most_waiting_(waiting) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~ConnectionPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return jobs_.size() < most_waiting_ || stopping_; });
    jobs_.push_back(std::move(fn));
    ready_.notify_one();
  }
  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ && threads_.empty()) return;
      stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty()) return;  // stopping, and nothing waits
        job = std::move(jobs_.front());
        jobs_.pop_front();
        room_.notify_one();
      }
      job();
    }
  }

  std::size_t most_waiting_;
  std::vector<std::thread> threads_;
  std::deque<std::function<void()>> jobs_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  bool stopping_ = false;
};

/// The HTTP server, with its listening socket in reach: the library's
/// backlog is small, and a listening socket takes a larger one by listening
/// again.
class HttpServer final : public httplib::Server {
 public:
  void widen_backlog() { (void)::listen(svr_sock_, SOMAXCONN); }
};

/// Where a request's time is measured from, for the thread serving it.
thread_local std::chrono::steady_clock::time_point request_start;
thread_local const httplib::Request* request_timed = nullptr;

HttpRequest head_of(const httplib::Request& req) {
  HttpRequest head;
  head.method = req.method;
  head.target = req.target;
  head.has_host = req.has_header("Host");
  head.host = req.get_header_value("Host");
  head.content_type = req.get_header_value("Content-Type");
  if (req.has_header("Authorization"))
    head.authorization = req.get_header_value("Authorization");
  return head;
}

void write(const HttpResponse& from, httplib::Response& to) {
  to.status = from.status;
  for (const auto& [name, value] : from.headers) to.set_header(name, value);
  if (!from.content_type.empty())
    to.set_content(from.body, from.content_type.c_str());
  else
    to.body.clear();
}

/// The token of the file `path`: its first line, without the white space
/// after it; or, in `why_not`, why it is refused (a file that others than
/// its owner may read, or that holds no token).
std::string read_token(FileSystem& fs, const std::string& path, std::string& why_not) {
  FileInfo info;
  std::string bytes;
  if (Status s = fs.identify(path, info);
      !s.ok() || !(s = read_whole_file(fs, path, bytes)).ok()) {
    why_not = reason(s.code());
    return {};
  }
  if ((info.mode & 077) != 0) {
    why_not = "others than its owner may read it (chmod 600 it)";
    return {};
  }
  std::string token = bytes.substr(0, bytes.find('\n'));
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back())))
    token.pop_back();
  if (token.empty()) why_not = "it holds no token";
  return token;
}

/// The host part of the address listened on, as a Host header gives it.
std::string host_as_header(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

int run_server(std::span<const std::string> args, Env& env) {
  Log log(env.std_err);
  const ServerArgs read = read_server_args(args);
  const ServerOptions& options = read.options;
  switch (read.command) {
    case ServerCommand::help:
      return env.std_out.write(server_help_text()).ok() ? kServerOk : kServerUnusable;
    case ServerCommand::version:
      return env.std_out.write(server_version_text()).ok() ? kServerOk : kServerUnusable;
    case ServerCommand::usage_error:
      (void)env.std_err.write("kezd: " + read.error + "\n" +
                              std::string(server_usage_text()));
      return kServerUnusable;
    case ServerCommand::serve:
      break;
  }

  // The dictionary as kezcat finds it: -f's file, else kez.lng here, else
  // the installed sample; read again by the same name on SIGHUP.
  const std::string name = options.dictionary.value_or(std::string(kDefaultFile));
  const std::string path = options.dictionary
                               ? *options.dictionary
                               : default_dictionary_file(env.files, env.program_path);
  service::DictionaryFile file(env.files, path, name);
  service::FileOutcome first = file.read();
  if (!first.dict) {
    log.line(name + ": " + first.why_not);
    return kServerUnusable;
  }

  service::ServiceOptions service_options;
  service_options.max_bytes = options.max_bytes;
  service_options.cors_origin = options.cors_origin;
  service_options.hosts = {folded_ascii(host_as_header(options.host)), "localhost"};
  for (const std::string& h : options.allowed_hosts)
    service_options.hosts.push_back(folded_ascii(h));
  for (const PageFile& f : page_files())
    service_options.files.push_back(
        {std::string(f.path), std::string(f.content_type), std::string(f.body)});
  if (options.edit_token_file) {
    std::string why_not;
    service_options.edit_token = read_token(env.files, *options.edit_token_file, why_not);
    if (!why_not.empty()) {
      log.line(*options.edit_token_file + ": " + why_not);
      return kServerUnusable;
    }
    service_options.edits = &file;
  }
  Service service(std::move(service_options), first.dict);
  const std::size_t threads =
      options.threads ? options.threads : every_core_threads(env.cpus);
  std::counting_semaphore<> translating(static_cast<std::ptrdiff_t>(threads));

  // The signals are taken by a thread of their own: every other thread,
  // the server's among them, blocks them from here on.
  sigset_t signals;
  sigemptyset(&signals);
  // SIGUSR1 is the server's own: it ends the signals' thread when the
  // server stops by itself.
  for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  HttpServer server;
  server.new_task_queue = [] { return new ConnectionPool(kConnections, kWaiting); };
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  server.set_read_timeout(kTimeout.count());
  server.set_write_timeout(kTimeout.count());
  server.set_keep_alive_timeout(kTimeout.count());
  server.set_keep_alive_max_count(100000);
  server.set_payload_max_length(options.max_bytes);
  server.set_tcp_nodelay(true);
  // Another program listening on the port is an error, not a share of its
  // connections: the address may be taken again at once after a stop, but
  // the port is not shared (the library's own options would share it).
  server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    (void)::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  server.set_pre_routing_handler(
      [&](const httplib::Request& req, httplib::Response& res) {
        request_start = std::chrono::steady_clock::now();
        request_timed = &req;
        std::uint64_t length = 0;
        if (req.has_header("Content-Length"))
          length = req.get_header_value<std::uint64_t>("Content-Length");
        // A request with a body is answered after it is read (or, when it
        // is longer than allowed, skipped by the library), so that its bytes
        // are never taken for the next request on the connection.
        if (length > 0 || req.has_header("Transfer-Encoding"))
          return httplib::Server::HandlerResponse::Unhandled;
        if (auto early = service.answer_head(head_of(req), length)) {
          write(*early, res);
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  const auto handle = [&](const httplib::Request& req, httplib::Response& res) {
    HttpRequest request = head_of(req);
    request.body = req.body;
    for (const auto& [field, part] : req.files)
      request.form.emplace_back(field, part.content);
    if (req.method == "POST") {
      translating.acquire();
      HttpResponse answer = service.handle(request);
      translating.release();
      write(answer, res);
    } else {
      write(service.handle(request), res);
    }
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Patch(".*", handle);
  server.Delete(".*", handle);
  server.Options(".*", handle);
  // What the library answers itself (a malformed request, a body or a URI
  // too long) gets a body of the same shape as ours.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const std::string what = res.status == 413   ? "the request's body is too long"
                             : res.status == 414 ? "the request's URI is too long"
                             : res.status < 500  ? "the request is malformed"
                                                 : "the request could not be answered";
    res.set_content("{\"error\":\"" + what + "\"}", "application/json");
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
        res.status = 500;
        res.set_content("{\"error\":\"the request could not be answered\"}",
                        "application/json");
      });
  const bool quiet = options.quiet;
  server.set_logger([&](const httplib::Request& req, const httplib::Response& res) {
    const std::uint64_t micros =
        request_timed == &req ? static_cast<std::uint64_t>(
                                    std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - request_start)
                                        .count())
                              : 0;
    request_timed = nullptr;
    const std::string path = req.path;
    service.metrics().request(path, res.status, res.body.size(), micros);
    if (!quiet)
      log.line((req.method.empty() ? "-" : req.method) + " " +
               (path.empty() ? "-" : path) + " " + std::to_string(res.status) + " " +
               std::to_string(res.body.size()) + " bytes " + std::to_string(micros) +
               " us");
  });

  const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                   : server.bind_to_port(options.host, options.port) ? options.port
                                                                     : -1;
  if (port < 0) {
    log.line(host_as_header(options.host) + ":" + std::to_string(options.port) +
             ": cannot listen there (" + reason(errno ? errno : EADDRINUSE) + ")");
    return kServerUnusable;
  }
  server.widen_backlog();
  log.line("listening on http://" + host_as_header(options.host) + ":" +
           std::to_string(port) + " (" + std::to_string(first.dict->pairs()) +
           " pairs from " + name + ")");
  first.dict.reset();

  std::atomic<bool> stopping{false};
  std::thread signal_thread([&] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals, &signal) != 0) continue;
      if (signal == SIGUSR1) return;
      if (signal != SIGHUP) {
        stopping = true;
        server.stop();
        return;
      }
      const std::size_t before = service.dictionary()->pairs();
      service::FileOutcome again = file.read();
      service.metrics().reload(again.dict != nullptr);
      if (!again.dict) {
        log.line(name + ": " + again.why_not + ": kept the " + std::to_string(before) +
                 " pairs read before");
        continue;
      }
      log.line(name + ": read again, " + std::to_string(again.dict->pairs()) + " pairs");
      service.replace(std::move(again.dict));
    }
  });
  const bool listened = server.listen_after_bind();
  // Stopped by a signal; or else the server failed, and the signal thread
  // is told to end.
  const bool asked = stopping;
  if (!asked) pthread_kill(signal_thread.native_handle(), SIGUSR1);
  signal_thread.join();
  if (!asked) {
    log.line(std::string("the server stopped: ") +
             (listened ? "for no reason given" : "connections could not be taken"));
    return kServerUnusable;
  }
  return kServerOk;
}

}  // namespace kez
