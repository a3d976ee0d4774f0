/*
 * Keeps one process-wide settings object and decides which backend the game talks to. Settings are
 * read from the data folder on first use, or assembled from command-line options laid over a file,
 * and Set publishes them together with the remote configuration address. An embedded backend,
 * registered separately, fills in when no main address is configured, so it must be registered
 * before the options are applied.
 */
#include "content/ContentSettings.h"

#include <charconv>
#include <filesystem>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/remote/RemoteConfigClient.h"

namespace sw {
namespace {

std::optional<ContentSettings>& Stored() {
  static std::optional<ContentSettings> settings;
  return settings;
}

// Held apart from the settings, so replacing those with Set does not drop the registered backend.
std::optional<ContentSettings::EmbeddedBackend>& EmbeddedStore() {
  static std::optional<ContentSettings::EmbeddedBackend> backend;
  return backend;
}

// Succeeds only if the whole text is consumed: "12" gives 12, while "12a" and "" are refused.
// "12a" still writes 12 to out, so callers must discard out on false.
bool ParseInt(const std::string& text, int& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

std::optional<std::string> ReadFirstLine(const std::string& path) {
  auto text = Files::ReadText(path);
  if (!text) return std::nullopt;
  // Without a line break find_first_of gives npos and substr returns the whole text. An empty file
  // yields an empty string, not nullopt.
  return text->substr(0, text->find_first_of("\r\n"));
}

}  // namespace

// Later calls return the same object, and Set assigns into that storage, so a held reference sees
// the new values.
ContentSettings& ContentSettings::Current() {
  auto& s = Stored();
  if (!s) {
    auto file = DataFolder::Path() / kFileName;
    // With an error_code, exists reports a failure instead of throwing, and the file then counts
    // as absent.
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) s = LoadFile(file.string());
    if (!s) s = ContentSettings{};
  }
  return *s;
}

void ContentSettings::Set(ContentSettings settings) {
  Stored() = std::move(settings);
  // Reads the address back from the store because the parameter has just been moved from.
  RemoteConfigClient::SetAddress(Stored()->remoteConfigURL);
}

std::optional<ContentSettings> ContentSettings::LoadFile(const std::string& path) {
  std::string error;
  auto text = Files::ReadText(path, &error);
  if (!text) {
    Debug::LogError("Content settings: cannot read " + path + ": " + error);
    return std::nullopt;
  }
  return ParseRecord<ContentSettings>(*text);
}

void ContentSettings::UseServer(const std::string& baseUrl) {
  std::string base = baseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // With trailing slashes gone, "host//" becomes "host" and the paths below join with exactly one
  // slash. Mode, keys and ids stay as they were.
  API_MainTestingURL = base;
  remoteConfigURL = base + "/remote-config";
  geolocationURL = base + "/geo";
  warehouseURL = base;
  experimentURL = base;
}

std::string ContentSettings::BackendText() const {
  // Tested first, because UseEmbedded also fills the main and remote configuration addresses and
  // would otherwise be reported as an ordinary server.
  if (IsEmbedded()) return "embedded";
  if (mode == "testing" && !API_MainTestingURL.empty()) return API_MainTestingURL;
  if (mode != "testing" && !remoteConfigURL.empty()) return "live, address from " + remoteConfigURL;
  return "none (built-in levels)";
}

void ContentSettings::SetEmbeddedBackend(std::optional<EmbeddedBackend> backend) {
  EmbeddedStore() = std::move(backend);
}

const std::optional<ContentSettings::EmbeddedBackend>& ContentSettings::Embedded() { return EmbeddedStore(); }

void ContentSettings::UseEmbedded() {
  const auto& embedded = Embedded();
  if (!embedded) return;
  UseServer(embedded->origin);
  encryptionKey_Live = encryptionKey_Test = embedded->archivePassword;
}

// Compares with the address UseServer stored after stripping slashes, so the origin must be
// registered without a trailing one to match.
bool ContentSettings::IsEmbedded() const {
  const auto& embedded = Embedded();
  return embedded && !API_MainTestingURL.empty() && API_MainTestingURL == embedded->origin;
}

bool ContentSettings::FallBackToEmbedded() {
  if (!Embedded()) return false;
  // Edits a copy and hands it to Set, which keeps mode and ids and also passes on the new remote
  // configuration address.
  ContentSettings s = Current();
  s.UseEmbedded();
  Set(std::move(s));
  return true;
}

bool ContentSettings::ApplyArguments(int argc, char** argv) {
  std::vector<std::string> options;
  for (int i = 1; i < argc; ++i) options.emplace_back(argv[i]);
  return ApplyOptions(options);
}

// Works on a local copy until the end, so every false return leaves the current settings
// untouched. A file named by option must load, whereas a failing default file just leaves the
// built-in defaults.
bool ContentSettings::ApplyOptions(const std::vector<std::string>& options) {
  auto value = [&](const std::string& name) -> std::optional<std::string> {
    for (size_t i = 0; i < options.size(); ++i) {
      if (options[i] == "--" + name && i + 1 < options.size()) return options[i + 1];
      // The offset skips two dashes, the name and "=": for "mode" it is 4 + 3 = 7, so
      // "--mode=live" gives "live".
      if (options[i].rfind("--" + name + "=", 0) == 0) return options[i].substr(name.size() + 3);
    }
    return std::nullopt;
  };
  ContentSettings s;
  std::string file = (DataFolder::Path() / kFileName).string();
  if (auto f = value("content-config")) {
    auto loaded = LoadFile(*f);
    if (!loaded) return false;
    s = *loaded;
  } else if (std::error_code ec; std::filesystem::exists(file, ec)) {
    if (auto loaded = LoadFile(file)) s = *loaded;
  }
  // Applied after the file, so options win over its values.
  if (auto v = value("server")) s.UseServer(*v);
  if (auto v = value("mode")) {
    if (*v != "live" && *v != "testing") {
      Debug::LogError("--mode must be live or testing");
      return false;
    }
    s.mode = *v;
  }
  if (auto v = value("archive-password-file")) {
    auto password = ReadFirstLine(*v);
    if (!password) {
      Debug::LogError("Content settings: cannot read the archive password file " + *v);
      return false;
    }
    s.encryptionKey_Live = s.encryptionKey_Test = *password;
  }
  struct IntOption {
    const char* name;
    int* target;
  };
  for (auto [name, target] :
       {IntOption{"game-id-test", &s.game_id_test}, IntOption{"game-id-live", &s.game_id_live},
        IntOption{"variant-live", &s.level_variant_id_live},
        IntOption{"variant-test", &s.level_variant_id_test}}) {
    if (auto v = value(name); v && !ParseInt(*v, *target)) {
      Debug::LogError(std::string("--") + name + " needs a whole number");
      return false;
    }
  }
  // No backend of its own configured: the game serves itself.
  if (s.API_MainTestingURL.empty()) s.UseEmbedded();
  Set(std::move(s));
  return true;
}

}  // namespace sw
