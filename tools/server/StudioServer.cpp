#include "StudioServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "LingeringServer.h"
#include "RequestLog.h"
#include "platform/formats/Files.h"

namespace sw::server {
namespace {

// UTC to the second in 20 characters, a form in which text order is time order. gmtime_r fills a
// local tm, where gmtime would share one buffer among the worker threads.
std::string NowText() {
  auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

void TextAnswer(httplib::Response& res, const std::string& text, int status) {
  res.status = status;
  res.set_content(text, "text/plain");
}

BackendOptions BackendOptionsOf(const ServerOptions& o) {
  BackendOptions b;
  b.contentDir = o.contentDir;
  b.database = o.database;
  b.remoteConfig = o.remoteConfig;
  b.experiments = o.experiments;
  b.geolocation = o.geolocation;
  b.gameId = o.gameId;
  b.baseUrl = o.publicUrl;
  b.adminToken = o.adminToken;
  return b;
}

// A connection held in memory: reads the request given, collects the answer.
class MemoryStream : public httplib::Stream {
 public:
  explicit MemoryStream(std::string_view request) : request_(request) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    // Hands out what is left, at most size bytes. A 10-byte request read through an 8-byte buffer
    // gives 8, then 2, then 0, which the library takes as the end of the connection.
    size_t n = std::min(size, request_.size() - position_);
    std::copy_n(request_.data() + position_, n, ptr);
    position_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    answer.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }
  std::string answer;

 private:
  std::string_view request_;
  size_t position_ = 0;
};

}  // namespace

// The server with its request processing reachable in-process.
class InProcessServer : public LingeringServer {
 public:
  // process_request is protected in httplib::Server, which is why this is a subclass. The true
  // asks for the connection to be closed after this one answer. The request is only viewed, so it
  // must live until the call returns.
  std::string Answer(std::string_view request) {
    MemoryStream stream(request);
    bool closed = false;
    process_request(stream, true, closed, [](httplib::Request&) {});
    return std::move(stream.answer);
  }
};

StudioServer::StudioServer(ServerOptions options)
    : options_(std::move(options)),
      backend_(BackendOptionsOf(options_)),
      http_(std::make_unique<InProcessServer>()) {
  // The largest body any route takes; smaller per-route limits are checked before the body is read.
  // Set here, so a request answered in-process (Dispatch) meets the same limit as one from a socket.
  http_->set_payload_max_length(kBatchBodyLimit);
  if (options_.logRequests) log_ = std::make_unique<RequestLog>(2);
}

StudioServer::~StudioServer() = default;

bool StudioServer::Prepare(std::string& message) {
  if (!backend_.Prepare(message)) return false;
  backend_.AddStats([log = log_.get()](Json& stats) { stats["logLinesDropped"] = log ? log->Dropped() : 0; });
  backend_.SetBaseUrl(BaseUrl());
  Routes();
  return true;
}

int StudioServer::Bind() {
  // One request per connection keeps a stop quick even while clients hold connections open.
  http_->set_keep_alive_max_count(1);
  // A connection holds a worker while it sits idle, so idle ones are cut off soon and there are
  // enough workers that a handful of them cannot hold up everyone else.
  http_->set_keep_alive_timeout(options_.keepAliveSeconds);
  http_->set_read_timeout(options_.readTimeoutSeconds, 0);
  http_->set_write_timeout(options_.readTimeoutSeconds, 0);
  int workers = std::max(1, options_.workerThreads);
  http_->new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
  // The library listens with a backlog of 5: a burst of connections (idle ones included) would wait
  // a second for a SYN retry. The listening socket is caught here and given a deeper queue below.
  int listener = -1;
  http_->set_socket_options([&listener](socket_t sock) {
    httplib::default_socket_options(sock);
    listener = sock;
  });
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = http_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
  }
  if (port_ > 0 && listener >= 0) ::listen(listener, 256);
  http_->set_socket_options(httplib::default_socket_options);
  if (port_ > 0) backend_.SetBaseUrl(BaseUrl());
  return port_;
}

std::string StudioServer::Dispatch(std::string_view request) {
  // The cast holds because the constructor creates an InProcessServer. No port is needed, but
  // Prepare must have run, or there are no handlers.
  return static_cast<InProcessServer&>(*http_).Answer(request);
}

bool StudioServer::Listen() { return http_->listen_after_bind(); }
void StudioServer::Stop() { http_->stop(); }

std::string StudioServer::AllowedOrigin(const void* request) const {
  const auto& req = *static_cast<const httplib::Request*>(request);
  if (options_.corsOrigins.empty() || req.get_header_value_count("Origin") != 1) return {};
  std::string origin = req.get_header_value("Origin");
  for (const auto& allowed : options_.corsOrigins)
    if (origin == allowed) return origin;
  return {};
}

// With port 0 the real port is known only after Bind. Callers append "/files/" and a name, so
// publicUrl is given without a trailing slash.
std::string StudioServer::BaseUrl() const {
  if (!options_.publicUrl.empty()) return options_.publicUrl;
  return "http://127.0.0.1:" + std::to_string(port_);
}

bool StudioServer::ApplyFault(const std::string& route, void* resPtr) {
  auto& res = *static_cast<httplib::Response*>(resPtr);
  Fault fault;
  bool any = false;
  for (const auto* key : {"all", route.c_str()}) {
    auto it = options_.faults.find(key);
    if (it == options_.faults.end()) continue;
    any = true;
    fault.delayMs = std::max(fault.delayMs, it->second.delayMs);
    if (it->second.failStatus) fault.failStatus = it->second.failStatus;
    fault.drop = fault.drop || it->second.drop;
  }
  if (!any || route == "admin") return false;
  if (fault.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
  if (fault.drop) {
    // Promise a body and break off after a few bytes: the client sees a truncated answer.
    res.status = 200;
    res.set_content_provider(4096, "application/octet-stream",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;
                               sink.write("partial", 7);
                               return true;
                             });
    return true;
  }
  if (fault.failStatus) {
    if (fault.failStatus == 429) res.set_header("Retry-After", std::to_string(options_.retryAfterSeconds));
    TextAnswer(res, "Injected failure", fault.failStatus);
    return true;
  }
  return false;
}

void StudioServer::Routes() {
  auto& http = *http_;

  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    std::string route = RouteOf(req.path);
    backend_.CountRequest(route);
    // A browser's preflight from a page that may call us: which methods and request headers it may
    // use (the answer's origin header is added below, with every answer's).
    if (req.method == "OPTIONS" && !AllowedOrigin(&req).empty()) {
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST");
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      res.set_header("Access-Control-Max-Age", "600");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The library hands header values out as C strings, which end at a NUL byte: "Bearer TOKEN\0junk"
    // would read as the token alone. Such a value is no token at all.
    auto [first, last] = req.headers.equal_range("Authorization");
    for (auto it = first; it != last; ++it)
      if (it->second.find('\0') != std::string::npos) {
        TextAnswer(res, "Bad Request: the Authorization header holds a NUL byte", 400);
        return httplib::Server::HandlerResponse::Handled;
      }
    // The body is not read yet: a declared length over the route's limit is refused unread. The
    // library reads a chunked body whole whatever its size, so bodies must come with a length.
    if (req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
      TextAnswer(res, "Length Required: send the body with a Content-Length", 411);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Content-Length")) {
      auto length = req.get_header_value<uint64_t>("Content-Length");
      if (length > BodyLimitOf(route)) {
        TextAnswer(res, "Payload Too Large: at most " + std::to_string(BodyLimitOf(route)) + " bytes", 413);
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return ApplyFault(route, &res) ? httplib::Server::HandlerResponse::Handled
                                   : httplib::Server::HandlerResponse::Unhandled;
  });
  // One line per request on stderr: method, path (never the query or a header, which may carry a
  // token), status and body size.
  http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    if (!log_) return;
    std::string path = req.path.substr(0, 200);
    for (auto& c : path)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    // Handed to the log's own thread: a log nobody reads must not hold up the answers.
    log_->Write(NowText() + " " + req.method + " " + path + " " + std::to_string(res.status) + " " +
                std::to_string(req.body.size()));
  });
  // Every answer to a page of an allowed origin names it (errors too, so its script can read them).
  http.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    std::string origin = AllowedOrigin(&req);
    if (origin.empty()) return;
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Access-Control-Expose-Headers", "Retry-After");
    res.set_header("Vary", "Origin");
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    TextAnswer(res, "Internal error", 500);
  });

  // Every route is the backend's: the request as it arrived, the answer as it gave it.
  auto answer = [this](const httplib::Request& req, httplib::Response& res) {
    BackendRequest request;
    request.method = req.method;
    request.path = req.path;
    for (const auto& [key, value] : req.params) request.params.emplace_back(key, value);
    request.authorization = req.get_header_value("Authorization");
    request.body = req.body;
    BackendAnswer a = backend_.Handle(request);
    res.status = a.status;
    for (const auto& [name, value] : a.headers) res.set_header(name, value);
    if (!a.file.empty()) {
      auto bytes = Files::ReadBytes(a.file);
      if (!bytes) return TextAnswer(res, "Not found", 404);
      res.set_content(std::string(bytes->begin(), bytes->end()), a.contentType);
    } else {
      res.set_content(a.body, a.contentType);
    }
  };
  http.Get(".*", answer);
  http.Post(".*", answer);
}

}  // namespace sw::server
