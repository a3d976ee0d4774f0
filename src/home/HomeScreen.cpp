/*
 * Runs the home screen: the play button, settings and language panels, tab switching, the coin
 * counter and reward effects. Awake fills in missing preferences and registers for language
 * changes, then Start sets up the header, the toggles, the reward chest and a delayed enabling of
 * the play button. Button handlers mostly log, click, change a stored preference or swap panels,
 * and panel changes are chained through ClosePanel so the next step waits for the closing one.
 * Delayed callbacks hold a Ref to the screen and test it first, because the screen may be gone
 * when they run.
 */
#include "home/HomeScreen.h"

#include "platform/Service.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "board/Global.h"
#include "home/HomeLives.h"
#include "home/PacksManager.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Tween.h"
#include "platform/Widgets.h"
#include "platform/device/Shell.h"
#include "platform/store/Prefs.h"
#include "play/ExtendedBehavior.h"
#include "play/ObjectFocus.h"
#include "play/PanelAnimation.h"
#include "progression/GameRateusPanel.h"
#include "progression/LevelManager.h"
#include "progression/LevelPlayPanel.h"
#include "progression/PanelSupport.h"
#include "services/AudioManager.h"
#include "services/DeveloperMode.h"
#include "services/GamePreferences.h"
#include "services/RemoteValues.h"
#include "services/Toast.h"

namespace sw {

namespace {
void Log(const std::string& event) { PanelSupport::LogBoth(event, {}); }
void Click() { PanelSupport::Sound("btnClick"); }
void SetInteractable(Button* b, bool on) {
  if (b) b->interactable = on;
}
// Gives an empty string when there is no RemoteValues instance, so callers treat an absent service
// like an absent text.
std::string Remote(const std::string& key) {
  RemoteValues* rv = RemoteValues::instance.get();
  return rv ? rv->GetValue(key) : std::string();
}
// Closes a panel with its popup animation, then hides it and runs `then`.
void ClosePanel(GameObject* panel, std::function<void()> then) {
  // A null panel returns without running `then`, so a follow-up placed there depends on the panel
  // existing.
  if (!panel) return;
  Ref<GameObject> p = panel;
  // Shared by both ways of closing: handed to the animation when the panel has one, otherwise run
  // at once. The panel is held by Ref and tested again, since it may be destroyed while the
  // animation plays.
  auto finish = [p, then = std::move(then)] {
    if (p) p->SetActive(false);
    if (then) then();
  };
  if (auto* anim = panel->GetComponentInChildren<PanelAnimation>())
    anim->ClosePanel(finish);
  else
    finish();
}
}  // namespace

void HomeScreen::Awake() {
  LocalizationManager::AddLanguageListener(this);
  Screen::sleepAllowed = false;
  // Each switch starts on unless the player has set it (a switch set in the pause panel during the
  // first levels is kept: none is written over because another one was never set).
  if (!Prefs::HasKey("Sound")) GamePreferences::SetSound(0);
  if (!Prefs::HasKey("Music")) GamePreferences::SetMusic(0);
  if (!Prefs::HasKey("Vibrate")) GamePreferences::SetVibrate(0);
}

// Undoes the registration made in Awake, so the language manager does not keep a listener that no
// longer exists.
void HomeScreen::OnDestroy() {
  LocalizationManager::RemoveLanguageListener(this);
  Tween::Kill(this);
}

// The order matters: the currency object is created before CheckGameCurrencyUpdate reads it, and
// homePlayInfo gets its default before the branches that test it.
void HomeScreen::Start() {
  PlayButtonManage();
  inGameCurrency.emplace();
  HomeMeta* meta = Service<HomeMeta>::Get();
  // A streak of five or more opens the chest. The panel is activated before the chest is opened in
  // it, and the streak is then zeroed so the next visit does not open it again. Without the
  // HomeMeta service the streak is left as it is.
  if (GamePreferences::WinStreak() > 4 && meta) {
    if (GameObject* panel = RewardPanel.get()) panel->SetActive(true);
    meta->OpenRewardChest(*this);
    GamePreferences::SetWinStreak(0);
  }
  if (!Prefs::HasKey("homePlayInfo")) Prefs::SetInt("homePlayInfo", 0);
  // Play stays disabled until one of the two waits below ends. A homePlayInfo of 1 means Play was
  // pressed before, so the button is simply enabled after playEnableDelay; otherwise the
  // onboarding hint enables it after hintDelay.
  SetInteractable(playBtn.get(), false);
  Ref<HomeScreen> self = this;
  if (Prefs::GetInt("homePlayInfo") == 1) {
    ExtendedBehavior::Wait(this, playEnableDelay, [self] {
      if (self) SetInteractable(self->playBtn.get(), true);
    });
  } else {
    ExtendedBehavior::Wait(this, hintDelay, [self] {
      if (self) self->LevelPlayOnBoarding();
    });
  }
  HomeLives::ShowHeader(*this);
  CheckGameCurrencyUpdate();
  ShowToggles();
  if (meta) meta->OnHomeStart(*this);
  // A rating prompt pops in under the scene change's cover, so it is there as the cover goes.
  // (From the next update: the prompt's own start decides whether it is due.)
  if (Prefs::GetInt("homePlayInfo") == 1)
    ExtendedBehavior::Wait(this, 0, [self] {
      if (self) self->StartCoroutine(self->RateUsCheck());
    });
}

// Hides the border and the type label first, then shows them only for a Super_Hard level. The
// caption is shifted relative to its current place, so a second call on the same objects would
// move it again; Start calls this once.
void HomeScreen::PlayButtonManage() {
  if (GameObject* b = redBorder.get()) b->SetActive(false);
  if (Text* t = LvlTypeText.get()) t->gameObject().SetActive(false);
  LevelManager* lm = LevelManager::instance.get();
  if (lm && lm->GetLevelType() == LevelType::Super_Hard) {
    if (GameObject* b = redBorder.get()) b->SetActive(true);
    if (Text* t = LvlText.get())
      if (auto* rt = t->GetComponent<RectTransform>()) {
        // The caption's frame rises by its bottom offset of 75 to make room for the label.
        rt->anchoredPosition.y += 75.f / 2;
        // Raising the centre by half of what the height loses keeps the top edge still. With a
        // centred pivot, a height of 200 at y 0 spans -100 to 100; it becomes 125 at y 37.5,
        // spanning -25 to 100.
        rt->sizeDelta.y -= 75;
      }
    if (Text* t = LvlTypeText.get()) t->gameObject().SetActive(true);
  }
}

void HomeScreen::LevelPlayOnBoarding() {
  // Checked again here because the hint runs after a delay, and it must appear only while Play has
  // never been pressed.
  if (Prefs::GetInt("homePlayInfo") != 0) return;
  SetInteractable(playBtn.get(), true);
  if (ObjectFocus* f = playFocus.get()) f->EnableFocus("", true);
  if (Text* t = LvlText.get()) {
    t->gameObject().SetActive(false);
    t->gameObject().SetActive(true);
  }
}

// In developer mode the press opens the level entry panel instead and leaves homePlayInfo
// untouched. Otherwise the first press records homePlayInfo as 1 and removes the onboarding focus
// before the level start opens.
void HomeScreen::StartGame() {
  if (DeveloperMode::isDeveloperMode) {
    SetInteractable(playBtn.get(), false);
    Click();
    if (GameObject* p = enterLevelPanel.get()) p->SetActive(true);
    return;
  }
  Log("Home_Play_Level_Button_Click");
  if (Prefs::GetInt("homePlayInfo") == 0) {
    Prefs::SetInt("homePlayInfo", 1);
    if (ObjectFocus* f = playFocus.get()) f->DisableFocus();
  }
  // Disabled so that a second press cannot open the level start twice; the callback passed in
  // OpenLevelStart enables it again.
  SetInteractable(playBtn.get(), false);
  Click();
  OpenLevelStart();
}

void HomeScreen::OpenLevelStart() {
  Ref<HomeScreen> self = this;
  HomeLives::OpenLevelStart(SceneContext::Of<LevelPlayPanel>(context.get()), [self] {
    if (self) SetInteractable(self->playBtn.get(), true);
  });
}

// A negative digit deletes the last character, and deleting from an empty entry changes nothing.
// Entry stops at five characters, the length of 32767, the largest level EnterLevel accepts.
void HomeScreen::EnterLevelDigit(int digit) {
  Text* t = GetLevelNo.get();
  if (!t) return;
  Click();
  if (digit < 0) {
    if (!t->text.empty()) t->text.pop_back();
  } else if (t->text.size() < 5) {
    t->text += static_cast<char>('0' + digit % 10);
  }
}

// An empty entry skips the parsing and starts the level already stored.
void HomeScreen::EnterLevel() {
  if (Text* t = GetLevelNo.get(); t && !t->text.empty()) {
    // Read as a 16-bit number; a number that does not fit (or 0) is refused rather than wrapped.
    int value = 0;
    // The whole text must be consumed and lie between 1 and 32767. For example \"007\" gives 7,
    // while \"0\" and \"40000\" are refused: the entry is cleared and the panel stays open for
    // another try.
    auto [end, ec] = std::from_chars(t->text.data(), t->text.data() + t->text.size(), value);
    if (ec != std::errc() || end != t->text.data() + t->text.size() || value < 1 ||
        value > std::numeric_limits<int16_t>::max()) {
      Debug::LogWarning("level entry: '" + t->text + "' is not a level number");
      t->text.clear();
      return;
    }
    GamePreferences::SetCurrentLevel(value);
  }
  SetInteractable(playBtn.get(), false);
  Click();
  Ref<HomeScreen> self = this;
  // The level start opens only once the entry panel has closed, so the two do not overlap.
  ClosePanel(enterLevelPanel.get(), [self] {
    if (self) self->OpenLevelStart();
  });
}

void HomeScreen::EnterLevelClose() {
  Click();
  Ref<HomeScreen> self = this;
  ClosePanel(enterLevelPanel.get(), [self] {
    if (self) SetInteractable(self->playBtn.get(), true);
  });
}

// ---------------------------------------------------------------- settings

void HomeScreen::SettingPanelOpen() {
  Log("Home_Setting_Open");
  Click();
  ShowSettingsButtons();
  if (GameObject* p = settingPanel.get()) p->SetActive(true);
}

std::string HomeScreen::ShareMessage() const { return Remote("android_shareContent"); }

// Decides on each opening which buttons have something to act on, then packs those into the grid.
// If only the like button is hidden, share moves up to (205, -120) and privacy to (-205, -300).
// Share needs a message or a link, but no browser.
void HomeScreen::ShowSettingsButtons() {
  // Passing an error code makes the file test report failure as false instead of throwing, so an
  // unreadable path just hides the privacy button.
  std::error_code ec;
  bool canOpen = Browser::CanOpen();
  struct Entry {
    GameObject* button;
    bool shown;
  } entries[] = {{languageBtn.get(), true},
                 {likeBtn.get(), canOpen && !GameRateusPanel::RateLink().empty()},
                 {shareBtn.get(), !ShareMessage().empty() || !GameRateusPanel::RateLink().empty()},
                 {privacyBtn.get(), canOpen && std::filesystem::is_regular_file(privacyPage, ec)}};
  // The shown ones take the grid's places in order: two a row, no hole left by a hidden one.
  static const Vector2 places[] = {{-205, -120}, {205, -120}, {-205, -300}, {205, -300}};
  // Advances only for shown buttons and indexes `places`, so a fifth entry would also need a fifth
  // place.
  int next = 0;
  for (const Entry& e : entries) {
    if (!e.button) continue;
    e.button->SetActive(e.shown);
    if (!e.shown) continue;
    if (auto* rt = e.button->GetComponent<RectTransform>()) rt->anchoredPosition = places[next];
    ++next;
  }
}

void HomeScreen::SettingPanelClose() {
  Log("Home_Setting_Close");
  Click();
  ClosePanel(settingPanel.get(), {});
}

void HomeScreen::LanguagePanelOpen() {
  Click();
  Ref<HomeScreen> self = this;
  // The language panel appears from the close callback, after the settings panel is hidden;
  // LanguagePanelClose makes the same swap in reverse.
  ClosePanel(settingPanel.get(), [self] {
    if (self && self->languagePanel) self->languagePanel->SetActive(true);
  });
}

void HomeScreen::LanguagePanelClose() {
  GameObject* panel = languagePanel.get();
  if (!panel || !panel->activeSelf()) return;  // a language applied elsewhere: nothing to close
  Click();
  Ref<HomeScreen> self = this;
  ClosePanel(panel, [self] {
    if (self && self->settingPanel) self->settingPanel->SetActive(true);
  });
}

void HomeScreen::UpdateLocalizationString() { CheckGameCurrencyUpdate(); }

// The stored values are inverted: 1 means off and anything else means on. The toggles are redrawn
// from the preferences, so the handlers write first and call this last.
void HomeScreen::ShowToggles() {
  if (ToggleButton* t = musicToggle.get()) t->SetIsOn(GamePreferences::Music() != 1);
  if (ToggleButton* t = soundToggle.get()) t->SetIsOn(GamePreferences::Sound() != 1);
  if (ToggleButton* t = vibrationToggle.get()) t->SetIsOn(GamePreferences::Vibrate() != 1);
}

void HomeScreen::Music() {
  Click();
  if (GamePreferences::Music() == 1) {
    Log("Home_Setting_Music_On");
    GamePreferences::SetMusic(0);
  } else {
    Log("Home_Setting_Music_Off");
    GamePreferences::SetMusic(1);
    // Storing the preference is followed by an explicit stop, so music already playing ends at
    // once.
    if (AudioManager* a = AudioManager::Instance.get()) a->StopAllMusics();
  }
  ShowToggles();
}

void HomeScreen::Sound() {
  Click();
  // Read once before the write, so that the logged event and the new value agree.
  bool turnOn = GamePreferences::Sound() == 1;
  Log(turnOn ? "Home_Setting_Sound_On" : "Home_Setting_Sound_Off");
  GamePreferences::SetSound(turnOn ? 0 : 1);
  ShowToggles();
}

void HomeScreen::Vibration() {
  Click();
  bool turnOn = GamePreferences::Vibrate() == 1;
  Log(turnOn ? "Home_Setting_Vibration_On" : "Home_Setting_Vibration_Off");
  GamePreferences::SetVibrate(turnOn ? 0 : 1);
  ShowToggles();
}

void HomeScreen::GameLike() {
  Log("Home_Setting_RateUs_Click");
  Click();
  std::string link = GameRateusPanel::RateLink();
  // Checked here as well as in ShowSettingsButtons, so a press without a link never reaches the
  // browser.
  if (link.empty()) {
    Debug::LogWarning("rate link: no web address configured");
    return;
  }
  Browser::OpenUrl(link);
}

void HomeScreen::GameShare() {
  Log("Home_Setting_Share_Click");
  Click();
  ShareSheet::ShareText("Download", ShareMessage(), GameRateusPanel::RateLink(),
                        [](const std::string& result, const std::string& app) {
                          Debug::LogVerbose("Share result: " + result + ", selected app: " + app);
                          // The desktop's share is a copy: the player is told where the text went.
                          Toast::Show(result == "Failed" ? "share_failed" : "share_copied");
                        });
}

void HomeScreen::GamePrivacy() {
  Log("Home_Setting_PrivacyAndPolicy_Click");
  Click();
  Browser::OpenFile(privacyPage);
}

// ---------------------------------------------------------------- tabs

void HomeScreen::HomeScreenOpen() {
  TabBar* bar = footer.get();
  // Tab 0 is home and tab 1 is packs. Choosing the tab already shown does nothing, not even a
  // click.
  if (!bar || bar->current == 0) return;
  Click();
  bar->Select(0);
}

void HomeScreen::PackScreenOpen() {
  TabBar* bar = footer.get();
  if (!bar || bar->current == 1) return;
  Log("Home_PackList_Click");
  Click();
  bar->Select(1);
}

// Remembers whether a swipe started on tab content, for TabSwipe to consult. Hitting nothing or
// the wallpaper counts as content; otherwise the hit object's parents are walked up to the home or
// packs tab. A touch on anything else, such as an open panel outside those tabs, leaves the flag
// false, so the swipe does not change tabs.
void HomeScreen::TabSwipeBegan() {
  swipeOnContent_ = false;
  if (Input::touchCount() == 0) return;
  GameObject* hit = Input::HitTest(Input::GetTouch(0).position);
  if (!hit || hit->name == "Wallpaper") {
    swipeOnContent_ = true;
    return;
  }
  PacksManager* packs = SceneContext::Of<PacksManager>(context.get());
  for (Transform* t = &hit->transform(); t; t = t->parent()) {
    GameObject* g = &t->gameObject();
    if (g == homeScreen.get() || (packs && g == packs->packsTab.get())) {
      swipeOnContent_ = true;
      return;
    }
  }
}

void HomeScreen::TabSwipe(bool toPacks) {
  if (!swipeOnContent_) return;
  // Cleared on use, so one touch start allows at most one tab change.
  swipeOnContent_ = false;
  if (toPacks)
    PackScreenOpen();
  else
    HomeScreenOpen();
}

// ---------------------------------------------------------------- reward feedback

void HomeScreen::SpawnEffect(const std::function<GameObject*(Transform*)>& effect, Transform* parent) {
  if (!effect || !parent) return;
  GameObject* copy = effect(parent);
  if (!copy) return;
  Ref<GameObject> c = copy;
  // The copy is held by Ref because it may already have been destroyed, for instance along with
  // its parent, before the wait ends.
  ExtendedBehavior::Wait(this, 2, [c] {
    if (c) Destroy(c.get());
  });
}

void HomeScreen::Punch(GameObject* target) {
  if (!target) return;
  Transform* t = &target->transform();
  // A punch may arrive while an earlier one is running, so that one is stopped and the scale reset
  // to 1; otherwise the new one would start from a half-shrunk size.
  Tween::Kill(&t->gameObject());
  t->SetLocalScale({1, 1, 1});
  Tween::Sequence()
      .Append(Tween::Scale(t, {0.7f, 0.7f, 1}, 0.1f))
      .Append(Tween::Scale(t, {1, 1, 1}, 0.08f))
      .SetUpdate(true);
}

void HomeScreen::CoinAddEffect() {
  GameObject* coin = coinImg.get();
  if (!coin) return;
  SpawnEffect(coinAddEffect, coin->transform().parent());
  Punch(coin);
}

void HomeScreen::LivesAddEffect() {
  GameObject* lives = livesImg.get();
  if (!lives) return;
  SpawnEffect(coinAddEffect, lives->transform().parent());
}

void HomeScreen::PowerupAddEffect() {
  Button* play = playBtn.get();
  if (!play) return;
  GameObject& go = play->gameObject();
  // Lifted over the rest of the screen (and its presses) while the effect plays.
  Canvas* lift = go.GetComponent<Canvas>();
  // The canvas is added once and found again on later calls; between effects it is only disabled.
  if (!lift) lift = go.AddComponent<Canvas>();
  lift->overrideSorting = true;
  lift->sortingOrder = 10;
  lift->SetEnabled(true);
  playLift_ = lift;
  // Parented to the button itself, so the effect is lifted along with it.
  SpawnEffect(powerupAddEffect, &go.transform());
  Transform* t = &go.transform();
  Tween::Kill(&t->gameObject());
  t->SetLocalScale({1, 1, 1});
  Ref<Canvas> l = lift;
  Tween::Sequence()
      .Append(Tween::Scale(t, {0.7f, 0.7f, 1}, 0.1f))
      .Append(Tween::Scale(t, {1, 1, 1}, 0.08f))
      .AppendCallback([l] {
        // Drops the button back to its normal layer once the 0.18 shrink and regrow has finished.
        if (l) l->SetEnabled(false);
      })
      .SetUpdate(true);
}

void HomeScreen::CheckGameCurrencyUpdate() {
  Text* t = gameCurrencyText.get();
  if (!t) return;
  // Before Start has created the currency object, for instance on an early language change, the
  // stored balance is shown instead.
  int32_t balance =
      inGameCurrency ? inGameCurrency->CurrentCurrencyAmount() : GamePreferences::Ingamecurrency();
  t->text = std::to_string(balance);
}

// ---------------------------------------------------------------- rate-us

Routine HomeScreen::RateUsCheck() {
  // Looks again each frame until the chest, the reward claim and the pack reveal are all closed,
  // so the prompt does not cover them. The services are fetched anew on each pass rather than kept
  // across the wait. The loop ends as soon as the global request flag is false.
  for (;;) {
    if (!Global::isShowRatus) co_return;
    bool chestShown = RewardPanel && RewardPanel->activeSelf();
    HomeMeta* meta = Service<HomeMeta>::Get();
    bool claimShown = meta && meta->RewardClaimShowing();
    PacksManager* packs = SceneContext::Of<PacksManager>(context.get());
    bool revealShown = packs && packs->isPanelOpen;
    if (!chestShown && !claimShown && !revealShown) {
      // The member limits this screen to one prompt, and clearing the global flag keeps a later
      // check from asking again.
      if (!isShowRateus) {
        isShowRateus = true;
        if (meta) meta->OpenRateus(*this);
        Global::isShowRatus = false;
      }
      co_return;
    }
    co_await NextFrame{};
  }
}

}  // namespace sw
