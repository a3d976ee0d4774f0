// The web build's fonts: files shipped with the page (no fontconfig), looked up by the same family
// names as on the desktop. The page's font folder is /fonts unless tests chose others.
//
// Noto Sans and the colour emoji come in the page's data. The CJK faces are fetched from beside the
// page (shelfwise-fonts/) the first time a text needs one, so a first visit does not download them:
// until a face has arrived its text is drawn without those characters, and the texts drawn meanwhile
// are drawn again once it has.
#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"

extern "C" {
// library.js: fetches shelfwise-fonts/<file> into /fonts/<file> and then calls shelfwise_font_fetched.
void shelfwise_fetch_font(int index, const char* file);
}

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
  bool onDemand;  // fetched when first needed, not in the page's data
};
// Noto Sans CJK ships as one face per file, cut to its language's texts (cmake/font_subset.py); the
// traditional forms have no language of the game's and are not shipped.
constexpr Shipped kShipped[] = {
    {"Noto Sans", false, "NotoSans-Regular.ttf", 0, false},
    {"Noto Sans", true, "NotoSans-Bold.ttf", 0, false},
    {"Noto Color Emoji", false, "NotoColorEmoji.ttf", 0, false},
    {"Noto Color Emoji", true, "NotoColorEmoji.ttf", 0, false},
    {"Noto Sans CJK JP", false, "NotoSansCJKJP-Regular.otf", 0, true},
    {"Noto Sans CJK KR", false, "NotoSansCJKKR-Regular.otf", 0, true},
    {"Noto Sans CJK SC", false, "NotoSansCJKSC-Regular.otf", 0, true},
    {"Noto Sans CJK JP", true, "NotoSansCJKJP-Bold.otf", 0, true},
    {"Noto Sans CJK KR", true, "NotoSansCJKKR-Bold.otf", 0, true},
    {"Noto Sans CJK SC", true, "NotoSansCJKSC-Bold.otf", 0, true},
};
constexpr int kShippedCount = static_cast<int>(std::size(kShipped));

// A fetched face's state. A failed fetch (offline before the face was ever kept) is tried again when
// the face is next needed, at most every few seconds.
enum class Fetch { None, Running, Failed };
Fetch gFetch[kShippedCount];
double gFailedAt[kShippedCount];
constexpr double kRetryMs = 5000;

// Starts fetching face i unless it is on its way or failed a moment ago; true while it is awaited.
bool Awaited(int i) {
  if (gFetch[i] == Fetch::Running) return true;
  if (gFetch[i] == Fetch::Failed && emscripten_get_now() - gFailedAt[i] < kRetryMs) return false;
  gFetch[i] = Fetch::Running;
  Debug::LogVerbose(std::string("fetching the font ") + kShipped[i].file);
  shelfwise_fetch_font(i, kShipped[i].file);
  return true;
}
}  // namespace

std::optional<FontFile> Fonts::FindFamily(const std::string& family, bool bold, std::string* error) {
  std::lock_guard lock(gMutex);
  int wanted = -1;
  for (int i = 0; i < kShippedCount; ++i) {
    const Shipped& s = kShipped[i];
    if (family != s.family || bold != s.bold) continue;
    for (const auto& folder : gFolders) {
      std::error_code ec;
      auto path = std::filesystem::path(folder) / s.file;
      if (std::filesystem::is_regular_file(path, ec)) return FontFile{path.string(), s.index};
    }
    if (s.onDemand && wanted < 0) wanted = i;
  }
  // Fetched only into the page's own folder (tests that chose other folders get what they chose).
  bool pageFolder = gFolders.size() == 1 && gFolders[0] == "/fonts";
  if (wanted >= 0 && pageFolder && Awaited(wanted)) {
    if (error) error->clear();  // on its way: nothing to report
    return std::nullopt;
  }
  if (error) *error = "font family '" + family + "' is not among the page's fonts";
  return std::nullopt;
}

std::optional<FontFile> Fonts::Find(const std::string& name, const std::string& language) {
  std::string family = FamilyOf(name, language);
  if (family.empty()) return FontFile{name, 0};
  std::string error;
  auto found = FindFamily(family, name.find("Bold") != std::string::npos, &error);
  if (!found && !error.empty()) {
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

// The page's answer to shelfwise_fetch_font: `status` 200 once the file is in /fonts, else the HTTP
// status (0: no answer). Called on the page's main thread between frames.
extern "C" EMSCRIPTEN_KEEPALIVE void shelfwise_font_fetched(int index, int status) {
  using namespace sw;
  if (index < 0 || index >= kShippedCount) return;
  {
    std::lock_guard lock(gMutex);
    if (status == 200) {
      gFetch[index] = Fetch::None;  // found in the folder from now on
    } else {
      bool first = gFailedAt[index] == 0;  // logged once, not at every retry
      gFetch[index] = Fetch::Failed;
      gFailedAt[index] = emscripten_get_now();
      if (first)
        Debug::LogError(std::string("the font ") + kShipped[index].file + " could not be fetched (" +
                        (status ? "HTTP " + std::to_string(status) : std::string("no answer")) +
                        "); its texts lack those characters until it can");
      return;
    }
  }
  Debug::LogVerbose(std::string("font ") + kShipped[index].file + " arrived");
  // The texts drawn without it are drawn again.
  RenderSystem::ForgetTexts();
}
