#pragma once
// Running other programs from a test: a program with its arguments (no shell), a shell command line
// for the tests that need the shell's pipes and working folders, and a look at the files they write.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" char** environ;

namespace sw::testing {

struct RunResult {
  int exitCode = -1;   // -1 when it could not start or did not end by itself
  std::string output;  // stdout and stderr together
};

// Runs argv (argv[0] a path, or a name looked up on PATH) and collects its output; no shell.
// `input`, when given, is its standard input; `withStderr` false collects stdout alone.
inline RunResult RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& input = {},
                            bool withStderr = true) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (withStderr) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  RunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  if (rc != 0) return result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs a command line with /bin/sh and collects everything it writes; its own redirections
// (`2>/dev/null`) hold.
inline RunResult RunShell(const std::string& commandLine) {
  return RunProgram({"/bin/sh", "-c", commandLine});
}

// The file exists and starts as a PNG picture does.
inline bool IsPng(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  return in && std::string(sig, 8) == "\x89PNG\r\n\x1a\n";
}

// The build folder's copy of a tool, found from this test program's own place (build/tests/...).
inline std::filesystem::path BuiltTool(const std::string& relative) {
  auto self = std::filesystem::read_symlink("/proc/self/exe");
  return self.parent_path().parent_path() / relative;
}

}  // namespace sw::testing
