#include "content/LevelAsset.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "board/ItemReferance.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace sw {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The bundle picture in the place of `current`: the level's spelling of the name and the same world
// size, so neither the item's kind nor its layout changes.
SpritePtr Replacement(const std::map<std::string, SpritePtr>& pictures, const SpritePtr& current) {
  if (!current) return nullptr;
  auto it = pictures.find(Lower(current->name));
  if (it == pictures.end() || !it->second || it->second->w <= 0) return nullptr;
  auto s = std::make_shared<Sprite>(*it->second);
  s->name = current->name;
  if (current->w > 0) s->pixelsPerUnit = current->pixelsPerUnit * static_cast<float>(s->w) / current->w;
  return s;
}

}  // namespace

std::optional<LevelAsset> LevelAsset::FromTemplate(const BundleTemplate& tpl, const std::string& file,
                                                   std::string* error) {
  std::string where = file + "/" + tpl.name + ".json";
  const Json* data = tpl.Component("LevelData");
  if (!data) {
    if (error) *error = where + ": /components: the template has no LevelData";
    return std::nullopt;
  }
  auto loaded = LevelLoader::ParseText(data->dump(), where);
  if (!loaded.level) {
    if (error) *error = loaded.error;
    return std::nullopt;
  }
  LevelAsset asset;
  asset.level = std::move(*loaded.level);
  for (const auto& [path, sprite] : tpl.pictures)
    if (sprite) asset.pictures[Lower(fs::path(path).stem().string())] = sprite;
  return asset;
}

std::optional<LevelAsset> LevelAsset::LoadBundle(const std::string& bundlePath, std::string* error) {
  auto bundle = AssetBundle::LoadFromFile(bundlePath, error);
  if (!bundle) return std::nullopt;
  auto tpl = bundle->LoadAsset(fs::path(bundlePath).stem().string(), error);
  bundle->Unload();
  if (!tpl) return std::nullopt;
  return FromTemplate(*tpl, bundlePath, error);
}

GameObject* LevelAsset::Place(Transform* parent) const {
  GameObject* root = LevelLoader::Place(level, parent);
  DressItems(root);
  return root;
}

void LevelAsset::DressItems(GameObject* root) const {
  if (!root || pictures.empty()) return;
  for (auto* item : root->GetComponentsInChildren<ItemReferance>(true)) {
    // A loaded item pack wins: the item already shows its pack picture.
    bool fromPack = ItemPackPictures::For(item->PackID, item->ItemIndex) != nullptr;
    // The pack picture is the identity picture: a hidden item's cover is always the bundle's.
    if (item->isHiddenItem || !fromPack)
      if (auto* r = item->gameObject().GetComponent<SpriteRenderer>())
        if (auto s = Replacement(pictures, r->sprite)) r->sprite = s;
    if (item->isHiddenItem && !fromPack)
      if (auto* m = item->gameObject().GetComponentInChildren<SpriteMask>(true))
        if (auto s = Replacement(pictures, m->sprite)) m->sprite = s;
  }
}

}  // namespace sw
