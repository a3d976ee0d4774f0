// Font lookup through fontconfig: the game asks for families, never for file paths, so it runs
// wherever the distribution keeps its fonts.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/Log.h"
#include "platform/Render.h"

namespace sw {
namespace {
std::mutex gMutex;
FcConfig* gConfig = nullptr;  // owned; the system's configuration unless tests chose folders
// Keyed by family and bold. Misses are kept as empty entries, so fontconfig is not asked about
// them again until UseFontFolders clears the map.
std::map<std::pair<std::string, bool>, std::optional<FontFile>> gCache;
std::map<std::pair<std::string, bool>, std::string> gErrors;
std::set<std::string> gLogged;

bool SameFamily(const std::string& a, const char* b) {
  std::string x = a, y = b;
  auto lower = [](std::string& s) {
    // The unsigned char matters: tolower is undefined for most negative values, and bytes of a
    // non-ASCII name can be negative as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  };
  lower(x), lower(y);
  return x == y;
}

const char* PackageOf(const std::string& family) {
  if (family.rfind("Noto Sans CJK", 0) == 0) return "fonts-noto-cjk";
  if (family == "Noto Color Emoji") return "fonts-noto-color-emoji";
  if (family == "Noto Sans") return "fonts-noto-core";
  return nullptr;
}

// fontconfig keeps caches it only frees in FcFini; freeing them at exit keeps leak checkers quiet.
void ReleaseFontconfig() {
  std::lock_guard lock(gMutex);
  if (gConfig) FcConfigDestroy(gConfig);
  gConfig = nullptr;
  gCache.clear();
  FcFini();
}

// Called under gMutex.
FcConfig* Config() {
  // Registers the exit handler once, on first use; the comma expression only gives the static a
  // value.
  static bool registered = (std::atexit(ReleaseFontconfig), true);
  (void)registered;
  // Skipped when UseFontFolders has installed a configuration, so the system's fonts stay out of
  // it.
  if (!gConfig) gConfig = FcInitLoadConfigAndFonts();
  return gConfig;
}

std::optional<FontFile> Lookup(const std::string& family, bool bold) {
  FcConfig* config = Config();
  if (!config) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // FcFontMatch expects a pattern that has been through both substitutions.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  // fontconfig always offers its nearest font; only the family asked for will do.
  bool same = false;
  FcChar8* name = nullptr;
  // A font can carry several family names, so each is compared, ignoring case.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (SameFamily(family, reinterpret_cast<const char*>(name))) same = true;
  std::optional<FontFile> found;
  FcChar8* file = nullptr;
  int index = 0;
  // The file string belongs to match, so found is built before match is destroyed.
  if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    // A collection file holds several faces; without an index the first is taken.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    found = FontFile{reinterpret_cast<const char*>(file), index};
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace

// Answers from gCache and runs Lookup only on a first request. The lock is held throughout, as
// Config requires. A given error is filled on every miss, cached ones included.
std::optional<FontFile> Fonts::FindFamily(const std::string& family, bool bold, std::string* error) {
  std::lock_guard lock(gMutex);
  auto key = std::make_pair(family, bold);
  auto it = gCache.find(key);
  if (it == gCache.end()) {
    it = gCache.emplace(key, Lookup(family, bold)).first;
    if (!it->second) {
      std::string text = "font family '" + family + "' was not found by fontconfig";
      if (const char* package = PackageOf(family))
        text += std::string(" (install the Debian package ") + package + ")";
      gErrors[key] = text;
    }
  }
  if (!it->second && error) *error = gErrors[key];
  return it->second;
}

std::optional<FontFile> Fonts::Find(const std::string& name, const std::string& language) {
  std::string family = FamilyOf(name, language);
  // A name with no known family is taken as a file path and returned without checking that it
  // exists.
  if (family.empty()) return FontFile{name, 0};
  // For example, NotoSansCJK-Bold with language ko becomes the family Noto Sans CJK KR with bold
  // true.
  bool bold = name.find("Bold") != std::string::npos;
  std::string error;
  auto found = FindFamily(family, bold, &error);
  if (!found) {
    // FindFamily has let go of gMutex by now, so it can be taken again. One line is logged per
    // family, whichever weight was missing.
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
  if (FamilyOf(name).empty()) {
    std::error_code ec;
    return std::filesystem::exists(name, ec);
  }
  std::string family = FamilyOf(name);
  // Asks FindFamily rather than Find, so a query about a missing font logs no error.
  return FindFamily(family, name.find("Bold") != std::string::npos).has_value();
}

void Fonts::UseFontFolders(const std::vector<std::string>& folders) {
  std::lock_guard lock(gMutex);
  if (gConfig) FcConfigDestroy(gConfig);
  // Stays null for an empty list, which makes Config load the system's fonts at the next lookup.
  gConfig = nullptr;
  if (!folders.empty()) {
    gConfig = FcConfigCreate();
    for (const auto& f : folders) FcConfigAppFontAddDir(gConfig, reinterpret_cast<const FcChar8*>(f.c_str()));
  }
  gCache.clear();
  gErrors.clear();
  gLogged.clear();
}

}  // namespace sw
