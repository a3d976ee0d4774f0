#pragma once
// The home screen's controller: the next level's caption and play button, the first-visit hint,
// the lives and coins header, settings with their toggles and the language picker, the home and
// packs tabs, the developer level entry and the reward feedback that reward panels call.
//
// It lives as long as the "HomeScreen" scene. Hook points for panels that land on this screen
// later are marked "HOOK:" below (the reward chest, the reward claim panel, the rate-us panel).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/SceneContext.h"
#include "services/InGameCurrency.h"
#include "services/LocalizationManager.h"

namespace sw {

class Button;
class Camera;
class Canvas;
class ObjectFocus;
class TabBar;
class Text;
class ToggleButton;

class HomeScreen;

// HOOK: what the meta game's panels (a higher layer) do at the home screen's hook points; registered
// through Service<HomeMeta> by the layer that provides them.
struct HomeMeta {
  virtual ~HomeMeta() = default;
  // At start, when the win streak is above 4: the reward chest opens on `RewardPanel`.
  virtual void OpenRewardChest(HomeScreen& home) = 0;
  // True while a reward claim panel is up (the rate-us prompt waits for it).
  virtual bool RewardClaimShowing() = 0;
  // The rate-us prompt of this home screen's scene opens.
  virtual void OpenRateus(HomeScreen& home) = 0;
  // At the end of the home start, for panels that decide at arrival what to show (they join the home
  // scene's context).
  virtual void OnHomeStart(HomeScreen& home) = 0;
};

class HomeScreen : public Component, public LanguageListener {
 public:
  // The home screen of the scene on screen, from its context (the driver, the demo, tests); none
  // elsewhere.
  static HomeScreen* Current() { return SceneContext::Of<HomeScreen>(SceneContext::Active()); }
  // The home scene's context (set by its builder): the packs and the level start panel.
  Ref<SceneContext> context;

  std::optional<InGameCurrency> inGameCurrency;  // created at start
  // HOOK: the magic tool reward chest panel. Its controller opens on it at start after a five-win
  // streak (HomeMeta::OpenRewardChest); its being shown holds the rate-us prompt back.
  Ref<GameObject> RewardPanel;
  Ref<Camera> mainCm;
  Ref<Text> LvlText, LvlTypeText;
  Ref<Button> playBtn;
  Ref<GameObject> redBorder;
  Ref<Text> gameCurrencyText;   // the header's coin figure
  Ref<GameObject> livesHeader;  // the header (lives and coins)
  Ref<GameObject> settingPanel, languagePanel;
  Ref<ToggleButton> musicToggle, soundToggle, vibrationToggle;  // each shows toggleOn / toggleOff
  Ref<GameObject> homeScreen;                                   // the home tab's content
  Ref<TabBar> footer;                                           // home and packs tabs, with footerSelector
  Ref<GameObject> homeBtn, packBtn;
  // Effect templates: each call makes one copy under the parent it is given.
  std::function<GameObject*(Transform*)> coinAddEffect, powerupAddEffect;
  Ref<GameObject> coinImg, livesImg;  // the header's coin and heart pictures
  Ref<GameObject> enterLevelPanel;
  Ref<Text> GetLevelNo;        // the typed level number
  Ref<ObjectFocus> playFocus;  // the focus highlight of the play button
  bool isHomeScreen = true, isPackScreen = false, isShowRateus = false;
  // The play button takes presses once the scene change's cover is gone (its fade-out).
  float playEnableDelay = 0.5f, hintDelay = 1.5f;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void PlayButtonManage();
  void StartGame();
  void LevelPlayOnBoarding();
  void EnterLevel();
  void EnterLevelClose();
  void EnterLevelDigit(int digit);  // the keypad of the level entry (-1 deletes one)

  void SettingPanelOpen();
  void SettingPanelClose();
  void LanguagePanelOpen();
  void LanguagePanelClose() override;  // also after a language is applied
  void UpdateLocalizationString() override;

  void Music();
  void Sound();
  void Vibration();
  void GameLike();
  void GameShare();
  void GamePrivacy();

  void HomeScreenOpen();
  void PackScreenOpen();
  // Swipes across the screen switch tabs as the footer does: a left swipe brings the packs in, a
  // right one the home tab. Only a swipe that starts on a tab's content (or the wallpaper) counts,
  // not one on a panel, the header or the footer (the scene's SwipeManager raises these).
  void TabSwipeBegan();
  void TabSwipe(bool toPacks);

  void CoinAddEffect();
  void LivesAddEffect();
  void PowerupAddEffect();
  void CheckGameCurrencyUpdate();

  // The privacy page shipped with the game (a file of the asset folder, named by the scene template).
  std::filesystem::path privacyPage;
  // The settings buttons below the switches, in their grid's order; those with nothing to open here
  // are hidden when the panel opens and the others close up.
  Ref<GameObject> languageBtn, likeBtn, shareBtn, privacyBtn;
  // What the buttons would open or share now (empty when there is nothing).
  std::string ShareMessage() const;

 private:
  Routine RateUsCheck();
  void ShowToggles();
  void ShowSettingsButtons();
  void OpenLevelStart();
  void SpawnEffect(const std::function<GameObject*(Transform*)>& effect, Transform* parent);
  void Punch(GameObject* target);
  Ref<Canvas> playLift_;
  bool swipeOnContent_ = false;  // the swipe being made began on a tab's content
};

}  // namespace sw
