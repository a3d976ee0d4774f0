// shelfwise-pack COMMAND ...: the content packer (see PackCommands.h for the command table).
#include <cstdio>
#include <cstring>
#include <exception>

#include "PackCommands.h"
#include "platform/DataFolder.h"
#include "platform/formats/Files.h"

namespace sw::pack {

// Built on the first call and kept until the program ends, so the references that main and
// PrintUsage hold stay good.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"encrypt", "encrypt (--password P | --password-file F) IN OUT   seal a zip into a level archive",
       RunEncrypt},
      {"decrypt", "decrypt (--password P | --password-file F) IN OUT   open a level archive into its zip",
       RunDecrypt},
      {"bundle", "bundle (--pack SRC.json | --level SRC.json) --out DIR   build one bundle from its source",
       RunBundle},
      {"build",
       "build --packs DIR [--levels DIR] --out DIR (--password P | --password-file F)   bundles, archives "
       "and the "
       "server's content index",
       RunBuild},
      {"open",
       "open ARCHIVE (--password P | --password-file F) --into DIR   decrypt and unzip as the game does",
       RunOpen},
  };
  return commands;
}

// Takes out the first match together with its value, so the positional arguments are what remains:
// {"--password", "x", "in", "out"} becomes {"in", "out"}. A later repeat stays in args, as does a
// flag that comes last with no value.
std::optional<std::string> TakeOption(Args& args, const std::string& name) {
  std::string flag = "--" + name;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == flag && i + 1 < args.size()) {
      std::string value = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return value;
    }
    // The '=' is part of the prefix, so "--password-file=F" is not taken for "--password", and
    // "--password=" gives an empty value instead of nullopt.
    if (args[i].rfind(flag + "=", 0) == 0) {
      std::string value = args[i].substr(flag.size() + 1);
      args.erase(args.begin() + static_cast<long>(i));
      return value;
    }
  }
  return std::nullopt;
}

std::optional<std::string> TakePassword(Args& args) {
  // "--password" wins. A file option given beside it stays in args, where RunEncrypt and
  // RunDecrypt refuse it by the argument count.
  if (auto p = TakeOption(args, "password")) return p;
  if (auto file = TakeOption(args, "password-file")) {
    auto text = Files::ReadText(*file);
    if (!text) {
      std::fprintf(stderr, "cannot read the password file %s\n", file->c_str());
      return std::nullopt;
    }
    // Without a line end find_first_of gives npos and substr takes the whole text. Cutting at '\r'
    // too keeps a CRLF file from adding a byte to the password.
    return text->substr(0, text->find_first_of("\r\n"));
  }
  std::fprintf(stderr, "a password is needed: --password P or --password-file FILE\n");
  return std::nullopt;
}

}  // namespace sw::pack

namespace {
void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: shelfwise-pack [--data DIR] COMMAND ...\ncommands:\n");
  for (const auto& c : sw::pack::Commands()) std::fprintf(out, "  %s\n", c.usage);
}
}  // namespace

int main(int argc, char** argv) {
  try {
    if (!sw::DataFolder::ApplyArguments(argc, argv)) return 2;
    sw::pack::Args args;
    // ApplyArguments has already been given --data. It is dropped here, with its separate value if
    // it has one, so args[0] is the command wherever --data stood.
    for (int i = 1; i < argc; ++i) {
      if (std::strcmp(argv[i], "--data") == 0) {
        ++i;
        continue;
      }
      if (std::strncmp(argv[i], "--data=", 7) == 0) continue;
      args.emplace_back(argv[i]);
    }
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
      // Asking for help is a success, on stdout with exit code 0; giving no command is a usage
      // error, on stderr with 2.
      PrintUsage(args.empty() ? stderr : stdout);
      return args.empty() ? 2 : 0;
    }
    for (const auto& c : sw::pack::Commands()) {
      if (args[0] == c.name) return c.run(sw::pack::Args(args.begin() + 1, args.end()));
    }
    std::fprintf(stderr, "unknown command: %s\n", args[0].c_str());
    PrintUsage(stderr);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shelfwise-pack: %s\n", e.what());
    return 1;
  }
}
