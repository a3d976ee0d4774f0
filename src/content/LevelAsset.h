#pragma once
// Level bundles: the template "Level N" carries a LevelData component holding the level document
// (docs/level-format.md) and the pictures of its goods. Reading one runs the board's own loader, so a
// broken level is refused with the file and JSON path of the fault; placing it dresses the items in
// the bundle's pictures.
#include <map>
#include <optional>
#include <string>

#include "board/LevelLoader.h"
#include "content/AssetBundle.h"

namespace sw {

class GameObject;
class Transform;

struct LevelAsset {
  LevelTemplate level;
  std::map<std::string, SpritePtr> pictures;  // by lower-case picture name

  // The level of a bundle template; nullopt (error filled) when it has no LevelData or the level
  // document does not load. `file` names the bundle in errors.
  static std::optional<LevelAsset> FromTemplate(const BundleTemplate& tpl, const std::string& file,
                                                std::string* error = nullptr);
  // Opens a level bundle, reads its template (named after the file) and closes it.
  static std::optional<LevelAsset> LoadBundle(const std::string& bundlePath, std::string* error = nullptr);
  // Places the level under parent with the board's loader and gives its items the bundle's pictures.
  GameObject* Place(Transform* parent) const;
  // Gives every item under root the bundle picture of its name where its pack has not supplied one
  // (a hidden item's cover always).
  void DressItems(GameObject* root) const;
};

}  // namespace sw
