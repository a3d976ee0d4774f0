/*
 * Finds helper programs and starts them in the background. FindProgram turns a bare name into a
 * path, which Spawn needs because posix_spawn does no search of its own. Spawn reports only
 * whether the child started; a detached thread then takes over the pipe's write end and the input
 * text, feeds the child and reaps it, so its exit status goes unreported.
 */
#include "platform/device/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace sw {

std::optional<std::filesystem::path> Process::FindProgram(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      auto candidate = std::filesystem::path(dir) / std::string(name);
      // X_OK also succeeds on searchable directories, hence the regular file test.
      if (::access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate))
        return candidate;
    }
    // "/a::/b" yields "/a", an empty entry that is skipped, then "/b"; after the last entry start
    // is size + 1, which ends the loop.
    start = end + 1;
  }
  return std::nullopt;
}

bool Process::Spawn(const std::vector<std::string>& argv, std::optional<std::string> input,
                    std::string* error) {
  if (argv.empty()) {
    if (error) *error = "no program";
    return false;
  }
  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps the child from inheriting the write end, which would hold off its own end
  // of input. The dup2 copy at descriptor 0 stays open.
  if (input && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input)
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With our read end gone, writing to an exited child fails instead of blocking on a full pipe.
  if (input) ::close(pipeFds[0]);
  if (rc != 0) {
    if (input) ::close(pipeFds[1]);
    // posix_spawn returns the error number, so errno is not consulted.
    if (error) *error = argv[0] + ": " + std::strerror(rc);
    return false;
  }
  int writeFd = input ? pipeFds[1] : -1;
  // Feeding stdin and reaping happen off the caller's thread; the helpers are short-lived.
  std::thread([pid, writeFd, text = std::move(input)] {
    if (writeFd >= 0) {
      // A helper that exits early must not kill us with SIGPIPE.
      sigset_t block, old;
      sigemptyset(&block);
      sigaddset(&block, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &block, &old);
      size_t done = 0;
      while (done < text->size()) {
        ssize_t n = ::write(writeFd, text->data() + done, text->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(writeFd);
      struct timespec zero {};
      siginfo_t info;
      // This has to precede restoring the mask, or the pending signal would be delivered then. The
      // zero timeout returns at once when none is pending.
      sigtimedwait(&block, &info, &zero);  // swallow a pending SIGPIPE of this thread
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace sw
