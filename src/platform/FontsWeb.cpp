// The web build's fonts: files shipped with the page (no fontconfig), looked up by the same family
// names as on the desktop. The page's font folder is /fonts unless tests chose others.
#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/Log.h"
#include "platform/Render.h"

namespace sw {
namespace {
std::mutex gMutex;
std::vector<std::string> gFolders{"/fonts"};
std::set<std::string> gLogged;

struct Shipped {
  const char* family;
  bool bold;
  const char* file;
  int index;
};
// Noto Sans CJK ships as one face per file, cut to its language's texts (cmake/font_subset.py); the
// traditional forms have no language of the game's and are not shipped.
constexpr Shipped kShipped[] = {
    {"Noto Sans", false, "NotoSans-Regular.ttf", 0},
    {"Noto Sans", true, "NotoSans-Bold.ttf", 0},
    {"Noto Color Emoji", false, "NotoColorEmoji.ttf", 0},
    {"Noto Color Emoji", true, "NotoColorEmoji.ttf", 0},
    {"Noto Sans CJK JP", false, "NotoSansCJKJP-Regular.otf", 0},
    {"Noto Sans CJK KR", false, "NotoSansCJKKR-Regular.otf", 0},
    {"Noto Sans CJK SC", false, "NotoSansCJKSC-Regular.otf", 0},
    {"Noto Sans CJK JP", true, "NotoSansCJKJP-Bold.otf", 0},
    {"Noto Sans CJK KR", true, "NotoSansCJKKR-Bold.otf", 0},
    {"Noto Sans CJK SC", true, "NotoSansCJKSC-Bold.otf", 0},
};
}  // namespace

std::optional<FontFile> Fonts::FindFamily(const std::string& family, bool bold, std::string* error) {
  std::lock_guard lock(gMutex);
  for (const Shipped& s : kShipped) {
    if (family != s.family || bold != s.bold) continue;
    for (const auto& folder : gFolders) {
      std::error_code ec;
      auto path = std::filesystem::path(folder) / s.file;
      if (std::filesystem::is_regular_file(path, ec)) return FontFile{path.string(), s.index};
    }
  }
  if (error) *error = "font family '" + family + "' is not among the page's fonts";
  return std::nullopt;
}

std::optional<FontFile> Fonts::Find(const std::string& name, const std::string& language) {
  std::string family = FamilyOf(name, language);
  if (family.empty()) return FontFile{name, 0};
  std::string error;
  auto found = FindFamily(family, name.find("Bold") != std::string::npos, &error);
  if (!found) {
    std::lock_guard lock(gMutex);
    if (gLogged.insert(family).second) Debug::LogError(error);
  }
  return found;
}

std::string Fonts::PathOf(const std::string& name) {
  auto found = Find(name);
  return found ? found->path : std::string();
}

bool Fonts::Available(const std::string& name) {
  std::string family = FamilyOf(name);
  if (family.empty()) {
    std::error_code ec;
    return std::filesystem::exists(name, ec);
  }
  return FindFamily(family, name.find("Bold") != std::string::npos).has_value();
}

void Fonts::UseFontFolders(const std::vector<std::string>& folders) {
  std::lock_guard lock(gMutex);
  gFolders = folders.empty() ? std::vector<std::string>{"/fonts"} : folders;
  gLogged.clear();
}

}  // namespace sw
