#pragma once
// Asset bundles: a zip holding one object template ("<name>.json") and the pictures it names
// (pictures/*.png). A template is {"name": ..., "components": {"<Component>": {...}}}; pictures are
// referenced by their path inside the bundle. See docs/bundle-format.md.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Render.h"
#include "platform/formats/JsonRecord.h"

namespace sw {

class ZipReader;

inline constexpr const char* kAssetBundleExtension = ".bundle";

struct BundleTemplate {
  std::string name;
  Json components = Json::object();
  std::map<std::string, SpritePtr> pictures;  // by path inside the bundle

  // The component's JSON; null when the template has none of that name.
  const Json* Component(const std::string& componentName) const;
};

class AssetBundle {
 public:
  // Opens a bundle file; nullptr (error filled) when it is missing or not a bundle.
  static std::unique_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path,
                                                   std::string* error = nullptr);
  // Opens a bundle held in memory; nullptr (error filled) when it is not a bundle.
  static std::unique_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes,
                                                     std::string* error = nullptr);
  ~AssetBundle();
  // Loads the template called `name` with its pictures; nullopt (error filled) when absent or damaged.
  std::optional<BundleTemplate> LoadAsset(const std::string& name, std::string* error = nullptr);
  // Closes the file; templates already loaded stay usable.
  void Unload();
  std::vector<std::string> TemplateNames() const;

 private:
  std::unique_ptr<ZipReader> zip_;
};

// The pack record a pack template carries.
struct PacksInfo {
  int id = 0;
  std::string packName;
  std::vector<SpritePtr> objectSprite;  // indexed by an item's ItemIndex
};

struct ObjectPackResources {
  PacksInfo packResourceData;
  // The component of a pack template; nullopt when the template has none.
  static std::optional<ObjectPackResources> FromTemplate(const BundleTemplate& tpl);
};

}  // namespace sw
