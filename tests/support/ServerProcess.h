#pragma once
// shelfwise-server as a child process of a test or a benchmark, on a free port of 127.0.0.1.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/formats/JsonRecord.h"
#include "platform/net/HttpClient.h"

extern char** environ;

namespace sw::testing {

inline constexpr const char* kAdminToken = "test-operator-token";

// shelfwise-server as a child process; stopped by its id at the end. It gets the operator token
// unless `withAdminToken` is false; its stderr is the test's unless `stderrFd` names another.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> extra, bool withAdminToken = true, int stderrFd = -1) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    std::vector<std::string> argv = {SHELFWISE_SERVER_BIN, "--port", "0", "--exit-with-parent"};
    if (withAdminToken) argv.insert(argv.end(), {"--admin-token", kAdminToken});
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    auto colon = line.rfind(':');
    if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Stops it at once, without waiting for answers it is holding back (a --delay still running).
  void Kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  int port() const { return port_; }
  std::string Url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The operator's statistics.
  HttpResponse Stats(const std::string& token = kAdminToken) const {
    HttpRequest request;
    request.url = Url("/admin/stats");
    request.timeoutSeconds = 5;
    if (!token.empty()) request.headers = {{"Authorization", "Bearer " + token}};
    return HttpClient::Send(request);
  }
  // How many requests a route has had so far.
  int Count(const std::string& route) const {
    auto r = Stats();
    auto j = ParseJson(r.body);
    if (!j || !j->is_object()) return -1;
    return (*j)["requests"].value(route, 0);
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace sw::testing
