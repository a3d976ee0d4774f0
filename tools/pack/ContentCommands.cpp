// bundle, build and open: from level and pack sources to bundles, encrypted archives and the
// server's content index, and back through the game's own unpacking path.
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

#include "PackCommands.h"
#include "board/DefaultItemPack.h"
#include "board/ItemReferance.h"
#include "board/LevelLoader.h"
#include "content/AssetBundle.h"
#include "content/FileManager.h"
#include "platform/DataFolder.h"
#include "platform/Render.h"
#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonRecord.h"
#include "platform/formats/Random.h"
#include "platform/formats/Zip.h"

namespace fs = std::filesystem;

namespace sw::pack {
namespace {

constexpr int kPicturePixels = 128;

// What one source became. BuildPack and BuildLevel fill it by position, so the field order must
// stay in step with them.
struct BuiltBundle {
  std::string name;  // "pack_3", "Level 12"
  // During a build this lies in the staging folder and is gone once the build ends.
  fs::path file;
  // The pack's id or the level's number; isPack tells which, and so which list of the index it
  // enters.
  int number = 0;
  bool isPack = false;
  int levelType = 0;  // a level's difficulty label (LevelData.Level_Type), told in its record
};

// Prints its own reason on failure, so callers just pass the empty result on.
std::optional<Json> ReadSource(const fs::path& path) {
  std::string error;
  auto text = Files::ReadText(path, &error);
  if (!text) {
    std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), error.c_str());
    return std::nullopt;
  }
  auto j = ParseJson(*text);
  if (!j || !j->is_object()) {
    std::fprintf(stderr, "%s is not a JSON object\n", path.c_str());
    return std::nullopt;
  }
  return j;
}

// Writes one zip holding <name>.json and then the pictures under the paths given. A pack's
// objectSprite list must use the same paths, or its entries would point at nothing in the bundle.
bool WriteBundle(const fs::path& out, const std::string& name, const Json& components,
                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& pictures) {
  ZipWriter zip(out);
  Json tpl = {{"name", name}, {"components", components}};
  bool ok = zip.AddText(name + ".json", tpl.dump(2));
  // After the first failure nothing more is added, and the bundle is reported as not written.
  for (const auto& [path, bytes] : pictures) ok = ok && zip.AddFile(path, bytes);
  std::string error;
  if (!ok || !zip.Close(&error)) {
    std::fprintf(stderr, "cannot write %s: %s %s\n", out.c_str(), zip.Error().c_str(), error.c_str());
    return false;
  }
  return true;
}

// A pack source: {"id": N, "packName": "pack_N", "items": [{"name": "apple", "emoji": "🍎"}, ...]}.
// "items": "built-in" takes the goods of the game's built-in pack in its order; pack 1 is made so,
// because levels pick pack 1 pictures by the built-in pack's index.
std::optional<BuiltBundle> BuildPack(const fs::path& source, const fs::path& outDir) {
  auto src = ReadSource(source);
  if (!src) return std::nullopt;
  // A missing id becomes 0, which the check for a positive id refuses.
  int id = src->value("id", 0);
  Json items = src->contains("items") ? (*src)["items"] : Json::array();
  if (items == "built-in") {
    items = Json::array();
    for (const auto& good : DefaultItemPack::Names())
      items.push_back({{"name", good}, {"emoji", DefaultItemPack::Emoji(good)}});
  } else if (id == 1) {
    std::fprintf(stderr, "%s: pack 1 is the built-in pack (\"items\": \"built-in\")\n", source.c_str());
    return std::nullopt;
  }
  if (id <= 0 || !items.is_array() || items.empty()) {
    std::fprintf(stderr, "%s: a pack needs a positive id and items\n", source.c_str());
    return std::nullopt;
  }
  // The id alone names the bundle; a "packName" in the source changes only the name recorded
  // inside it.
  std::string name = "pack_" + std::to_string(id);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
  Json sprites = Json::array();
  // The random part keeps two runs at the same time out of each other's pictures.
  fs::path scratch = fs::temp_directory_path() / ("shelfwise-pack-" + RandomHex(6));
  fs::create_directories(scratch);
  for (const auto& item : items) {
    std::string itemName = item.value("name", "");
    std::string emoji = item.value("emoji", "");
    // The name becomes both a file name in the scratch folder and a path in the bundle, so the
    // pattern keeps out slashes, dots and spaces.
    if (itemName.empty() || emoji.empty() || !std::regex_match(itemName, std::regex("[a-z0-9_]+"))) {
      std::fprintf(stderr, "%s: every item needs a name (a-z, 0-9, _) and an emoji\n", source.c_str());
      return std::nullopt;
    }
    // The PNG bytes are obtained by saving the rendered sprite to the scratch folder and reading
    // the file back.
    auto sprite = Sprite::Emoji(itemName, emoji, kPicturePixels);
    fs::path png = scratch / (itemName + ".png");
    if (!sprite || !sprite->SavePng(png.string())) {
      std::fprintf(stderr, "%s: cannot render %s\n", source.c_str(), itemName.c_str());
      return std::nullopt;
    }
    auto bytes = Files::ReadBytes(png);
    if (!bytes) return std::nullopt;
    std::string path = "pictures/" + itemName + ".png";
    pictures.emplace_back(path, std::move(*bytes));
    // The position in this list is the item's index in the pack, so the order of the source's
    // items must be kept.
    sprites.push_back(path);
  }
  fs::remove_all(scratch);
  Json components = {
      {"ObjectPackResources",
       {{"packResourceData",
         {{"id", id}, {"packName", src->value("packName", name)}, {"objectSprite", sprites}}}}}};
  fs::path out = outDir / (name + kAssetBundleExtension);
  if (!WriteBundle(out, name, components, pictures)) return std::nullopt;
  return BuiltBundle{name, out, id, true};
}

// True when item pack 1 shows this item's identity picture: the item takes picture ItemIndex of pack
// 1, and pack 1 (the built-in goods, in order) has that very good there.
bool PackOneShows(const ItemDef& item) {
  const auto& goods = DefaultItemPack::Names();
  // The range is tested before the list is indexed, so an item with a negative or too large
  // ItemIndex simply counts as not shown.
  return item.PackID == 1 && item.ItemIndex >= 0 && item.ItemIndex < static_cast<int>(goods.size()) &&
         ItemReferance::NamesEqualIgnoreCase(goods[item.ItemIndex], item.Kind());
}

// The pictures a level needs that no item pack gives it (hidden items' covers, goods an item does not
// take from pack 1), rendered as the built-in pack draws them. Goods that pack 1 shows stay out: the
// items take them from the pack, or from the identical built-in pack until it loads.
bool LevelPictures(const LevelTemplate& level, const fs::path& source,
                   std::vector<std::pair<std::string, std::vector<uint8_t>>>& pictures) {
  // A set, so a good that stands in many places of the level is rendered and stored once.
  std::set<std::string> names;
  auto add = [&](const std::string& name) {
    if (name.empty()) return;
    // Names are lowered before they enter the set, so "Apple" and "apple" share one picture. The
    // cast to unsigned char is needed because tolower is undefined for negative values.
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.insert(lower);
  };
  // One item can add two pictures, its cover and its good, or none. A hidden item whose good pack
  // 1 shows adds the cover alone.
  auto note = [&](const ItemDef& item) {
    if (item.isHiddenItem) add(item.sprite);  // the cover is never a pack picture
    if (!PackOneShows(item)) add(item.Kind());
  };
  // Places in a frame's layer can be empty and are skipped; a bucket's items are held directly.
  for (const auto& f : level.frames)
    for (const auto& layer : f.layers)
      for (const auto& e : layer)
        if (e) note(*e);
  for (const auto& b : level.buckets)
    for (const auto& item : b.items) note(item);
  fs::path scratch = fs::temp_directory_path() / ("shelfwise-pack-" + RandomHex(6));
  fs::create_directories(scratch);
  bool ok = true;
  for (const auto& name : names) {
    auto sprite = DefaultItemPack::Get(name);
    fs::path png = scratch / (name + ".png");
    auto bytes = sprite && sprite->SavePng(png.string()) ? Files::ReadBytes(png) : std::nullopt;
    if (!bytes) {
      std::fprintf(stderr, "%s: cannot render the picture %s\n", source.c_str(), name.c_str());
      // Leaves the loop instead of returning, so the scratch folder is removed on failure too.
      ok = false;
      break;
    }
    pictures.emplace_back("pictures/" + name + ".png", std::move(*bytes));
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return ok;
}

// A level source: a level document (docs/level-format.md) named "level_<n>.json", or carrying its number
// in "level_no" (taken out before the document is checked). The board's level loader must accept it.
std::optional<BuiltBundle> BuildLevel(const fs::path& source, const fs::path& outDir) {
  auto src = ReadSource(source);
  if (!src) return std::nullopt;
  int number = 0;
  // A whole number here wins over the file name. The key is erased even when its value is of
  // another kind, and then the name has to supply the number.
  if (auto it = src->find("level_no"); it != src->end()) {
    if (it->is_number_integer()) number = it->get<int>();
    src->erase("level_no");
  }
  std::smatch m;
  std::string stem = source.stem().string();
  // The whole stem must match, and leading zeros fall outside the group: "Level_012" gives 12,
  // while "level_12b" gives nothing. "level_0" gives 0, which is refused below.
  if (number <= 0 && std::regex_match(stem, m, std::regex("[Ll]evel[ _-]?0*(\\d+)")))
    number = std::stoi(m[1]);
  if (number <= 0) {
    std::fprintf(stderr, "%s: no level number (\"level_no\" or a name level_<n>.json)\n", source.c_str());
    return std::nullopt;
  }
  // Checks the document as it will be stored, after level_no is gone. The parsed level serves for
  // the pictures and the type; the bundle gets the source's JSON.
  auto loaded = LevelLoader::ParseText(src->dump(), source.string());
  if (!loaded.level) {
    std::fprintf(stderr, "%s\n", loaded.error.c_str());
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
  if (!LevelPictures(*loaded.level, source, pictures)) return std::nullopt;
  // This name carries through to the bundle, the JSON inside it and, in a build, the archive and
  // its top folder.
  std::string name = "Level " + std::to_string(number);
  fs::path out = outDir / (name + kAssetBundleExtension);
  if (!WriteBundle(out, name, {{"LevelData", *src}}, pictures)) return std::nullopt;
  return BuiltBundle{name, out, number, false, loaded.level->Level_Type};
}

std::vector<fs::path> JsonFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // Directory order is unspecified, so sorting makes the index order repeatable. It goes by name:
  // level_10.json comes before level_2.json.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int RunBundle(const Args& input) {
  // Options are taken out of this copy as they are read, so whatever is left at the end was not
  // understood and leads to the usage.
  Args args = input;
  auto pack = TakeOption(args, "pack");
  auto level = TakeOption(args, "level");
  auto out = TakeOption(args, "out");
  // The comparison is true when both or neither of --pack and --level are given; exactly one is
  // wanted.
  if (!out || (!pack == !level) || !args.empty()) {
    std::fprintf(stderr, "usage: shelfwise-pack bundle (--pack SRC.json | --level SRC.json) --out DIR\n");
    return 2;
  }
  fs::create_directories(*out);
  auto built = pack ? BuildPack(*pack, *out) : BuildLevel(*level, *out);
  if (!built) return 1;
  std::printf("%s\n", built->file.c_str());
  return 0;
}

int RunBuild(const Args& input) {
  Args args = input;
  auto password = TakePassword(args);
  if (!password) return 2;
  auto packs = TakeOption(args, "packs");
  auto levels = TakeOption(args, "levels");
  auto out = TakeOption(args, "out");
  if (!out || (!packs && !levels) || !args.empty()) {
    std::fprintf(stderr,
                 "usage: shelfwise-pack build --packs DIR [--levels DIR] --out DIR --password-file F\n");
    return 2;
  }
  fs::path outDir = *out;
  fs::path files = outDir / "files";
  fs::path staging = outDir / ".staging";
  std::error_code ec;
  // Clears what an interrupted earlier build may have left, so old bundles cannot mix with the new
  // ones.
  fs::remove_all(staging, ec);
  fs::create_directories(files);

  std::vector<BuiltBundle> bundles;
  // An option that was not given counts as success with nothing to do, so packs or levels can be
  // built alone.
  auto collect = [&](const std::optional<std::string>& dir, bool isPack) {
    if (!dir) return true;
    for (const auto& src : JsonFiles(*dir)) {
      fs::path bundleDir = staging / "bundles";
      fs::create_directories(bundleDir);
      auto built = isPack ? BuildPack(src, bundleDir) : BuildLevel(src, bundleDir);
      if (!built) return false;
      bundles.push_back(*built);
    }
    return true;
  };
  // Packs go first, so they also come first in `bundles`. The first bad source ends the build.
  if (!collect(packs, true) || !collect(levels, false)) {
    fs::remove_all(staging, ec);
    return 1;  // the content already there stays as it was
  }
  // Every source is good: only now do the old archives go.
  for (const auto& e : fs::directory_iterator(files, ec))
    if (e.path().extension() == ".archive") fs::remove(e.path(), ec);

  Json index = {{"levels", Json::array()},
                {"packs", Json::array()},
                {"version", {{"version_number", SHELFWISE_VERSION}}}};
  for (const auto& b : bundles) {
    // <Name>/v1/<Name>.bundle, zipped under the top folder <Name>.
    fs::path top = staging / "tops" / b.name;
    // The v1 folder is the version that RunOpen asks for by default and that the index gives as
    // bundle_version.
    fs::create_directories(top / "v1");
    fs::copy_file(b.file, top / "v1" / b.file.filename(), fs::copy_options::overwrite_existing);
    fs::path zip = staging / (b.name + ".zip");
    std::string error;
    if (!ZipWriter::ZipFolder(top, zip, &error, b.name)) {
      std::fprintf(stderr, "cannot zip %s: %s\n", b.name.c_str(), error.c_str());
      return 1;
    }
    // The random prefix gives the archive a new name in each build, so the index is what links a
    // level or pack to its file.
    std::string archive = RandomHex(4) + "_" + b.name + ".archive";
    if (!ArchiveCrypto::EncryptFile(zip, files / archive, *password, &error)) {
      std::fprintf(stderr, "ENCRYPT FAILED: %s\n", error.c_str());
      return 1;
    }
    // Levels also carry their type, so it can be read from the index without opening the archive.
    if (b.isPack)
      index["packs"].push_back({{"id", b.number}, {"description", b.name}, {"archive", archive}});
    else
      index["levels"].push_back({{"level_no", b.number},
                                 {"archive", archive},
                                 {"bundle_version", "1"},
                                 {"level_type", b.levelType}});
    std::printf("%s\n", (files / archive).c_str());
  }
  // Staging holds the bundles and zips unencrypted, so it is removed from the output folder once
  // the archives are made.
  fs::remove_all(staging, ec);
  std::string error;
  // Written last, when each archive it names is already in place.
  if (!Files::WriteAtomic(outDir / "content-index.json", index.dump(2), &error)) {
    std::fprintf(stderr, "cannot write the content index: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int RunOpen(const Args& input) {
  Args args = input;
  auto password = TakePassword(args);
  if (!password) return 2;
  auto into = TakeOption(args, "into");
  auto version = TakeOption(args, "version");
  // After the options are taken out, exactly one argument must remain: the archive.
  if (!into || args.size() != 1) {
    std::fprintf(stderr, "usage: shelfwise-pack open ARCHIVE --password P --into DIR\n");
    return 2;
  }
  fs::create_directories(*into);
  // This is the one way the --into folder reaches the FileManager, so it has to be set before
  // DecryptFile runs.
  DataFolder::Set(*into);
  FileManager files;
  std::string secret = *password;
  // The lambda owns a copy of the password, so it does not depend on the local variable staying
  // alive.
  files.passwordSource = [secret] { return secret; };
  // Failure is the starting assumption, and the success callback alone sets 0. The callbacks write
  // to this local and it is returned right after the call, so they have to run before DecryptFile
  // returns.
  int code = 1;
  files.DecryptFile(
      args[0], version ? std::atoi(version->c_str()) : 1,
      [&](const std::string& folder, FileManager::ReleaseFn) {
        std::printf("%s\n", folder.c_str());
        code = 0;
      },
      [&](const std::string& reason) { std::printf("%s\n", reason.c_str()); });
  return code;
}

}  // namespace sw::pack
