/*
 * Compares the installed version with two configured ones and puts a popup over the game when
 * either is newer. Init subscribes to the SDK's completion event, whose handler adds the gate
 * component to the SDK's host object; its Start runs Check as a coroutine, which reads the
 * configuration, decides and builds the popup. Create lays out both button groups in the same
 * place, so ShowOkOnly or ShowOkCancel has to follow it. UpdateUI then swaps the English default
 * texts for those of the system language.
 */
#include "content/CorePopupForceUpdate.h"

#include <charconv>

#include "platform/AssetRoot.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/device/Locale.h"
#include "platform/device/Shell.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonParse.h"
#include "sdk/QConfig.h"
#include "sdk/QGameObj.h"
#include "sdk/QuorvelMain.h"
#include "sdk/QuorvelSettings.h"

namespace sw {
namespace {

// Keeps empty parts: "1..2" gives "1", "" and "2", and "1." gives "1" and "". Empty text gives no
// parts at all, which lets CompareVersion tell an unset version from a malformed one.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    size_t dot = text.find('.', start);
    // After the last dot, dot is npos and the length stays far larger than the text, so substr
    // stops at its end.
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// The whole text has to be one number: "5b" stops before the end and is refused, and so are an
// empty part and a value too large for long long. A leading minus is accepted, a plus or a space
// is not.
std::optional<long long> WholeNumber(const std::string& s) {
  long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

constexpr Color kCream{1.f, 0.95f, 0.84f, 1};
constexpr Color kInk{0.36f, 0.2f, 0.1f, 1};
constexpr Color kGreen{0.3f, 0.62f, 0.25f, 1};
constexpr Color kGrey{0.55f, 0.5f, 0.45f, 1};

// Returns the caption's Text and not the button, because Create keeps it for UpdateUI to
// translate.
Text* MakeButton(const std::string& name, Transform* parent, Vector2 at, Color color,
                 const std::string& caption, std::function<void()> onClick) {
  auto* go = CreateUiObject(name, parent, at, {380, 130});
  AddUiImage(go, SlicedBorders(Sprite::RoundedRect("popupButton", 96, 96, 30, Color::white()), 36), color,
             ImageType::Sliced);
  go->AddComponent<Button>()->AddListener(std::move(onClick));
  auto* label = CreateUiObject("Text", &go->transform(), {0, 0}, {360, 120});
  return AddUiText(label, caption, 54, Color::white(), TextAnchor::MiddleCenter, kInk, 3);
}

}  // namespace

int CorePopupForceUpdate::CompareVersion(const std::string& v1, const std::string& v2) {
  auto a = Split(v1), b = Split(v2);
  // Check acts only on a positive result, so 0 makes an unset minimum or target count as met.
  if (a.empty() || b.empty()) return 0;
  // A part one version does not have counts as 0: 1.2 is 1.2.0, so 1.2.5 is newer than 1.2.
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    // Parts are compared as numbers from left to right, so 1.10 is newer than 1.9 (1 equals 1,
    // then 10 > 9), where text order would say the opposite.
    auto x = i < a.size() ? WholeNumber(a[i]) : 0LL, y = i < b.size() ? WholeNumber(b[i]) : 0LL;
    // A bad part matters only when it is reached: 2.x against 1.0 is decided by the first part and
    // gives 1, while 1.x against 1.0 gives -1.
    if (!x || !y) return -1;
    if (*x != *y) return *x > *y ? 1 : -1;
  }
  return 0;
}

// Only unreadable JSON or a missing list sets the error. Inside the list, an entry that is not an
// object is skipped, and a text that is missing or not a string becomes empty.
QuorvelPopupForceUpdateLanguage QuorvelPopupForceUpdateLanguage::Parse(const std::string& text,
                                                                       std::string* error) {
  QuorvelPopupForceUpdateLanguage out;
  JsonLimits limits;
  limits.maxBytes = 64u << 10;
  std::string why;
  auto j = ParseJsonChecked(text, &why, limits);
  if (!j || !j->is_object() || !j->contains("localizeInfos") || !(*j)["localizeInfos"].is_array()) {
    if (error) *error = j ? "no localizeInfos list" : why;
    return out;
  }
  for (const auto& e : (*j)["localizeInfos"]) {
    // The cap counts accepted entries, so skipped ones do not use it up.
    if (out.localizeInfos.size() >= 100) break;
    if (!e.is_object()) continue;
    auto text = [&](const char* k) {
      return e.contains(k) && e[k].is_string() ? e[k].get<std::string>() : "";
    };
    out.localizeInfos.push_back({text("Language"), text("Title"), text("Update"), text("Cancel")});
  }
  return out;
}

// A failure here does not stop the popup: with an empty list UpdateUI changes nothing and the
// texts from Create stay.
QuorvelPopupForceUpdateLanguage QuorvelPopupForceUpdateLanguage::Load() {
  auto path = AssetRoot::Path("sdk/QuorvelPopupForceUpdateLanguage.json");
  auto text = Files::ReadText(path);
  if (!text) {
    Debug::LogError("QuorvelPopupForceUpdateLanguage cannot be read: " + path.string());
    return {};
  }
  std::string error;
  auto list = Parse(*text, &error);
  if (!error.empty()) Debug::LogError("QuorvelPopupForceUpdateLanguage " + path.string() + ": " + error);
  return list;
}

QuorvelPopupForceUpdate* QuorvelPopupForceUpdate::Create() {
  auto* root = GameObject::Create("QuorvelPopupForceUpdate");
  root->AddComponent<RectTransform>();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvas->sortingOrder = 2000;  // over every panel and the scene fade
  SceneManager::DontDestroyOnLoad(root);
  auto* popup = root->AddComponent<QuorvelPopupForceUpdate>();
  Transform* rt = &root->transform();
  auto* dim = CreateUiObject("Dim", rt, {0, 0}, {0, 0});
  dim->GetComponent<RectTransform>()->Stretch();
  AddUiImage(dim, Sprite::White(), {0, 0, 0, 0.6f})->raycastTarget = true;  // nothing behind takes a press
  auto* card = CreateUiObject("Card", rt, {0, 0}, {900, 620});
  AddUiImage(card, SlicedBorders(Sprite::RoundedRect("popupCard", 128, 128, 34, kCream, kInk, 6), 40),
             Color::white(), ImageType::Sliced);
  Transform* ct = &card->transform();
  auto* title = CreateUiObject("textTitle", ct, {0, 130}, {800, 260});
  popup->textTitle = AddUiText(title, "A new version is available", 64, kInk);
  auto* both = CreateUiObject("groupOkCancel", ct, {0, -190}, {860, 150});
  // The button callbacks hold this Ref and test it before use, so a press does nothing once the
  // popup is gone.
  Ref<QuorvelPopupForceUpdate> self = popup;
  popup->textUpdate = MakeButton("ButtonUpdate", &both->transform(), {200, 0}, kGreen, "Update", [self] {
    if (self) self->ButtonUpdate();
  });
  popup->textCancel = MakeButton("ButtonCancel", &both->transform(), {-200, 0}, kGrey, "Later", [self] {
    if (self) self->ButtonCancel();
  });
  auto* one = CreateUiObject("groupOk", ct, {0, -190}, {860, 150});
  popup->textUpdate1 = MakeButton("ButtonUpdate1", &one->transform(), {0, 0}, kGreen, "Update", [self] {
    if (self) self->ButtonUpdate();
  });
  popup->groupOkCancel = both;
  popup->groupOk = one;
  return popup;
}

void QuorvelPopupForceUpdate::ShowOkOnly() {
  if (groupOk) groupOk->SetActive(true);
  if (groupOkCancel) groupOkCancel->SetActive(false);
}

void QuorvelPopupForceUpdate::ShowOkCancel() {
  if (groupOkCancel) groupOkCancel->SetActive(true);
  if (groupOk) groupOk->SetActive(false);
}

// The first entry with exactly this language wins. Both update captions are set, whichever group
// is showing.
void QuorvelPopupForceUpdate::UpdateUI(const std::string& language,
                                       const QuorvelPopupForceUpdateLanguage& texts) {
  for (const auto& info : texts.localizeInfos) {
    if (info.Language != language) continue;
    if (textTitle) textTitle->text = info.Title;
    if (textUpdate) textUpdate->text = info.Update;
    if (textUpdate1) textUpdate1->text = info.Update;
    if (textCancel) textCancel->text = info.Cancel;
    return;
  }
}

std::string QuorvelPopupForceUpdate::StorePageOf(const std::string& packageName) {
  return std::string(Browser::kStoreScheme) + "://details?id=" + packageName;
}

void QuorvelPopupForceUpdate::ButtonUpdate() {
  // The popup stays: the player comes back to it if the store is left without updating.
  std::string url = storeUrl.empty() ? StorePageOf(QuorvelSettings::Current().packageName) : storeUrl;
  Browser::OpenStoreUrl(url);
}

// Hides the popup without destroying it.
void QuorvelPopupForceUpdate::ButtonCancel() { gameObject().SetActive(false); }

void CorePopupForceUpdate::Init() {
  // Registered once; a second call replaces the first registration.
  static int id = 0;
  QuorvelMain::OnInitComplete().Unsubscribe(id);
  id = QuorvelMain::OnInitComplete().Subscribe([] { OnInitComplete(); });
  Debug::LogVerbose("CorePopupForceUpdate init complete");
}

// The component check keeps a repeated completion event from starting a second check on the same
// host; without a host nothing is added.
void CorePopupForceUpdate::OnInitComplete() {
  QGameObj* host = QGameObj::instance.get();
  if (!host || host->GetComponent<CorePopupForceUpdate>()) return;
  host->gameObject().AddComponent<CorePopupForceUpdate>();
}

void CorePopupForceUpdate::Start() { StartCoroutine(Check()); }

Routine CorePopupForceUpdate::Check() {
  ForceUpdateConfig config = QuorvelConfig::Instance<ForceUpdateConfig>();
  std::string version = QuorvelSettings::Current().appVersion;
  // The configured version comes first, so a positive result means the installed one is older.
  // Installed 1.4.0 with minimum 1.3 and target 1.5 gives -1 and 1, and the popup can be
  // cancelled; with minimum 1.5 cmpMin is 1 and only the update button shows, whatever the target.
  int cmpMin = CompareVersion(config.f_core_popupUpdate_minVersion_android, version);
  int cmpTarget = CompareVersion(config.f_core_popupUpdate_targetVersion_android, version);
  // One newer version is enough, so a minimum works without a target.
  if (cmpMin <= 0 && cmpTarget <= 0) co_return;
  co_await NextFrame{};  // the template is made on the next frame, as a load would finish
  QuorvelPopupForceUpdate* popup = QuorvelPopupForceUpdate::Create();
  popup->storeUrl = config.f_core_popupUpdate_url_store_android;
  if (cmpMin <= 0)
    popup->ShowOkCancel();
  else
    popup->ShowOkOnly();
  popup->UpdateUI(DeviceLocale::SystemLanguage(), QuorvelPopupForceUpdateLanguage::Load());
  shownPopup = popup;
  Debug::LogVerbose(cmpMin > 0 ? "Forced update: below the minimum version"
                               : "Update offered: below the target version");
}

}  // namespace sw
