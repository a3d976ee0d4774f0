#pragma once
// shelfwise-server's HTTP side: the studio backend (StudioBackend.h) behind cpp-httplib on 127.0.0.1,
// with the connection limits, the request log and the faults (delay, fail, drop) that tests set per
// route.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "StudioBackend.h"

namespace httplib {
class Server;
}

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
  // Web pages of these origins ("https://host[:port]", exactly as a browser sends them) may call the
  // server from their scripts: their preflights are answered and their answers name them in
  // Access-Control-Allow-Origin. Other origins get no CORS headers at all.
  std::vector<std::string> corsOrigins;
};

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
  bool ApplyFault(const std::string& route, void* response);
  std::string BaseUrl() const;
  // The request's Origin when it is one of options_.corsOrigins; empty otherwise.
  std::string AllowedOrigin(const void* request) const;

  ServerOptions options_;
  StudioBackend backend_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
  std::unique_ptr<RequestLog> log_;  // when options_.logRequests
};

}  // namespace sw::server
