#include "app/EmbeddedBackend.h"

#include <memory>
#include <mutex>

#include "content/ContentSettings.h"
#include "platform/AssetRoot.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/net/InProcess.h"
#include "server/StudioBackend.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using server::BackendAnswer;
using server::BackendRequest;
using server::StudioBackend;

// A player's device keeps this many warehouse records at most (a few KB each: a few MB in all).
constexpr int64_t kMaxStoredEvents = 2000;

struct State {
  std::mutex mutex;
  fs::path contentDir;
  fs::path openedIn;  // the data folder of the open database
  std::shared_ptr<StudioBackend> backend;
  bool isBroken = false;  // the database could not be opened in openedIn
};

std::shared_ptr<State>& Current() {
  static auto* state = new std::shared_ptr<State>();  // never destroyed: senders may run during exit
  return *state;
}

bool HasIndex(const fs::path& dir) {
  std::error_code ec;
  return !dir.empty() && fs::is_regular_file(dir / "content-index.json", ec);
}

// The backend of the current data folder, opened on first use (and again when the folder changes,
// as tests do between sessions); null when its database cannot be opened.
std::shared_ptr<StudioBackend> BackendOf(State& state) {
  fs::path data = DataFolder::Path();
  if (state.openedIn == data && (state.backend || state.isBroken)) return state.backend;
  state.backend.reset();
  state.openedIn = data;
  server::BackendOptions options;
  options.contentDir = state.contentDir;
  options.database = data / ContentSettings::kEmbeddedDatabaseName;
  options.baseUrl = EmbeddedBackend::kOrigin;
  options.maxStoredEvents = kMaxStoredEvents;
  // Live mode reads the backend from remote configuration; the carried content is of this version, so
  // no update is offered.
  options.remoteConfig = Json{{"API_URL", EmbeddedBackend::kOrigin},
                              {"API_GameID", "1"},
                              {"game_current_version", SHELFWISE_VERSION}};
  auto backend = std::make_shared<StudioBackend>(options);
  std::string message;
  if (!backend->Prepare(message)) {
    Debug::LogError("The embedded backend cannot start: " + message);
    state.isBroken = true;
    return nullptr;
  }
  state.isBroken = false;
  state.backend = std::move(backend);
  return state.backend;
}

InProcessAnswer Answer(const std::shared_ptr<State>& state, const InProcessRequest& in) {
  BackendRequest request;
  request.method = HttpMethodName(in.method);
  request.path = in.path;
  request.params = in.query;
  request.authorization = in.Header("Authorization");
  request.body = in.body;
  std::shared_ptr<StudioBackend> backend;
  {
    // Only the opening is guarded here: the backend itself is thread-safe, so the main thread's
    // requests never wait for a warehouse batch of the SDK's sender beyond one statement.
    std::lock_guard lock(state->mutex);
    backend = BackendOf(*state);
  }
  if (!backend) return InProcessAnswer{503, {}, "The embedded backend cannot open its database", {}};
  BackendAnswer a = backend->Handle(request);
  InProcessAnswer out;
  out.status = a.status;
  out.headers = a.headers;
  out.headers.emplace_back("Content-Type", a.contentType);
  out.body = std::move(a.body);
  out.file = std::move(a.file);
  return out;
}

}  // namespace

fs::path EmbeddedBackend::FindContent() {
  fs::path assets = AssetRoot::Get();
  if (!assets.empty() && HasIndex(assets / "content")) return assets / "content";
  fs::path exeDir = AssetRoot::ExecutableDir();
  if (auto text = Files::ReadText(exeDir / kMarkerName)) {
    fs::path named = text->substr(0, text->find_first_of("\r\n"));
    if (named.is_relative()) named = exeDir / named;
    if (HasIndex(named)) return named;
  }
  return {};
}

void EmbeddedBackend::Install(const fs::path& contentDir) {
  auto state = std::make_shared<State>();
  std::string password;
  if (contentDir.empty() || !HasIndex(contentDir)) {
    Debug::LogWarning("No content of the game's own was found (looked in " +
                      (AssetRoot::Get() / "content").string() +
                      " and beside the program): without a backend the built-in levels are played");
  } else if (auto text = Files::ReadText(contentDir / kPasswordFile);
             !text || text->substr(0, text->find_first_of("\r\n")).empty()) {
    Debug::LogWarning("The game's own content has no " + std::string(kPasswordFile) + " in " +
                      contentDir.string() + ": without a backend the built-in levels are played");
  } else {
    password = text->substr(0, text->find_first_of("\r\n"));
    state->contentDir = contentDir;
  }
  InProcessTransport::Register(kOrigin, [state](const InProcessRequest& r) { return Answer(state, r); });
  Current() = state;
  ContentSettings::SetEmbeddedBackend(ContentSettings::EmbeddedBackend{kOrigin, password});
}

void EmbeddedBackend::Uninstall() {
  InProcessTransport::Unregister(kOrigin);
  ContentSettings::SetEmbeddedBackend(std::nullopt);
  if (auto state = std::exchange(Current(), nullptr)) {
    std::lock_guard lock(state->mutex);
    state->backend.reset();
  }
}

}  // namespace sw
