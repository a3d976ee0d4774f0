#pragma once
// The request handling behind the game's outside services, without any transport: the studio API
// (registration with bearer tokens, level records, resource list, profile update, version details),
// the archive file host, the data-warehouse endpoints, the experiment service, IP geolocation and
// remote configuration. shelfwise-server puts it behind HTTP (StudioServer); the game asks it
// in-process as its embedded backend. Storage is one SQLite file; every statement binds its values,
// so nothing a client sends is ever read as SQL or as a path. Safe to call from several threads.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/formats/JsonRecord.h"

struct sqlite3;

namespace sw::server {

struct WarehouseEvent;

struct BackendOptions {
  std::filesystem::path contentDir;  // content-index.json and files/; empty: no levels nor packs
  std::filesystem::path database;    // SQLite file; empty: in memory
  Json remoteConfig = Json::object();
  Json experiments = Json::object();
  Json geolocation = Json{{"country_name", "Unknown"}, {"country_code", "ZZ"}};
  int gameId = 1;
  std::string baseUrl;     // base of the addresses handed out ("http://127.0.0.1:8080")
  std::string adminToken;  // the operator's token for /admin/*; empty: those routes answer 403
  // The warehouse keeps at most this many records, the oldest going first (0: no limit). A game
  // that carries its own backend would otherwise grow its data folder with every session.
  int64_t maxStoredEvents = 0;
};

// One request as the transport hands it over.
struct BackendRequest {
  std::string method;                                       // "GET", "HEAD", "POST"...
  std::string path;                                         // percent-decoded, without the query
  std::vector<std::pair<std::string, std::string>> params;  // the query's values, decoded
  std::string authorization;                                // the Authorization header
  std::string body;

  bool HasParam(const std::string& name) const;
  std::string Param(const std::string& name) const;  // the first value; empty when absent
};

struct BackendAnswer {
  int status = 200;
  std::string contentType = "text/plain";
  std::string body;
  std::filesystem::path file;  // when set, the answer's body is this file (the file host)
  std::vector<std::pair<std::string, std::string>> headers;
};

// Request body limits. A warehouse batch holds at most 101 wrappers of a few KB each (about 300 KB
// at worst); every other route takes one small JSON object.
inline constexpr size_t kBatchBodyLimit = 1u << 20;
inline constexpr size_t kJsonBodyLimit = 64u << 10;
// The route name of a path ("register", "files", ...; "other" when none), for counts and faults.
std::string RouteOf(const std::string& path);
// The body limit of a route name; larger bodies are answered 413.
size_t BodyLimitOf(const std::string& route);
// Route names used by the fault options.
const std::vector<std::string>& RouteNames();
// Percent-decodes text ('+' stays as it is); a '%' without two hex digits after it stays too.
std::string PercentDecode(const std::string& text);

class StudioBackend {
 public:
  explicit StudioBackend(BackendOptions options);
  ~StudioBackend();
  StudioBackend(const StudioBackend&) = delete;
  StudioBackend& operator=(const StudioBackend&) = delete;

  // False (message filled) when the content index or the database cannot be used.
  bool Prepare(std::string& message);
  // The base of the addresses handed out, once the transport knows it (a server's port).
  void SetBaseUrl(std::string baseUrl);
  // Answers one request (after Prepare). HEAD is answered as GET; the transport leaves the body out.
  BackendAnswer Handle(const BackendRequest& request);
  // Counts one request of a route for /admin/stats.
  void CountRequest(const std::string& route);
  // Adds the transport's own figures to /admin/stats (e.g. the request log's dropped lines).
  void AddStats(std::function<void(Json&)> fill) { statsExtra_ = std::move(fill); }

 private:
  std::function<void(Json&)> statsExtra_;
  BackendAnswer Route(const BackendRequest& request);
  int64_t UserOf(const BackendRequest& request);
  bool IsOperator(const std::string& authorization) const;
  bool Store(const WarehouseEvent& event);
  Json Stats();
  BackendAnswer Register(const BackendRequest& request);
  BackendAnswer UpdateProfile(const BackendRequest& request, int64_t userId);
  BackendAnswer Level(const BackendRequest& request);
  BackendAnswer Resources();
  BackendAnswer Version();
  BackendAnswer File(const std::string& encodedName);
  BackendAnswer Events(const BackendRequest& request);

  BackendOptions options_;
  sqlite3* db_ = nullptr;
  std::mutex dbMutex_;
  std::mutex stateMutex_;
  std::map<std::string, int> requestCounts_;
  Json index_ = Json::object();
  int64_t storedSincePrune_ = 0;
};

}  // namespace sw::server
