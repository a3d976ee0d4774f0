#pragma once
// The local server behind the game's outside services: the studio API (registration with bearer
// tokens, level records, resource list, profile update, version details), the archive file host,
// the data-warehouse endpoints, the experiment service, IP geolocation and remote configuration.
// Storage is one SQLite file; every statement binds its values, so nothing a client sends is ever
// read as SQL. Faults (delay, fail, drop) can be set per route for tests.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/formats/JsonRecord.h"

namespace httplib {
class Server;
}
struct sqlite3;

namespace sw::server {

class RequestLog;

struct Fault {
  int delayMs = 0;
  int failStatus = 0;  // answer with this status instead
  bool drop = false;   // close the connection before the answer is complete
};

struct ServerOptions {
  int port = 8080;
  std::filesystem::path contentDir;  // content-index.json and files/
  std::filesystem::path database;    // SQLite file; empty: in memory
  Json remoteConfig = Json::object();
  Json experiments = Json::object();
  Json geolocation = Json{{"country_name", "Unknown"}, {"country_code", "ZZ"}};
  int gameId = 1;
  std::string publicUrl;  // base of the addresses the server hands out; default its own
  int retryAfterSeconds = 60;
  std::map<std::string, Fault> faults;  // route name ("all" for every route) to fault
  // The operator's token for /admin/*; empty: those routes answer 403.
  std::string adminToken;
  int workerThreads = 64;      // so idle connections cannot take every worker
  int keepAliveSeconds = 1;    // how long a connection may sit idle before its request
  int readTimeoutSeconds = 5;  // how long one read of a request may wait
  bool logRequests = true;     // one line per request on stderr (see RequestLog: never waits for it)
};

// Request body limits. A warehouse batch holds at most 101 wrappers of a few KB each (about 300 KB
// at worst); every other route takes one small JSON object.
inline constexpr size_t kBatchBodyLimit = 1u << 20;
inline constexpr size_t kJsonBodyLimit = 64u << 10;
// The body limit of a route name (RouteOf); requests with a larger Content-Length get 413.
size_t BodyLimitOf(const std::string& route);

// Route names used by the fault options.
const std::vector<std::string>& RouteNames();

class StudioServer {
 public:
  explicit StudioServer(ServerOptions options);
  ~StudioServer();
  // Binds 127.0.0.1:port (0 picks a free one); returns the port, or -1.
  int Bind();
  // Serves until Stop.
  bool Listen();
  void Stop();
  // False (message filled) when the content index or the database cannot be used.
  bool Prepare(std::string& message);
  // Answers one raw HTTP/1.1 request in-process, exactly as a connection would but without a socket
  // (after Prepare; the fuzz target uses it). Returns the raw answer.
  std::string Dispatch(std::string_view request);

 private:
  void Routes();
  bool ApplyFault(const std::string& route, const void* request, void* response);
  std::string BaseUrl() const;
  Json Stats();
  bool IsOperator(const std::string& authorization) const;

  ServerOptions options_;
  std::unique_ptr<httplib::Server> http_;
  sqlite3* db_ = nullptr;
  std::mutex dbMutex_;
  std::mutex statsMutex_;
  std::map<std::string, int> requestCounts_;
  Json index_ = Json::object();
  int port_ = 0;
  std::unique_ptr<RequestLog> log_;  // when options_.logRequests
};

}  // namespace sw::server
