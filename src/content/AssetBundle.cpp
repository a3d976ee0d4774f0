/*
 * Reads a zip archive as a bundle of templates: each root-level .json entry is a template, and PNG
 * entries under pictures/ become its sprites. A bundle is opened from a file or from bytes,
 * LoadAsset then builds a BundleTemplate, and ObjectPackResources::FromTemplate turns one
 * component of that into typed data. All reading goes through zip_, so it must happen before
 * Unload.
 */
#include "content/AssetBundle.h"

#include "platform/formats/Zip.h"

namespace fs = std::filesystem;

namespace sw {

// A component stored as JSON null counts as absent. The pointer refers into this template's
// components, so it must not outlive the template.
const Json* BundleTemplate::Component(const std::string& componentName) const {
  auto it = components.find(componentName);
  return it == components.end() || it->is_null() ? nullptr : &*it;
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const fs::path& path, std::string* error) {
  auto zip = ZipReader::Open(path, error);
  if (!zip) return nullptr;
  auto bundle = std::unique_ptr<AssetBundle>(new AssetBundle());
  bundle->zip_ = std::move(zip);
  return bundle;
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string* error) {
  auto zip = ZipReader::OpenMemory(std::move(bytes), error);
  if (!zip) return nullptr;
  auto bundle = std::unique_ptr<AssetBundle>(new AssetBundle());
  bundle->zip_ = std::move(zip);
  return bundle;
}

AssetBundle::~AssetBundle() = default;

// Afterwards TemplateNames returns an empty list and LoadAsset fails with "the bundle is closed".
void AssetBundle::Unload() { zip_.reset(); }

std::vector<std::string> AssetBundle::TemplateNames() const {
  std::vector<std::string> names;
  if (!zip_) return names;
  for (const auto& e : zip_->Entries()) {
    if (e.isDirectory || e.name.find('/') != std::string::npos) continue;
    // "cat.json" is listed as "cat", the form LoadAsset expects; the length test drops an entry
    // named just ".json", which would give an empty name.
    if (e.name.size() > 5 && e.name.ends_with(".json")) names.push_back(e.name.substr(0, e.name.size() - 5));
  }
  return names;
}

std::optional<BundleTemplate> AssetBundle::LoadAsset(const std::string& name, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<BundleTemplate> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  if (!zip_) return fail("the bundle is closed");
  auto text = zip_->ReadText(name + ".json", error);
  // Replaces whatever message ReadText left in error with one that names the template.
  if (!text) return fail("the bundle has no template " + name);
  std::string reason;
  auto json = ParseJson(*text, &reason);
  if (!json) return fail("template " + name + " is not JSON: " + reason);
  if (!json->is_object()) return fail("template " + name + " is not a JSON object");
  BundleTemplate tpl;
  tpl.name = json->value("name", name);
  if (auto it = json->find("components"); it != json->end() && it->is_object()) tpl.components = *it;
  // Pictures are decoded straight from the bundle's bytes.
  for (const auto& entry : zip_->Entries()) {
    // Every picture in the bundle is decoded on each call, whether or not this template refers to
    // it. Unreadable or undecodable ones are skipped without failing the load. For
    // "pictures/hat.png" the sprite is named "hat" but the map key stays the full entry name.
    if (entry.isDirectory || entry.name.rfind("pictures/", 0) != 0 || !entry.name.ends_with(".png")) continue;
    auto bytes = zip_->Read(entry.name);
    if (!bytes) continue;
    if (auto sprite = Sprite::FromEncoded(fs::path(entry.name).stem().string(), *bytes))
      tpl.pictures[entry.name] = sprite;
  }
  return tpl;
}

std::optional<ObjectPackResources> ObjectPackResources::FromTemplate(const BundleTemplate& tpl) {
  const Json* component = tpl.Component("ObjectPackResources");
  if (!component || !component->is_object()) return std::nullopt;
  ObjectPackResources out;
  // An absent packResourceData becomes an empty object and yields a pack with default values,
  // whereas one of another type gives nullopt. Inside it, fields of the wrong type keep their
  // defaults.
  Json data = component->value("packResourceData", Json::object());
  if (!data.is_object()) return std::nullopt;
  if (auto it = data.find("id"); it != data.end() && it->is_number_integer())
    out.packResourceData.id = it->get<int>();
  if (auto it = data.find("packName"); it != data.end() && it->is_string())
    out.packResourceData.packName = it->get<std::string>();
  if (auto it = data.find("objectSprite"); it != data.end() && it->is_array()) {
    // Paths must equal the full picture keys. With only a and c available, ["pictures/a.png", 7,
    // "pictures/c.png"] gives a, an empty sprite, c, so users of the list must check for empty
    // entries.
    for (const auto& path : *it) {
      SpritePtr sprite;
      if (path.is_string())
        if (auto p = tpl.pictures.find(path.get<std::string>()); p != tpl.pictures.end()) sprite = p->second;
      // A missing picture keeps its place, so item indexes still line up.
      out.packResourceData.objectSprite.push_back(sprite);
    }
  }
  return out;
}

}  // namespace sw
