/*
 * Answers the game's requests from a SQLite database, a content index read at start and configured
 * JSON values. Handle refuses oversized bodies and turns exceptions into a 500; Route then picks
 * the method for an HTTP method and path, after looking up the bearer token where a user is
 * needed. Prepare has to succeed before requests are handled, since it opens the database and
 * fills the index, which is read without a lock afterwards. dbMutex_ guards the single database
 * connection, stateMutex_ the base address and the request counts. Answers carry a body or, for
 * downloads, the path of a file.
 */
#include "StudioBackend.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "EventLogFormat.h"
#include "platform/formats/Crypto.h"
#include "platform/formats/Files.h"
#include "platform/formats/Random.h"

namespace sw::server {
namespace {

constexpr const char* kSuccessText = "Request processed successfully.";

// IF NOT EXISTS keeps the rows of an existing database file, but it also means that a column
// changed here does not reach a table that already exists. The UNIQUE on uuid is what the ON
// CONFLICT clause in Store depends on. AUTOINCREMENT does not hand out an id again after its row
// was deleted, so ids in Events can serve as a position to continue from.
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

// Gives 64 lower-case digits, the high half of each byte first: 0xAF becomes 'a' (10), then 'f'
// (15). Stored token digests are compared as text, so a change of case or order would lock out
// every registered user.
std::string Sha256Hex(const std::string& text) {
  uint8_t digest[32];
  if (!crypto::Sha256({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, digest))
    throw std::runtime_error("SHA-256 failed");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < sizeof digest; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// UTC in a fixed-width form, so the texts sort by time. gmtime_r fills a local structure, where
// gmtime would share one between threads.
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
  // A failed prepare leaves stmt_ null. SQLite answers a step on a null statement with an error
  // code, so callers that compare with SQLITE_ROW or SQLITE_DONE see it as a failure.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  // sqlite3_finalize accepts null, so this also holds after a failed prepare.
  ~Statement() { sqlite3_finalize(stmt_); }
  bool ok() const { return stmt_ != nullptr; }
  // Parameters count from 1, result columns from 0. SQLITE_TRANSIENT makes SQLite copy the text
  // during the call; callers pass temporaries such as NowText(), which are gone before Step runs.
  // A parameter left unbound is NULL, which UpdateProfile makes use of.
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
  // A NULL column comes back as an empty string, so callers cannot tell the two apart.
  std::string Text(int col) {
    auto* p = sqlite3_column_text(stmt_, col);
    return p ? reinterpret_cast<const char*>(p) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

BackendAnswer JsonAnswer(const Json& body, int status = 200) {
  BackendAnswer a;
  a.status = status;
  a.contentType = "application/json";
  // Client text can end up in an answer, for instance in the errors of a batch. By default dump
  // throws on invalid UTF-8; with the replace handler the bad bytes become a replacement character
  // and the answer still goes out.
  a.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

BackendAnswer TextAnswer(const std::string& text, int status) {
  BackendAnswer a;
  a.status = status;
  a.body = text;
  return a;
}

BackendAnswer Unauthenticated() {
  return JsonAnswer({{"status", false}, {"message", "Unauthenticated."}}, 401);
}

// Broken JSON and JSON that is not an object both give nullopt, so callers need a single test.
std::optional<Json> BodyObject(const BackendRequest& req) {
  auto j = ParseJson(req.body);
  if (!j || !j->is_object()) return std::nullopt;
  return j;
}

// Text members may be absent or null; anything else must be a string.
std::optional<std::string> TextMember(const Json& o, const char* name, bool& ok) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    // ok is only ever cleared, never set back to true. Callers can therefore read a whole row of
    // members and test it once at the end; nullopt with ok still true means the member was absent
    // or null.
    ok = false;
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::optional<int64_t> IntMember(const Json& o, const char* name, bool& ok) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return std::nullopt;
  // A number written with a fraction, such as 1.0, is a floating-point value to the JSON library
  // and is refused, even if it is whole.
  if (!it->is_number_integer()) {
    ok = false;
    return std::nullopt;
  }
  return it->get<int64_t>();
}

// Keeps absent and empty apart in the answer: absent becomes null, an empty text stays "".
Json NullableText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Archive names as the packer writes them: letters, digits, blank, '.', '_' and '-', no leading dot.
bool IsPlainFileName(const std::string& name) {
  // File joins the name to a directory, so no separator may pass, and refusing a leading dot rules
  // out "." and "..".
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  // unsigned char matters here: isalnum is undefined for the negative values a plain char can
  // have.
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == ' ' || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

// Leaves the characters that need no escaping in a URL and writes all other bytes as %XX, so "pack
// 1.zip" becomes "pack%201.zip". File undoes this with PercentDecode when the address comes back.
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

// Returns -1 for anything that is not a hex digit, which PercentDecode uses to spot a broken
// escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "/api/v1/resources/12" with prefix "/api/v1/resources/": the rest is a whole number (may be negative).
bool IsNumberedPath(const std::string& path, const std::string& prefix) {
  // Requiring more than the prefix guarantees that rest has a first character for front() below.
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
  std::string_view rest(path);
  rest.remove_prefix(prefix.size());
  // One minus sign is taken off: "-12" passes, "-" leaves nothing and fails, and "--1" fails on
  // its second sign.
  if (rest.front() == '-') rest.remove_prefix(1);
  return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Tells a missing parameter from an empty one. Events relies on it: no "after" means the default,
// while "after=" is present, does not parse and gives a 400.
bool BackendRequest::HasParam(const std::string& name) const {
  return std::any_of(params.begin(), params.end(), [&](const auto& p) { return p.first == name; });
}

// With a repeated name the first one wins; a missing one gives an empty string.
std::string BackendRequest::Param(const std::string& name) const {
  for (const auto& [key, value] : params)
    if (key == name) return value;
  return {};
}

// A single pass: "%41" becomes 4 * 16 + 1 = 65, 'A', while "%2541" becomes "%41" and is not
// decoded again. An escape that is cut short or has a wrong digit is copied as it stands, and '+'
// stays a plus.
std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Goes by prefix and is wider than Route, which wants exact paths or numbers: "/api/v1/levels/7"
// belongs to "levels" here although Route answers it with 404. None of the prefixes begins with
// another, so their order does not matter.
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

size_t BodyLimitOf(const std::string& route) {
  return route == "batch-event-log" ? kBatchBodyLimit : kJsonBodyLimit;
}

// The names accepted for injected faults. "all" is not a result of RouteOf, and "admin" and
// "other" are left out.
const std::vector<std::string>& RouteNames() {
  static const std::vector<std::string> names = {"register",    "update", "levels",        "resources",
                                                 "version",     "files",  "event-log",     "batch-event-log",
                                                 "experiments", "geo",    "remote-config", "all"};
  return names;
}

StudioBackend::StudioBackend(BackendOptions options) : options_(std::move(options)) {}

StudioBackend::~StudioBackend() {
  // db_ is null if Prepare never opened a database.
  if (db_) sqlite3_close(db_);
}

// Sets db_ and index_ without a lock, so it has to finish before the first request is handled. On
// false, message holds the reason.
bool StudioBackend::Prepare(std::string& message) {
  // An in-memory database lives as long as its connection: users and events are gone when the
  // backend is destroyed.
  std::string file = options_.database.empty() ? ":memory:" : options_.database.string();
  // SQLite usually hands back a handle even when opening fails; it stays in db_ and the destructor
  // closes it.
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
    message = "cannot open the database " + file;
    return false;
  }
  // A file of its own: a write-ahead log keeps each commit to one sync (a player's registration and
  // every warehouse batch are commits), and a second process waits a moment instead of failing.
  if (!options_.database.empty())
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db_, 2000);
  char* error = nullptr;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
    message = std::string("cannot create the tables: ") + (error ? error : "");
    // SQLite allocated this text, so it has to go back through sqlite3_free, after message has
    // taken its copy.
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
    // Level, Resources and Version call value() on the index, which throws on anything but an
    // object; checking here reports the problem at start instead of at each request.
    if (!j || !j->is_object()) {
      message = "content-index.json is not a JSON object";
      return false;
    }
    index_ = *j;
  }
  return true;
}

void StudioBackend::SetBaseUrl(std::string baseUrl) {
  // Level and Resources copy the address under the same lock, so a change while requests run
  // cannot hand them a half-written string.
  std::lock_guard lock(stateMutex_);
  options_.baseUrl = std::move(baseUrl);
}

void StudioBackend::CountRequest(const std::string& route) {
  std::lock_guard lock(stateMutex_);
  ++requestCounts_[route];
}

BackendAnswer StudioBackend::Handle(const BackendRequest& request) {
  if (!db_) return TextAnswer("Internal error", 500);
  // Checked before anything parses the body. A body of exactly the limit still passes.
  if (request.body.size() > BodyLimitOf(RouteOf(request.path)))
    return TextAnswer(
        "Payload Too Large: at most " + std::to_string(BodyLimitOf(RouteOf(request.path))) + " bytes", 413);
  // Wrongly typed values in the content index make value() throw, and Sha256Hex throws on failure.
  // Either ends here as a 500 for this one request and does not reach the caller.
  try {
    return Route(request);
  } catch (...) {
    return TextAnswer("Internal error", 500);
  }
}

// Tests run from top to bottom and the first match answers. A known path with the wrong method
// matches nothing and ends in the 404 at the bottom.
BackendAnswer StudioBackend::Route(const BackendRequest& req) {
  const std::string& path = req.path;
  // HEAD gets the same answer as GET, body included, from this function.
  const bool get = req.method == "GET" || req.method == "HEAD";
  const bool post = req.method == "POST";
  if (post && path == "/api/v1/users/register") return Register(req);
  if (post && path == "/api/v1/users/update") {
    // Ids in the users table start at 1, which leaves 0 free to mean "no user".
    int64_t user = UserOf(req);
    return user ? UpdateProfile(req, user) : Unauthenticated();
  }
  if (post && path == "/api/v1/levels") return UserOf(req) ? Level(req) : Unauthenticated();
  // The number only has to be well formed; neither Resources nor Version is given it.
  if (get && IsNumberedPath(path, "/api/v1/resources/")) return UserOf(req) ? Resources() : Unauthenticated();
  if (get && IsNumberedPath(path, "/api/v1/version/")) return UserOf(req) ? Version() : Unauthenticated();
  // 7 is the length of "/files/"; the bare prefix names no file and falls through to the 404. The
  // rest is still percent-encoded, as File expects.
  if (get && path.size() > 7 && path.rfind("/files/", 0) == 0) return File(path.substr(7));

  // --- Data warehouse ----------------------------------------------------------------------------
  if (post && path == "/event-log-v2") {
    WarehouseEvent event;
    // An empty problem means the message was accepted and event is filled in.
    std::string problem = CheckWrapperText(req.body, &event);
    if (!problem.empty()) return TextAnswer("Invalid message: " + problem, 400);
    if (!Store(event)) return TextAnswer("Storage error", 500);
    return TextAnswer(kSuccessText, 200);
  }
  if (post && path == "/batch/event-log-v2") {
    std::string reason;
    // A batch is refused as a whole only if it cannot be taken apart. A bad entry inside a
    // readable batch still gives a 200 and is listed in errors.
    auto batch = ParseBatch(req.body, &reason);
    if (!batch) return TextAnswer("Invalid batch: " + reason, 400);
    int success = 0;
    Json errors = Json::array();
    // Entries are stored one by one, so a failure leaves the others in place. With three entries
    // of which one is bad, the answer has successCount 2, failCount 1 and the text of the bad
    // entry. A client may send stored entries again, since Store recognizes their uuid.
    for (auto& entry : *batch) {
      if (entry.problem.empty() && !Store(entry.event)) entry.problem = "storage error";
      if (entry.problem.empty()) {
        ++success;
      } else {
        errors.push_back({{"exception", entry.problem}, {"data", entry.text}});
      }
    }
    return JsonAnswer({{"successCount", success}, {"failCount", errors.size()}, {"errors", errors}});
  }

  // --- Experiments, geolocation, remote configuration ---------------------------------------------
  if (post && path == "/kapigateway/abtestingservice/sdk-request/get-config") {
    auto body = BodyObject(req);
    // contains comes first because operator[] on a non-const object would add the missing member
    // as null.
    if (!body || !body->contains("packageName") || !(*body)["packageName"].is_string() ||
        !body->contains("properties") || !(*body)["properties"].is_object())
      return TextAnswer("Invalid config request", 400);
    // Each member has a default, so the client gets the same four members even if the configured
    // object is empty. The request's own values are checked but do not influence the answer.
    return JsonAnswer({{"runningAbTesting", options_.experiments.value("runningAbTesting", Json(nullptr))},
                       {"abTestingFields", options_.experiments.value("abTestingFields", Json::array())},
                       {"campaignMeta", options_.experiments.value("campaignMeta", Json::object())},
                       {"configs", options_.experiments.value("configs", Json::object())}});
  }
  if (get && path == "/geo") return JsonAnswer(options_.geolocation);
  if (get && path == "/remote-config") return JsonAnswer({{"values", options_.remoteConfig}});

  // --- For the operator ----------------------------------------------------------------------------
  if (get && (path == "/admin/events" || path == "/admin/stats")) {
    // Without a configured token the operator's routes stay closed whatever the request carries;
    // the 403 sets this apart from a wrong token, which gets a 401.
    if (options_.adminToken.empty())
      return JsonAnswer({{"status", false}, {"message", "No admin token is configured."}}, 403);
    if (!IsOperator(req.authorization)) return Unauthenticated();
    return path == "/admin/stats" ? JsonAnswer(Stats()) : Events(req);
  }
  return TextAnswer("", 404);
}

// The user of a request's bearer token; 0 when the token is missing or unknown.
int64_t StudioBackend::UserOf(const BackendRequest& req) {
  const std::string& header = req.authorization;
  // "Bearer " has 7 characters, so a longer header has at least one character of token.
  if (header.rfind("Bearer ", 0) != 0 || header.size() <= 7) return 0;
  std::lock_guard lock(dbMutex_);
  Statement s(db_, "SELECT id FROM users WHERE token_hash = ?");
  // Register stored the digest of the token, not the token, so the lookup has to hash in the same
  // way.
  s.Bind(1, Sha256Hex(header.substr(7)));
  return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

bool StudioBackend::IsOperator(const std::string& authorization) const {
  if (options_.adminToken.empty() || authorization.rfind("Bearer ", 0) != 0) return false;
  // Compared as digests so the time taken says nothing about the token, not even its length.
  std::string given = Sha256Hex(authorization.substr(7));
  // Both digests are 64 characters long, so comparing wanted.size() bytes stays inside given.
  std::string wanted = Sha256Hex(options_.adminToken);
  return crypto::ConstantTimeEqual(given.data(), wanted.data(), wanted.size());
}

// --- Studio API ------------------------------------------------------------------------------------

BackendAnswer StudioBackend::Register(const BackendRequest& req) {
  auto body = BodyObject(req);
  // Turns false on an unreadable body or on a member of the wrong type. Of all members only
  // game_id is required.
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
  if (!ok || !gameId) return JsonAnswer({{"status", false}, {"message", "Invalid registration"}}, 422);
  // The token leaves the server in this answer alone. The table keeps its digest, so a client that
  // loses the token has to register again.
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
    // Members left out are stored as an empty text or 0, whereas the answer below shows left-out
    // texts as null.
    s.Bind(1, uniqueId).Bind(2, *gameId).Bind(3, name.value_or("")).Bind(4, profile.value_or(""));
    s.Bind(5, age.value_or(0)).Bind(6, sex.value_or("")).Bind(7, country.value_or(""));
    s.Bind(8, code.value_or(""))
        .Bind(9, type.value_or(""))
        .Bind(10, Sha256Hex(token))
        .Bind(11, now)
        .Bind(12, now);
    if (s.Step() != SQLITE_DONE) return JsonAnswer({{"status", false}, {"message", "Storage error"}}, 500);
    // The connection remembers just its latest insert, so this has to run under the same lock as
    // the Step above; otherwise another insert could slip in between and this user would get a
    // wrong id.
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
  return JsonAnswer({{"status", true}, {"message", "User registered"}, {"user", user}, {"token", token}});
}

BackendAnswer StudioBackend::UpdateProfile(const BackendRequest& req, int64_t userId) {
  auto body = BodyObject(req);
  bool ok = body.has_value();
  std::optional<int64_t> target, profile, age;
  std::optional<std::string> name, sex, country, code, type;
  if (ok) {
    target = IntMember(*body, "user_id", ok);
    name = TextMember(*body, "name", ok);
    // An integer here, unlike the text that Register takes; it is converted to text below for the
    // column.
    profile = IntMember(*body, "profile_id", ok);
    age = IntMember(*body, "age", ok);
    sex = TextMember(*body, "sex", ok);
    country = TextMember(*body, "country", ok);
    code = TextMember(*body, "country_code", ok);
    type = TextMember(*body, "user_type", ok);
  }
  if (!ok || !target) return JsonAnswer({{"status", false}, {"message", "Invalid profile"}}, 422);
  // The token decides whose row is written. A user_id in the body that names someone else is
  // refused, not followed.
  if (*target != userId) return JsonAnswer({{"status", false}, {"message", "Not your profile"}}, 403);
  std::lock_guard lock(dbMutex_);
  // Members left out are not bound and so are NULL, and COALESCE then keeps the column's present
  // value. A body with just user_id and age 30 changes age and updated_at. An empty text is not
  // NULL and does overwrite.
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
  return JsonAnswer({{"status", true}, {"message", "Profile updated"}});
}

BackendAnswer StudioBackend::Level(const BackendRequest& req) {
  auto body = BodyObject(req);
  bool ok = body.has_value();
  std::optional<int64_t> gameId, levelNo, variant;
  if (ok) {
    gameId = IntMember(*body, "game_id", ok);
    levelNo = IntMember(*body, "level_no", ok);
    variant = IntMember(*body, "variant_id", ok);
  }
  if (!ok || !levelNo) return JsonAnswer({{"status", false}, {"message", "Invalid level request"}}, 422);
  std::string base;
  {
    std::lock_guard lock(stateMutex_);
    base = options_.baseUrl;
  }
  // Begins as the answer for a level without an archive, with the bundle members null. The loop
  // fills them in if the index has a match; if not, the answer still has status true.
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
    // The object test has to come first, as value() throws on anything else.
    if (!level.is_object() || level.value("level_no", -1) != *levelNo) continue;
    // Variants are compared only if both the entry and the request name one. A request for level
    // 5, variant 2 passes over an entry for variant 1 and takes a later entry for level 5 that
    // names no variant.
    if (level.contains("variant_id") && variant && level.value("variant_id", 0) != *variant) continue;
    std::string archive = level.value("archive", "");
    // An entry without an archive does not end the search; a later one for the same level can
    // still serve.
    if (archive.empty()) continue;
    data["asset_bundle"] = base + "/files/" + PercentEncode(archive);
    data["bundle_info"] = level.value("bundle_info", "");
    data["bundle_version"] = level.value("bundle_version", "1");
    data["get_version_details"]["version_number"] = level.value("bundle_version", "1");
    // The difficulty label, so the game can show what is coming without fetching the level itself;
    // an index without one (or with a label the game does not know) tells none.
    if (auto t = level.find("level_type");
        t != level.end() && t->is_number_integer() && t->get<int64_t>() >= 0 && t->get<int64_t>() <= 2)
      data["level_type"] = t->get<int>();
    // The first usable entry wins, so the order in the index matters.
    break;
  }
  return JsonAnswer({{"status", true}, {"data", data}});
}

BackendAnswer StudioBackend::Resources() {
  std::string base;
  {
    std::lock_guard lock(stateMutex_);
    base = options_.baseUrl;
  }
  Json resources = Json::array();
  // Stands in for packs without an id and goes up with each pack listed, skipped ones not counted.
  // If the first pack has id 10 and the second has none, they get 10 and 2.
  int id = 1;
  for (const auto& pack : index_.value("packs", Json::array())) {
    if (!pack.is_object() || !pack.contains("archive")) continue;
    resources.push_back({{"id", pack.value("id", id)},
                         {"game_id", options_.gameId},
                         {"category_id", 1},
                         {"resource_file", base + "/files/" + PercentEncode(pack.value("archive", ""))},
                         {"thumbnail", nullptr},
                         {"description", pack.value("description", "")},
                         {"minimum_supported_version_id", 1},
                         {"deleted_at", nullptr},
                         {"created_at", NowText()},
                         {"updated_at", NowText()}});
    ++id;
  }
  // All packs go into this one category; with no packs it is still sent, with an empty list.
  Json category = {
      {"id", 1}, {"name", "Object_Pack"}, {"description", "Item packs"}, {"game_resources", resources}};
  return JsonAnswer({{"status", true}, {"data", Json::array({category})}});
}

BackendAnswer StudioBackend::Version() {
  // An index without a version gives an empty object, and the defaults below then apply.
  Json version = index_.value("version", Json::object());
  return JsonAnswer({{"status", true},
                     {"data",
                      {{"id", 1},
                       {"game_id", options_.gameId},
                       {"version_number", version.value("version_number", "0.1.0")},
                       {"status", "active"},
                       {"version_detail", version.value("version_detail", "")}}}});
}

// --- File host -------------------------------------------------------------------------------------

BackendAnswer StudioBackend::File(const std::string& encodedName) {
  // Decoding has to come before the name check: "%2E%2E%2F" holds no slash until it has become
  // "../".
  std::string name = PercentDecode(encodedName);
  if (!IsPlainFileName(name) || options_.contentDir.empty()) return TextAnswer("Not found", 404);
  auto file = options_.contentDir / "files" / name;
  // With an error code the file check returns false on a failure instead of throwing, so an
  // unreadable path gives a 404 and not a 500.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return TextAnswer("Not found", 404);
  BackendAnswer a;
  a.status = 200;
  a.contentType = "application/octet-stream";
  // Only the path is handed on; the content is not read here and body stays empty.
  a.file = file;
  return a;
}

// --- Data warehouse --------------------------------------------------------------------------------

// A record arriving again (its uuid is known) is stored once; its receipts count goes up, so an
// operator can tell a client that sends twice from one that does not.
bool StudioBackend::Store(const WarehouseEvent& e) {
  // Also guards storedSincePrune_, which is changed further down.
  std::lock_guard lock(dbMutex_);
  Statement s(db_,
              "INSERT INTO warehouse_events (uuid, event, package_name, platform, client_send_time, data,"
              " received_at) VALUES (?,?,?,?,?,?,?)"
              " ON CONFLICT(uuid) DO UPDATE SET receipts = receipts + 1");
  s.Bind(1, e.uuid).Bind(2, e.event).Bind(3, e.packageName).Bind(4, e.platform);
  s.Bind(5, e.clientSendTime).Bind(6, e.data).Bind(7, NowText());
  // A repeated uuid ends in SQLITE_DONE as well, so a client sending again is told that it
  // succeeded and can stop.
  if (s.Step() != SQLITE_DONE) return false;
  // The oldest records go once the store holds more than its limit (checked every 100 records).
  if (options_.maxStoredEvents > 0 && ++storedSincePrune_ >= 100) {
    storedSincePrune_ = 0;
    // Goes by distance from the newest id, which avoids counting rows: with 1500 as the highest id
    // and a limit of 1000, ids up to 500 are deleted.
    Statement prune(db_,
                    "DELETE FROM warehouse_events WHERE id <= (SELECT MAX(id) FROM warehouse_events) - ?");
    prune.Bind(1, options_.maxStoredEvents);
    prune.Step();
  }
  return true;
}

// What the warehouse stored, oldest first: ?event=NAME&after=ID&limit=N.
BackendAnswer StudioBackend::Events(const BackendRequest& req) {
  // An absent parameter gives the fallback; one that is malformed or out of range gives nullopt,
  // and so a 400. from_chars reports overflow through ec, and end shows whether text was left
  // over, as in "10x". Both bounds are inclusive.
  auto number = [&](const char* name, int64_t fallback, int64_t lo, int64_t hi) -> std::optional<int64_t> {
    if (!req.HasParam(name)) return fallback;
    std::string v = req.Param(name);
    int64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size() || n < lo || n > hi) return std::nullopt;
    return n;
  };
  auto after = number("after", 0, 0, INT64_MAX);
  auto limit = number("limit", 1000, 1, 10000);
  if (!after || !limit) return TextAnswer("after must be a record id and limit 1 to 10000", 400);
  std::string event = req.Param("event");
  Json list = Json::array();
  std::lock_guard lock(dbMutex_);
  Statement s(db_,
              "SELECT id, uuid, event, package_name, platform, client_send_time, data, receipts FROM "
              "warehouse_events WHERE id > ? AND (? = '' OR event = ?) ORDER BY id LIMIT ?");
  // The event name is bound twice: an empty one makes the first comparison true and lets every
  // event through, any other must match. To page, a caller passes the last id it got as after:
  // with ids 1 to 5 and limit 2, after=0 gives 1 and 2, after=2 gives 3 and 4.
  s.Bind(1, *after).Bind(2, event).Bind(3, event).Bind(4, *limit);
  while (s.Step() == SQLITE_ROW) {
    // data is kept as text in the table. Parsing it puts it into the answer as JSON rather than as
    // a quoted string; text that does not parse becomes null.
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
  return JsonAnswer({{"events", list}});
}

Json StudioBackend::Stats() {
  Json stats = Json::object();
  {
    // The block releases this lock before statsExtra_ runs, and dbMutex_ is taken only after it,
    // so the callback runs while this function holds neither.
    std::lock_guard lock(stateMutex_);
    stats["requests"] = Json(requestCounts_);
  }
  if (statsExtra_) statsExtra_(stats);
  std::lock_guard lock(dbMutex_);
  Statement users(db_, "SELECT COUNT(*) FROM users");
  stats["users"] = users.Step() == SQLITE_ROW ? users.Int(0) : 0;
  Json events = Json::object();
  // Sums receipts instead of counting rows, so one record that arrived three times counts as 3.
  // Records already pruned are no longer included.
  Statement ev(db_, "SELECT event, SUM(receipts) FROM warehouse_events GROUP BY event ORDER BY event");
  while (ev.Step() == SQLITE_ROW) events[ev.Text(0)] = ev.Int(1);
  stats["events"] = events;
  return stats;
}

}  // namespace sw::server
