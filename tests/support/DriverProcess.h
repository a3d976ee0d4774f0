/*
 * Starts the simulator with its input and output tied to two pipes, trades JSON lines with it and
 * ends it on destruction. Send writes a command and blocks until the answer line is complete, and
 * Advance and Until are built on it. Check ok() before sending, because a failed start can leave
 * the streams null. The class exists only where SHELFWISE_SIM_BIN is defined.
 */
#pragma once
// shelfwise-sim as a child process of a whole-program test: one JSON command line in, one answer
// line out (docs/headless-driver.md).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/formats/JsonParse.h"

extern char** environ;

namespace sw::testing {

#ifdef SHELFWISE_SIM_BIN
namespace fs = std::filesystem;

// shelfwise-sim as a child: one command line in, one answer line out.
class Driver {
 public:
  explicit Driver(const fs::path& data, std::vector<std::string> extra = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The actions run in the order added, so the copies to 0 and 1 exist before the originals
    // close. A write end left open in the child would hide the end of its own input.
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> args = {SHELFWISE_SIM_BIN, "--data", data.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn is
    // done.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, SHELFWISE_SIM_BIN, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // While the parent held this end, reading would never reach end of file after the child exits.
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Driver() {
    if (to_) {
      std::fputs("{\"cmd\":\"quit\"}\n", to_);
      std::fclose(to_);
    }
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      int status = 0;
      // Grants about 5 s to quit. Once the child is reaped here, the next waitpid returns -1
      // rather than 0, so the kill is skipped.
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(50000);
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }
  bool ok() const { return pid_ > 0 && to_ && from_; }
  sw::Json Send(const sw::Json& command) {
    std::string line = command.dump() + "\n";
    std::fputs(line.c_str(), to_);
    // Without the flush the command could stay in the buffer while both sides wait for each other.
    std::fflush(to_);
    std::string answer;
    int ch;
    while ((ch = std::fgetc(from_)) != EOF && ch != '\n') answer += static_cast<char>(ch);
    auto parsed = sw::ParseJsonChecked(answer);
    return parsed ? *parsed : sw::Json{{"ok", false}, {"error", "no answer: " + answer}};
  }
  sw::Json Advance(float seconds) { return Send({{"cmd", "advance"}, {"seconds", seconds}}); }
  // Advances a tenth of a second at a time until pred holds on the answer of `probe`.
  bool Until(const sw::Json& probe, const std::function<bool(const sw::Json&)>& pred, float maxSeconds,
             sw::Json* last = nullptr) {
    // Probes before advancing, so a condition that already holds costs no simulated time. The
    // limit counts simulated seconds, not real ones.
    for (float t = 0; t <= maxSeconds; t += 0.1f) {
      sw::Json a = Send(probe);
      if (last) *last = a;
      if (pred(a)) return true;
      Advance(0.1f);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

#endif

}  // namespace sw::testing
