#pragma once
// Starting helper programs (xdg-open, notify-send, xclip) without a shell: the argument vector is
// passed as is, so no text from the game or a server is ever interpreted as a command.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class Process {
 public:
  // The full path of `name` found along $PATH, if it is there and executable.
  static std::optional<std::filesystem::path> FindProgram(std::string_view name);
  // Starts argv[0] (a path) with the rest as arguments, stdin fed with `input` (or /dev/null), output
  // discarded; does not wait. The child is reaped in the background. False (error filled) when it
  // could not be started.
  static bool Spawn(const std::vector<std::string>& argv, std::optional<std::string> input = std::nullopt,
                    std::string* error = nullptr);
};

}  // namespace sw
