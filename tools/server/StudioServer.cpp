#include "StudioServer.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "EventLogFormat.h"
#include "LingeringServer.h"
#include "RequestLog.h"
#include "platform/formats/Files.h"
#include "platform/formats/Random.h"

namespace sw::server {
namespace {

constexpr const char* kSuccessText = "Request processed successfully.";

const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_unique_id INTEGER NOT NULL,
  game_id INTEGER NOT NULL,
  name TEXT, profile_id TEXT, age INTEGER, sex TEXT, country TEXT, country_code TEXT, user_type TEXT,
  token_hash TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS warehouse_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL UNIQUE,
  event TEXT NOT NULL, package_name TEXT NOT NULL, platform TEXT NOT NULL,
  client_send_time INTEGER NOT NULL, data TEXT NOT NULL, received_at TEXT NOT NULL,
  receipts INTEGER NOT NULL DEFAULT 1);
)sql";

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string NowText() {
  auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

// One prepared statement with bound values.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  int Step() { return sqlite3_step(stmt_); }
  int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) {
    auto* p = sqlite3_column_text(stmt_, col);
    return p ? reinterpret_cast<const char*>(p) : "";
  }
  bool IsNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

void JsonAnswer(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void TextAnswer(httplib::Response& res, const std::string& text, int status) {
  res.status = status;
  res.set_content(text, "text/plain");
}

std::optional<Json> BodyObject(const httplib::Request& req) {
  auto j = ParseJson(req.body);
  if (!j || !j->is_object()) return std::nullopt;
  return j;
}

// Text members may be absent or null; anything else must be a string.
std::optional<std::string> TextMember(const Json& o, const char* name, bool& ok) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    ok = false;
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::optional<int64_t> IntMember(const Json& o, const char* name, bool& ok) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer()) {
    ok = false;
    return std::nullopt;
  }
  return it->get<int64_t>();
}

Json NullableText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Archive names as the packer writes them: letters, digits, blank, '.', '_' and '-', no leading dot.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == ' ' || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

std::string PercentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The route name of a request, for counts and faults.
std::string RouteOf(const std::string& path) {
  static const std::vector<std::pair<std::string, std::string>> prefixes = {
      {"/api/v1/users/register", "register"},
      {"/api/v1/users/update", "update"},
      {"/api/v1/levels", "levels"},
      {"/api/v1/resources", "resources"},
      {"/api/v1/version", "version"},
      {"/files/", "files"},
      {"/event-log-v2", "event-log"},
      {"/batch/event-log-v2", "batch-event-log"},
      {"/kapigateway/abtestingservice/sdk-request/get-config", "experiments"},
      {"/geo", "geo"},
      {"/remote-config", "remote-config"},
      {"/admin/", "admin"},
  };
  for (const auto& [prefix, name] : prefixes)
    if (path.rfind(prefix, 0) == 0) return name;
  return "other";
}

// A connection held in memory: reads the request given, collects the answer.
class MemoryStream : public httplib::Stream {
 public:
  explicit MemoryStream(std::string_view request) : request_(request) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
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

size_t BodyLimitOf(const std::string& route) {
  return route == "batch-event-log" ? kBatchBodyLimit : kJsonBodyLimit;
}

// The server with its request processing reachable in-process.
class InProcessServer : public LingeringServer {
 public:
  std::string Answer(std::string_view request) {
    MemoryStream stream(request);
    bool closed = false;
    process_request(stream, true, closed, [](httplib::Request&) {});
    return std::move(stream.answer);
  }
};

const std::vector<std::string>& RouteNames() {
  static const std::vector<std::string> names = {"register",    "update", "levels",        "resources",
                                                 "version",     "files",  "event-log",     "batch-event-log",
                                                 "experiments", "geo",    "remote-config", "all"};
  return names;
}

StudioServer::StudioServer(ServerOptions options)
    : options_(std::move(options)), http_(std::make_unique<InProcessServer>()) {
  // The largest body any route takes; smaller per-route limits are checked before the body is read.
  // Set here, so a request answered in-process (Dispatch) meets the same limit as one from a socket.
  http_->set_payload_max_length(kBatchBodyLimit);
  if (options_.logRequests) log_ = std::make_unique<RequestLog>(2);
}

StudioServer::~StudioServer() {
  if (db_) sqlite3_close(db_);
}

bool StudioServer::Prepare(std::string& message) {
  std::string file = options_.database.empty() ? ":memory:" : options_.database.string();
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
    message = "cannot open the database " + file;
    return false;
  }
  char* error = nullptr;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
    message = std::string("cannot create the tables: ") + (error ? error : "");
    sqlite3_free(error);
    return false;
  }
  if (!options_.contentDir.empty()) {
    auto text = Files::ReadText(options_.contentDir / "content-index.json");
    if (!text) {
      message = "no content-index.json in " + options_.contentDir.string();
      return false;
    }
    auto j = ParseJson(*text);
    if (!j || !j->is_object()) {
      message = "content-index.json is not a JSON object";
      return false;
    }
    index_ = *j;
  }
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
  return port_;
}

std::string StudioServer::Dispatch(std::string_view request) {
  return static_cast<InProcessServer&>(*http_).Answer(request);
}

bool StudioServer::Listen() { return http_->listen_after_bind(); }
void StudioServer::Stop() { http_->stop(); }

std::string StudioServer::BaseUrl() const {
  if (!options_.publicUrl.empty()) return options_.publicUrl;
  return "http://127.0.0.1:" + std::to_string(port_);
}

bool StudioServer::ApplyFault(const std::string& route, const void* reqPtr, void* resPtr) {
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

bool StudioServer::IsOperator(const std::string& authorization) const {
  if (options_.adminToken.empty() || authorization.rfind("Bearer ", 0) != 0) return false;
  // Compared as digests so the time taken says nothing about the token, not even its length.
  std::string given = Sha256Hex(authorization.substr(7));
  std::string wanted = Sha256Hex(options_.adminToken);
  return CRYPTO_memcmp(given.data(), wanted.data(), wanted.size()) == 0;
}

Json StudioServer::Stats() {
  Json stats = Json::object();
  {
    std::lock_guard lock(statsMutex_);
    stats["requests"] = Json(requestCounts_);
  }
  stats["logLinesDropped"] = log_ ? log_->Dropped() : 0;
  std::lock_guard lock(dbMutex_);
  Statement users(db_, "SELECT COUNT(*) FROM users");
  stats["users"] = users.Step() == SQLITE_ROW ? users.Int(0) : 0;
  Json events = Json::object();
  Statement ev(db_, "SELECT event, SUM(receipts) FROM warehouse_events GROUP BY event ORDER BY event");
  while (ev.Step() == SQLITE_ROW) events[ev.Text(0)] = ev.Int(1);
  stats["events"] = events;
  return stats;
}

void StudioServer::Routes() {
  auto& http = *http_;

  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    std::string route = RouteOf(req.path);
    {
      std::lock_guard lock(statsMutex_);
      ++requestCounts_[route];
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
    return ApplyFault(route, &req, &res) ? httplib::Server::HandlerResponse::Handled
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
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    TextAnswer(res, "Internal error", 500);
  });

  // The user of a request's bearer token; 0 when the token is missing or unknown.
  auto authorized = [this](const httplib::Request& req) -> int64_t {
    std::string header = req.get_header_value("Authorization");
    if (header.rfind("Bearer ", 0) != 0 || header.size() <= 7) return 0;
    std::lock_guard lock(dbMutex_);
    Statement s(db_, "SELECT id FROM users WHERE token_hash = ?");
    s.Bind(1, Sha256Hex(header.substr(7)));
    return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
  };
  auto refuse = [](httplib::Response& res) {
    JsonAnswer(res, {{"status", false}, {"message", "Unauthenticated."}}, 401);
  };

  // --- Studio API --------------------------------------------------------------------------------
  http.Post("/api/v1/users/register", [this](const httplib::Request& req, httplib::Response& res) {
    auto body = BodyObject(req);
    bool ok = body.has_value();
    std::optional<int64_t> gameId;
    std::optional<std::string> name, profile, sex, country, code, type;
    std::optional<int64_t> age;
    if (ok) {
      gameId = IntMember(*body, "game_id", ok);
      name = TextMember(*body, "name", ok);
      profile = TextMember(*body, "profile_id", ok);
      age = IntMember(*body, "age", ok);
      sex = TextMember(*body, "sex", ok);
      country = TextMember(*body, "country", ok);
      code = TextMember(*body, "country_code", ok);
      type = TextMember(*body, "user_type", ok);
    }
    if (!ok || !gameId) {
      JsonAnswer(res, {{"status", false}, {"message", "Invalid registration"}}, 422);
      return;
    }
    std::string token = RandomHex(32);
    std::string now = NowText();
    int64_t uniqueId = 100000 + static_cast<int64_t>(RandomBytes(3)[0]) * 1000 + RandomBytes(1)[0];
    int64_t id = 0;
    {
      std::lock_guard lock(dbMutex_);
      Statement s(
          db_,
          "INSERT INTO users (user_unique_id, game_id, name, profile_id, age, sex, country, country_code,"
          " user_type, token_hash, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
      s.Bind(1, uniqueId).Bind(2, *gameId).Bind(3, name.value_or("")).Bind(4, profile.value_or(""));
      s.Bind(5, age.value_or(0)).Bind(6, sex.value_or("")).Bind(7, country.value_or(""));
      s.Bind(8, code.value_or(""))
          .Bind(9, type.value_or(""))
          .Bind(10, Sha256Hex(token))
          .Bind(11, now)
          .Bind(12, now);
      if (s.Step() != SQLITE_DONE) {
        JsonAnswer(res, {{"status", false}, {"message", "Storage error"}}, 500);
        return;
      }
      id = sqlite3_last_insert_rowid(db_);
    }
    Json user = {{"game_id", *gameId},
                 {"name", NullableText(name)},
                 {"profile_id", NullableText(profile)},
                 {"age", age.value_or(0)},
                 {"sex", NullableText(sex)},
                 {"country", NullableText(country)},
                 {"country_code", NullableText(code)},
                 {"user_type", NullableText(type)},
                 {"user_unique_id", uniqueId},
                 {"updated_at", now},
                 {"created_at", now},
                 {"id", id}};
    JsonAnswer(res, {{"status", true}, {"message", "User registered"}, {"user", user}, {"token", token}});
  });

  http.Post("/api/v1/users/update",
            [this, authorized, refuse](const httplib::Request& req, httplib::Response& res) {
              int64_t userId = authorized(req);
              if (!userId) return refuse(res);
              auto body = BodyObject(req);
              bool ok = body.has_value();
              std::optional<int64_t> target, profile, age;
              std::optional<std::string> name, sex, country, code, type;
              if (ok) {
                target = IntMember(*body, "user_id", ok);
                name = TextMember(*body, "name", ok);
                profile = IntMember(*body, "profile_id", ok);
                age = IntMember(*body, "age", ok);
                sex = TextMember(*body, "sex", ok);
                country = TextMember(*body, "country", ok);
                code = TextMember(*body, "country_code", ok);
                type = TextMember(*body, "user_type", ok);
              }
              if (!ok || !target) {
                JsonAnswer(res, {{"status", false}, {"message", "Invalid profile"}}, 422);
                return;
              }
              if (*target != userId) {
                JsonAnswer(res, {{"status", false}, {"message", "Not your profile"}}, 403);
                return;
              }
              std::lock_guard lock(dbMutex_);
              Statement s(db_,
                          "UPDATE users SET name = COALESCE(?, name), profile_id = COALESCE(?, profile_id),"
                          " age = COALESCE(?, age), sex = COALESCE(?, sex), country = COALESCE(?, country),"
                          " country_code = COALESCE(?, country_code), user_type = COALESCE(?, user_type),"
                          " updated_at = ? WHERE id = ?");
              auto bindText = [&](int i, const std::optional<std::string>& v) {
                if (v) s.Bind(i, *v);
              };
              bindText(1, name);
              if (profile) s.Bind(2, std::to_string(*profile));
              if (age) s.Bind(3, *age);
              bindText(4, sex);
              bindText(5, country);
              bindText(6, code);
              bindText(7, type);
              s.Bind(8, NowText()).Bind(9, userId);
              s.Step();
              JsonAnswer(res, {{"status", true}, {"message", "Profile updated"}});
            });

  http.Post("/api/v1/levels",
            [this, authorized, refuse](const httplib::Request& req, httplib::Response& res) {
              if (!authorized(req)) return refuse(res);
              auto body = BodyObject(req);
              bool ok = body.has_value();
              std::optional<int64_t> gameId, levelNo, variant;
              if (ok) {
                gameId = IntMember(*body, "game_id", ok);
                levelNo = IntMember(*body, "level_no", ok);
                variant = IntMember(*body, "variant_id", ok);
              }
              if (!ok || !levelNo) {
                JsonAnswer(res, {{"status", false}, {"message", "Invalid level request"}}, 422);
                return;
              }
              Json data = {{"id", *levelNo},
                           {"game_id", gameId.value_or(options_.gameId)},
                           {"variant_id", variant.value_or(0)},
                           {"level_from", *levelNo},
                           {"level_to", *levelNo},
                           {"version_id", 1},
                           {"asset_bundle", nullptr},
                           {"bundle_info", nullptr},
                           {"description", "Level " + std::to_string(*levelNo)},
                           {"bundle_version", nullptr},
                           {"get_version_details", {{"version_number", nullptr}}}};
              for (const auto& level : index_.value("levels", Json::array())) {
                if (!level.is_object() || level.value("level_no", -1) != *levelNo) continue;
                if (level.contains("variant_id") && variant && level.value("variant_id", 0) != *variant)
                  continue;
                std::string archive = level.value("archive", "");
                if (archive.empty()) continue;
                data["asset_bundle"] = BaseUrl() + "/files/" + PercentEncode(archive);
                data["bundle_info"] = level.value("bundle_info", "");
                data["bundle_version"] = level.value("bundle_version", "1");
                data["get_version_details"]["version_number"] = level.value("bundle_version", "1");
                break;
              }
              JsonAnswer(res, {{"status", true}, {"data", data}});
            });

  http.Get(R"(/api/v1/resources/(-?\d+))", [this, authorized, refuse](const httplib::Request& req,
                                                                      httplib::Response& res) {
    if (!authorized(req)) return refuse(res);
    Json resources = Json::array();
    int id = 1;
    for (const auto& pack : index_.value("packs", Json::array())) {
      if (!pack.is_object() || !pack.contains("archive")) continue;
      resources.push_back(
          {{"id", pack.value("id", id)},
           {"game_id", options_.gameId},
           {"category_id", 1},
           {"resource_file", BaseUrl() + "/files/" + PercentEncode(pack.value("archive", ""))},
           {"thumbnail", nullptr},
           {"description", pack.value("description", "")},
           {"minimum_supported_version_id", 1},
           {"deleted_at", nullptr},
           {"created_at", NowText()},
           {"updated_at", NowText()}});
      ++id;
    }
    Json category = {
        {"id", 1}, {"name", "Object_Pack"}, {"description", "Item packs"}, {"game_resources", resources}};
    JsonAnswer(res, {{"status", true}, {"data", Json::array({category})}});
  });

  http.Get(R"(/api/v1/version/(-?\d+))",
           [this, authorized, refuse](const httplib::Request& req, httplib::Response& res) {
             if (!authorized(req)) return refuse(res);
             Json version = index_.value("version", Json::object());
             JsonAnswer(res, {{"status", true},
                              {"data",
                               {{"id", 1},
                                {"game_id", options_.gameId},
                                {"version_number", version.value("version_number", "0.1.0")},
                                {"status", "active"},
                                {"version_detail", version.value("version_detail", "")}}}});
           });

  // --- File host ---------------------------------------------------------------------------------
  http.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    name = httplib::detail::decode_url(name, false);
    if (!IsPlainFileName(name) || options_.contentDir.empty()) {
      TextAnswer(res, "Not found", 404);
      return;
    }
    auto bytes = Files::ReadBytes(options_.contentDir / "files" / name);
    if (!bytes) {
      TextAnswer(res, "Not found", 404);
      return;
    }
    res.status = 200;
    res.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
  });

  // --- Data warehouse ----------------------------------------------------------------------------
  // A record arriving again (its uuid is known) is stored once; its receipts count goes up, so an
  // operator can tell a client that sends twice from one that does not.
  auto store = [this](const WarehouseEvent& e) {
    std::lock_guard lock(dbMutex_);
    Statement s(db_,
                "INSERT INTO warehouse_events (uuid, event, package_name, platform, client_send_time, data,"
                " received_at) VALUES (?,?,?,?,?,?,?)"
                " ON CONFLICT(uuid) DO UPDATE SET receipts = receipts + 1");
    s.Bind(1, e.uuid).Bind(2, e.event).Bind(3, e.packageName).Bind(4, e.platform);
    s.Bind(5, e.clientSendTime).Bind(6, e.data).Bind(7, NowText());
    return s.Step() == SQLITE_DONE;
  };

  http.Post("/event-log-v2", [store](const httplib::Request& req, httplib::Response& res) {
    WarehouseEvent event;
    std::string problem = CheckWrapperText(req.body, &event);
    if (!problem.empty()) return TextAnswer(res, "Invalid message: " + problem, 400);
    if (!store(event)) return TextAnswer(res, "Storage error", 500);
    TextAnswer(res, kSuccessText, 200);
  });

  http.Post("/batch/event-log-v2", [store](const httplib::Request& req, httplib::Response& res) {
    std::string reason;
    auto batch = ParseBatch(req.body, &reason);
    if (!batch) return TextAnswer(res, "Invalid batch: " + reason, 400);
    int success = 0;
    Json errors = Json::array();
    for (auto& entry : *batch) {
      if (entry.problem.empty() && !store(entry.event)) entry.problem = "storage error";
      if (entry.problem.empty()) {
        ++success;
      } else {
        errors.push_back({{"exception", entry.problem}, {"data", entry.text}});
      }
    }
    JsonAnswer(res, {{"successCount", success}, {"failCount", errors.size()}, {"errors", errors}});
  });

  // --- Experiments, geolocation, remote configuration ---------------------------------------------
  http.Post("/kapigateway/abtestingservice/sdk-request/get-config", [this](const httplib::Request& req,
                                                                           httplib::Response& res) {
    auto body = BodyObject(req);
    if (!body || !body->contains("packageName") || !(*body)["packageName"].is_string() ||
        !body->contains("properties") || !(*body)["properties"].is_object())
      return TextAnswer(res, "Invalid config request", 400);
    Json answer = {{"runningAbTesting", options_.experiments.value("runningAbTesting", Json(nullptr))},
                   {"abTestingFields", options_.experiments.value("abTestingFields", Json::array())},
                   {"campaignMeta", options_.experiments.value("campaignMeta", Json::object())},
                   {"configs", options_.experiments.value("configs", Json::object())}};
    JsonAnswer(res, answer);
  });

  http.Get("/geo", [this](const httplib::Request&, httplib::Response& res) {
    JsonAnswer(res, options_.geolocation);
  });

  http.Get("/remote-config", [this](const httplib::Request&, httplib::Response& res) {
    JsonAnswer(res, {{"values", options_.remoteConfig}});
  });

  // What the warehouse stored, oldest first, for the operator: ?event=NAME&after=ID&limit=N.
  http.Get("/admin/events", [this](const httplib::Request& req, httplib::Response& res) {
    if (options_.adminToken.empty())
      return JsonAnswer(res, {{"status", false}, {"message", "No admin token is configured."}}, 403);
    if (!IsOperator(req.get_header_value("Authorization")))
      return JsonAnswer(res, {{"status", false}, {"message", "Unauthenticated."}}, 401);
    auto number = [&](const char* name, int64_t fallback, int64_t lo, int64_t hi) -> std::optional<int64_t> {
      if (!req.has_param(name)) return fallback;
      std::string v = req.get_param_value(name);
      int64_t n = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || end != v.data() + v.size() || n < lo || n > hi) return std::nullopt;
      return n;
    };
    auto after = number("after", 0, 0, INT64_MAX);
    auto limit = number("limit", 1000, 1, 10000);
    if (!after || !limit) return TextAnswer(res, "after must be a record id and limit 1 to 10000", 400);
    std::string event = req.get_param_value("event");
    Json list = Json::array();
    std::lock_guard lock(dbMutex_);
    Statement s(db_,
                "SELECT id, uuid, event, package_name, platform, client_send_time, data, receipts FROM "
                "warehouse_events WHERE id > ? AND (? = '' OR event = ?) ORDER BY id LIMIT ?");
    s.Bind(1, *after).Bind(2, event).Bind(3, event).Bind(4, *limit);
    while (s.Step() == SQLITE_ROW) {
      auto data = ParseJson(s.Text(6));
      list.push_back({{"id", s.Int(0)},
                      {"uuid", s.Text(1)},
                      {"event", s.Text(2)},
                      {"packageName", s.Text(3)},
                      {"platform", s.Text(4)},
                      {"clientSendTime", s.Int(5)},
                      {"data", data ? *data : Json(nullptr)},
                      {"receipts", s.Int(7)}});
    }
    JsonAnswer(res, {{"events", list}});
  });

  // For the operator only: without a configured token nobody may read it.
  http.Get("/admin/stats", [this](const httplib::Request& req, httplib::Response& res) {
    if (options_.adminToken.empty())
      return JsonAnswer(res, {{"status", false}, {"message", "No admin token is configured."}}, 403);
    if (!IsOperator(req.get_header_value("Authorization")))
      return JsonAnswer(res, {{"status", false}, {"message", "Unauthenticated."}}, 401);
    JsonAnswer(res, Stats());
  });
}

}  // namespace sw::server
