#pragma once
// The packer's subcommands. Each one is a function from its arguments (after the subcommand name) to
// an exit code, listed in Commands() with its usage line; PackMain dispatches on the first argument.
#include <optional>
#include <string>
#include <vector>

namespace sw::pack {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;  // shown by "shelfwise-pack help"
  int (*run)(const Args& args);
};

const std::vector<Command>& Commands();

// Takes the value of "--name VALUE" or "--name=VALUE" out of args; nullopt when absent.
std::optional<std::string> TakeOption(Args& args, const std::string& name);
// The password from "--password P" or "--password-file FILE" (first line); nullopt with a message
// printed when neither is given or the file cannot be read.
std::optional<std::string> TakePassword(Args& args);

int RunEncrypt(const Args& args);
int RunDecrypt(const Args& args);
int RunBundle(const Args& args);
int RunBuild(const Args& args);
int RunOpen(const Args& args);

}  // namespace sw::pack
