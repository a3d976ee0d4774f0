#pragma once
// Item packs: fetches the backend's list of pack archives once at start-up and, on request,
// downloads, unpacks and loads one pack, keeping its pictures for the whole run.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/ItemReferance.h"
#include "content/ApiRecords.h"
#include "content/AssetBundle.h"
#include "content/FileManager.h"
#include "content/LevelAsset.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace sw {

class GameResourcesManager : public Component, public ItemPackPictures {
 public:
  static inline Ref<GameResourcesManager> instance;

  // The loaded packs' pictures, for the items (registered while this is the instance).
  int PackCount() const override;
  SpritePtr Picture(int packListIndex, int itemIndex) const override;

  std::vector<PacksInfo> packInfo;  // loaded packs, kept in pack-id order
  GameResourceData _gameResourceData;
  std::optional<std::vector<GameResource>> packResorces;  // category "Object_Pack"; none until it arrives
  FileManager fileManager;
  float waitTime = 5;  // after this long waiting for the registration the wait is logged
  float elapsedTime = 0;
  // The unlock level of every pack (PacksManager.Packs[i].packUnlockLevel), given by the home screen's
  // pack manager; empty while it does not exist.
  std::vector<int> packUnlockLevels;
  // The current level of the level manager; unset reads as level 1.
  std::function<int()> currentLevel;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Fetches, unpacks and loads pack number `index` (from 1) unless it is loaded or under way.
  void LoadPackResources(int index);
  // Loads the next pack 5 levels before the pack after it unlocks.
  void DownloadObjectResourcesCheck();
  // Opens a bundle, loads the template named after the file and closes the bundle.
  static Routine LoadLevelAsset(std::string AssetBundlePath,
                                std::function<void(const BundleTemplate&)> RetrivedObject,
                                std::function<void()> onFailed);
  // LoadLevelAsset for a level bundle: the template read by the board's level loader, with its pictures.
  static Routine LoadLevelBundle(std::string AssetBundlePath,
                                 std::function<void(const LevelAsset&)> RetrivedLevel,
                                 std::function<void()> onFailed);
  // LoadLevelBundle for a bundle held in memory (FileManager::CheckBundle); `name` is its template's.
  static Routine LoadLevelBundle(std::string name, std::vector<uint8_t> bundle,
                                 std::function<void(const LevelAsset&)> RetrivedLevel,
                                 std::function<void()> onFailed);
  // Waits for the registration (however long it takes), then asks for the pack list.
  Routine LoadingLevelIterval();

 private:
  Routine StartRoutine();
  void AddPack(PacksInfo pack);
  std::set<std::string> inFlight_;
};

// The blocking variant of LoadLevelAsset.
class AssetBundleLoader {
 public:
  static void LoadAssetBundle(const std::string& AssetBundlePath,
                              const std::function<void(const BundleTemplate&)>& RetrivedObject,
                              const std::function<void()>& onFailed);
};

}  // namespace sw
