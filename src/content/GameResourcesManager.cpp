/*
 * Supplies items with pictures from downloadable packs, and opens level bundles for the board.
 * Once the player is registered, the list of pack archives is requested; after that a level check
 * can ask for the next pack, which passes through the file manager and the bundle loader before it
 * joins packInfo, where Picture looks it up. A pack asked for before the list has arrived is not
 * fetched, so the check has to be repeated. Callbacks hold a Ref to the manager because they can
 * outlive it.
 */
#include "content/GameResourcesManager.h"

#include <algorithm>
#include <filesystem>

#include "board/ItemReferance.h"
#include "content/APIManager.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace fs = std::filesystem;

namespace sw {

void GameResourcesManager::Awake() {
  ClaimSingleInstance(this, instance);
  if (instance.get() != this) return;
  // Items take picture ItemIndex of the pack at position PackID - 1 once it is loaded.
  Service<ItemPackPictures>::Register(this);
}

int GameResourcesManager::PackCount() const { return static_cast<int>(packInfo.size()); }

// Both indexes count from 0. With two packs loaded, list index 2 is out of range and gives null
// until a third arrives, so callers have to expect null.
SpritePtr GameResourcesManager::Picture(int packListIndex, int itemIndex) const {
  if (packListIndex < 0 || packListIndex >= static_cast<int>(packInfo.size())) return nullptr;
  const auto& sprites = packInfo[packListIndex].objectSprite;
  return itemIndex >= 0 && itemIndex < static_cast<int>(sprites.size()) ? sprites[itemIndex] : nullptr;
}

void GameResourcesManager::OnDestroy() {
  // A duplicate being destroyed must not withdraw the registration of the manager in use.
  if (instance.get() != this) return;
  instance.reset();
  Service<ItemPackPictures>::Unregister(this);
}

void GameResourcesManager::Start() { StartCoroutine(StartRoutine()); }

Routine GameResourcesManager::StartRoutine() {
  co_await RealSeconds{0.1f};
  fileManager = FileManager{};
  co_await LoadingLevelIterval();
}

Routine GameResourcesManager::LoadingLevelIterval() {
  // The list needs the registration's token, and without the list no pack ever loads: it is asked
  // for once the registration is done, however long that takes (a slow backend, a player offline).
  bool toldWaiting = false;
  for (;;) {
    auto* api = APIManager::instance.get();
    if (api && api->isUserRegistered()) {
      Ref<GameResourcesManager> self = this;
      api->GetResourceData(
          "Object_Pack",
          [self](const GameResourceData& data) {
            if (!self) return;
            self->_gameResourceData = data;
            // When several categories carry the name, the last one wins, and one without resources
            // gives an empty list. When none matches, packResorces is left as it was.
            for (const auto& category : data.data.value_or(std::vector<ResourceData>{}))
              if (category.name.value_or("") == "Object_Pack")
                self->packResorces = category.game_resources.value_or(std::vector<GameResource>{});
          },
          [] {});
      co_return;
    }
    elapsedTime += Time::unscaledDeltaTime;
    if (!toldWaiting && elapsedTime >= waitTime) {
      toldWaiting = true;
      Debug::LogVerbose("Pack list: the registration is not done yet; the list is fetched once it is");
    }
    co_await NextFrame{};
  }
}

void GameResourcesManager::AddPack(PacksInfo pack) {
  // Kept in id order so that entry PackID - 1 is that pack even when loads finish out of order.
  auto at =
      std::find_if(packInfo.begin(), packInfo.end(), [&](const PacksInfo& p) { return p.id > pack.id; });
  // The search stops at the first greater id: with packs 1 and 3 loaded, pack 2 goes in before 3.
  packInfo.insert(at, std::move(pack));
}

void GameResourcesManager::LoadPackResources(int index) {
  if (!packResorces || packResorces->size() < static_cast<size_t>(std::max(index, 0))) return;
  std::string wanted = "pack_" + std::to_string(index);
  for (const auto& resource : *packResorces) {
    std::string description = resource.description.value_or("");
    // packName comes from the bundle and description from the backend, so a pack is recognised as
    // loaded only if both spell it alike, such as pack_3.
    bool loaded = std::any_of(packInfo.begin(), packInfo.end(),
                              [&](const PacksInfo& p) { return p.packName == description; });
    if (loaded) {
      if (description == wanted) return;  // this pack is here already
      continue;                           // another pack: the one asked for may still come
    }
    if (description != wanted || !resource.resource_file || inFlight_.count(wanted)) continue;
    // Marked before the request, because the callbacks erase the mark and could run before
    // CheckFilePath returns. While it is set, further calls for this pack start nothing; a failure
    // clears it so that the pack can be asked for again.
    inFlight_.insert(wanted);
    Ref<GameResourcesManager> self = this;
    fileManager.CheckFilePath(
        *resource.resource_file, "packs", 1,
        [self, wanted](const std::string& folder, FileManager::ReleaseFn release) {
          // release has to be called however the load ends: here when the manager is gone,
          // otherwise in one of the two callbacks given to LoadLevelAsset.
          if (!self) return release();
          std::string path = (fs::path(folder) / (wanted + kAssetBundleExtension)).string();
          self->StartCoroutine(LoadLevelAsset(
              path,
              [self, wanted, release](const BundleTemplate& tpl) {
                if (self) {
                  self->inFlight_.erase(wanted);
                  if (auto pack = ObjectPackResources::FromTemplate(tpl)) {
                    self->AddPack(std::move(pack->packResourceData));
                    Debug::LogVerbose("Pack info added...");
                  }
                }
                release();
              },
              [self, wanted, release] {
                if (self) self->inFlight_.erase(wanted);
                release();
              }));
        },
        [self, wanted](const std::string&) {
          if (self) self->inFlight_.erase(wanted);
        });
  }
}

void GameResourcesManager::DownloadObjectResourcesCheck() {
  if (packUnlockLevels.empty()) return;  // no pack manager on this screen
  int level = currentLevel ? currentLevel() : 1;
  // The unlock levels only decide whether to ask; the pack number follows from how many are
  // loaded. With unlock levels 1, 10 and 20 and no pack loaded, level 5 passes for i = 1 (10 - 5)
  // and asks for pack 1. At level 15 two entries pass and ask for the same number; inFlight_ drops
  // the second request while the first is under way.
  for (size_t i = 1; i < packUnlockLevels.size(); ++i)
    if (level >= packUnlockLevels[i] - 5) LoadPackResources(static_cast<int>(packInfo.size()) + 1);
}

// Ends in one callback, RetrivedObject or onFailed, and either may be empty. The parameters are
// taken by value because they are still used after a suspension, when the caller's own may be
// gone.
Routine GameResourcesManager::LoadLevelAsset(std::string AssetBundlePath,
                                             std::function<void(const BundleTemplate&)> RetrivedObject,
                                             std::function<void()> onFailed) {
  Debug::LogVerbose("Path :" + AssetBundlePath);
  std::string error;
  auto bundle = AssetBundle::LoadFromFile(AssetBundlePath, &error);
  if (!bundle) {
    Debug::LogError("Failed to load AssetBundle!");
    if (onFailed) onFailed();
    co_return;
  }
  co_await NextFrame{};  // the template loads in the background of one update
  auto tpl = bundle->LoadAsset(fs::path(AssetBundlePath).stem().string(), &error);
  if (!tpl) {
    Debug::LogError("LoadLevelAsset: " + error);
    if (onFailed) onFailed();
    co_return;
  }
  bundle->Unload();
  if (RetrivedObject) RetrivedObject(*tpl);
}

Routine GameResourcesManager::LoadLevelBundle(std::string AssetBundlePath,
                                              std::function<void(const LevelAsset&)> RetrivedLevel,
                                              std::function<void()> onFailed) {
  std::string path = AssetBundlePath;
  bool failed = false;
  // The lambdas may refer to locals because this coroutine's frame stays alive while it awaits
  // LoadLevelAsset. An unreadable bundle and a level that does not parse both just set failed, so
  // onFailed is called from one place.
  co_await LoadLevelAsset(
      AssetBundlePath,
      [&](const BundleTemplate& tpl) {
        std::string error;
        auto asset = LevelAsset::FromTemplate(tpl, path, &error);
        if (!asset) {
          Debug::LogError("LoadLevelAsset: " + error);
          failed = true;
          return;
        }
        if (RetrivedLevel) RetrivedLevel(*asset);
      },
      [&] { failed = true; });
  if (failed && onFailed) onFailed();
}

Routine GameResourcesManager::LoadLevelBundle(std::string name, std::vector<uint8_t> bundle,
                                              std::function<void(const LevelAsset&)> RetrivedLevel,
                                              std::function<void()> onFailed) {
  std::string error;
  auto opened = AssetBundle::LoadFromMemory(std::move(bundle), &error);
  if (!opened) {
    Debug::LogError("Failed to load AssetBundle!");
    if (onFailed) onFailed();
    co_return;
  }
  co_await NextFrame{};  // as from a file: the template loads in the background of one update
  auto tpl = opened->LoadAsset(name, &error);
  opened->Unload();
  std::optional<LevelAsset> asset;
  // Without a template, asset stays empty and error keeps the reason from LoadAsset, so both
  // failures share the exit below.
  if (tpl) asset = LevelAsset::FromTemplate(*tpl, name + kAssetBundleExtension, &error);
  if (!asset) {
    Debug::LogError("LoadLevelAsset: " + error);
    if (onFailed) onFailed();
    co_return;
  }
  if (RetrivedLevel) RetrivedLevel(*asset);
}

void AssetBundleLoader::LoadAssetBundle(const std::string& AssetBundlePath,
                                        const std::function<void(const BundleTemplate&)>& RetrivedObject,
                                        const std::function<void()>& onFailed) {
  // Failures are thrown so that they share one handler. RetrivedObject runs inside the try as
  // well: if it throws a std::exception, onFailed is called after it.
  try {
    std::string error;
    auto bundle = AssetBundle::LoadFromFile(AssetBundlePath, &error);
    if (!bundle) throw std::runtime_error(error);
    auto tpl = bundle->LoadAsset(fs::path(AssetBundlePath).stem().string(), &error);
    if (!tpl) throw std::runtime_error(error);
    bundle->Unload();
    if (RetrivedObject) RetrivedObject(*tpl);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("LoadAssetBundle 5 === ") + e.what());
    if (onFailed) onFailed();
  }
}

}  // namespace sw
