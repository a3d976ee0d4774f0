// The font names the game draws with and the families they are (shared by the desktop's fontconfig
// lookup and the web build's shipped files).
#include "platform/Render.h"

namespace sw {

std::string Fonts::FamilyOf(const std::string& name, const std::string& lang) {
  if (name == "NotoSans-Regular" || name == "NotoSans-Bold") return "Noto Sans";
  if (name == "NotoColorEmoji") return "Noto Color Emoji";
  if (name.rfind("NotoSansCJK-", 0) == 0) {
    const char* forms = lang.rfind("ko", 0) == 0               ? "KR"
                        : lang == "zh-Hant" || lang == "zh-TW" ? "TC"
                        : lang.rfind("zh", 0) == 0             ? "SC"
                                                               : "JP";
    return std::string("Noto Sans CJK ") + forms;
  }
  return {};
}

}  // namespace sw
