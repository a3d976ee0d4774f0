// shelfwise-server [options]: serves the game's outside services on 127.0.0.1 (see docs/server-api.md).
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StudioServer.h"
#include "platform/formats/Files.h"

namespace {

// Shared between main and the signal handler, which can take no argument of its own. main points
// it at its local server object after Bind has succeeded and clears it once Listen has returned.
sw::server::StudioServer* gServer = nullptr;

// main sets gServer before it installs this handler, so a null pointer here means that Listen has
// already returned and the signal has nothing left to stop.
void OnSignal(int) {
  if (gServer) gServer->Stop();
}

// --help prints this to stdout, a usage error prints it to stderr behind its message. The routes
// in the last lines repeat RouteNames(), which KnownRoute checks against, so both lists have to
// change together.
const char* kUsage =
    "usage: shelfwise-server [options]\n"
    "  --port N                 listen on 127.0.0.1:N (0: a free port, printed on the first line)\n"
    "  --content DIR            content built by shelfwise-pack (content-index.json, files/)\n"
    "  --db FILE                SQLite storage (default: in memory)\n"
    "  --remote-config FILE     JSON object of remote configuration values\n"
    "  --experiments FILE       JSON answer of the experiment service\n"
    "  --geo FILE               JSON answer of the geolocation service\n"
    "  --game-id N              the game id the backend answers with (default 1)\n"
    "  --public-url URL         base of the file addresses handed out (default: this server)\n"
    "  --retry-after S          Retry-After seconds of an injected 429 (default 60)\n"
    "  --delay ROUTE=MS         wait before answering ROUTE\n"
    "  --fail ROUTE=STATUS      answer ROUTE with STATUS\n"
    "  --drop ROUTE             break off ROUTE's answer after a few bytes\n"
    "  --exit-with-parent       stop when the process that started this one ends (tests, scripts)\n"
    "  --cors-origin ORIGIN     let web pages of ORIGIN (https://host[:port]) call the server from their\n"
    "                           scripts (CORS); repeatable, exact origins only\n"
    "  --admin-token TOKEN      the operator's token for GET /admin/stats (Authorization: Bearer TOKEN);\n"
    "                           the environment variable SHELFWISE_ADMIN_TOKEN sets it without showing\n"
    "                           it to other users of the machine. Without a token /admin/stats answers 403.\n"
    "routes: register update levels resources version files event-log batch-event-log experiments geo\n"
    "        remote-config all\n";

// out is assigned only after every check has passed, so a missing, malformed or non-object file
// (such as [1]) leaves the option as it was.
bool ReadJsonFile(const std::string& path, sw::Json& out) {
  auto text = sw::Files::ReadText(path);
  if (!text) return false;
  auto j = sw::ParseJson(*text);
  if (!j || !j->is_object()) return false;
  out = *j;
  return true;
}

// Accepts "all" but not "admin" or "other": RouteOf can return those two, yet RouteNames() does
// not offer them for injected faults.
bool KnownRoute(const std::string& name) {
  for (const auto& r : sw::server::RouteNames())
    if (r == name) return true;
  return false;
}

// stoi stops at the first character it cannot use, so the whole text counts as a number only if
// everything was consumed: "80x" gives used 2 against a size of 3 and is refused. No digits or a
// value beyond int makes stoi throw, which also ends as false. After false, out may already have
// changed. Ranges are left to the callers.
bool ParseNumber(const std::string& text, int& out) {
  try {
    size_t used = 0;
    out = std::stoi(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// "http://host" or "https://host", a port maybe after the host; lower case, as browsers send it.
bool IsOrigin(const std::string& text) {
  std::string rest;
  // rfind with position 0 looks at the start only, which makes it a prefix test.
  if (text.rfind("http://", 0) == 0)
    rest = text.substr(7);
  else if (text.rfind("https://", 0) == 0)
    rest = text.substr(8);
  else
    return false;
  // Without a colon the position is npos, and substr(0, npos) then takes all of rest as the host.
  size_t colon = rest.find(':');
  std::string host = rest.substr(0, colon);
  if (host.empty() || host.size() > 253) return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  if (colon == std::string::npos) return true;
  std::string port = rest.substr(colon + 1);
  int number = 0;
  // Converting the number back admits one spelling per port: "+80" parses to 80 but prints as
  // "80", so it is refused. At most five characters also keeps the value well inside int.
  return !port.empty() && port.size() <= 5 && port[0] != '0' && ParseNumber(port, number) && number > 0 &&
         number <= 65535 && std::to_string(number) == port;
}

}  // namespace

int main(int argc, char** argv) {
  sw::server::ServerOptions options;
  // Read before the options, so that --admin-token replaces the value from the environment.
  if (const char* token = std::getenv("SHELFWISE_ADMIN_TOKEN")) options.adminToken = token;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Taken first thing, so the comparison further down also notices a parent that ended while the
  // server was being prepared.
  const pid_t parent = ::getppid();
  bool exitWithParent = false;
  // Status 2 stands for wrong usage; failures after the options were accepted return 1.
  auto fail = [](const std::string& message) {
    std::fprintf(stderr, "shelfwise-server: %s\n%s", message.c_str(), kUsage);
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (a == "--exit-with-parent") {
      exitWithParent = true;
      continue;
    }
    // Each option from here on takes a value, as the flags without one were handled above. An
    // unknown option in last place is therefore reported as lacking a value.
    if (i + 1 >= args.size()) return fail(a + " needs a value");
    // Moves i past the value, so a value that itself begins with "--" is not read as an option.
    const std::string& v = args[++i];
    if (a == "--port") {
      if (!ParseNumber(v, options.port) || options.port < 0 || options.port > 65535)
        return fail("bad --port");
    } else if (a == "--content") {
      options.contentDir = v;
    } else if (a == "--db") {
      options.database = v;
    } else if (a == "--remote-config") {
      if (!ReadJsonFile(v, options.remoteConfig)) return fail("cannot read the JSON object in " + v);
    } else if (a == "--experiments") {
      if (!ReadJsonFile(v, options.experiments)) return fail("cannot read the JSON object in " + v);
    } else if (a == "--geo") {
      if (!ReadJsonFile(v, options.geolocation)) return fail("cannot read the JSON object in " + v);
    } else if (a == "--game-id") {
      if (!ParseNumber(v, options.gameId)) return fail("bad --game-id");
    } else if (a == "--public-url") {
      options.publicUrl = v;
    } else if (a == "--retry-after") {
      if (!ParseNumber(v, options.retryAfterSeconds)) return fail("bad --retry-after");
    } else if (a == "--admin-token") {
      if (v.empty()) return fail("--admin-token needs a token");
      options.adminToken = v;
    } else if (a == "--cors-origin") {
      if (!IsOrigin(v))
        return fail("bad --cors-origin " + v +
                    ": an origin is a scheme, a host and maybe a port, in lower case "
                    "(https://game.example, http://127.0.0.1:8000)");
      options.corsOrigins.push_back(v);
    } else if (a == "--drop") {
      if (!KnownRoute(v)) return fail("unknown route " + v);
      options.faults[v].drop = true;
    } else if (a == "--delay" || a == "--fail") {
      // The missing '=' is tested first, since the substr calls after it rely on a real position.
      // "levels=500" splits into the route "levels" and the number 500.
      auto eq = v.find('=');
      int number = 0;
      if (eq == std::string::npos || !KnownRoute(v.substr(0, eq)) || !ParseNumber(v.substr(eq + 1), number) ||
          number < 0)
        return fail("bad " + a + " " + v);
      // operator[] creates the entry on first use, so --delay, --fail and --drop for the same
      // route add up in one entry.
      auto& fault = options.faults[v.substr(0, eq)];
      if (a == "--delay")
        fault.delayMs = number;
      else
        fault.failStatus = number;
    } else {
      return fail("unknown option " + a);
    }
  }
  sw::server::StudioServer server(options);
  std::string message;
  if (!server.Prepare(message)) {
    std::fprintf(stderr, "shelfwise-server: %s\n", message.c_str());
    return 1;
  }
  // With --port 0 the port returned here differs from options.port, so the line below prints this
  // one.
  int port = server.Bind();
  if (port <= 0) {
    std::fprintf(stderr, "shelfwise-server: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  std::printf("shelfwise-server listening on http://127.0.0.1:%d\n", port);
  // Output to a pipe is buffered in full; without the flush a script waiting for the port would
  // not see the line while the server runs.
  std::fflush(stdout);
  gServer = &server;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // A test that crashes must not leave its server holding the test run's pipes.
  if (exitWithParent) {
    // The parent's end arrives as SIGTERM and so takes the same way out through OnSignal, which is
    // why the handlers are installed before this.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
      std::fprintf(stderr, "shelfwise-server: cannot follow the parent process: %s\n", std::strerror(errno));
      return 1;
    }
    if (::getppid() != parent) return 0;  // it ended before the watch was set: nobody to serve
  }
  server.Listen();
  gServer = nullptr;
  return 0;
}
