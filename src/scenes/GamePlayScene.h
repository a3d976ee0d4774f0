#pragma once
// The "GamePlay" scene, built in code from its template values (assets/scenes/gameplay.json): the
// camera that keeps the board's width, the level controller and its helpers, the floor, the HUD
// canvas and the result panels' scene objects. The boosters' buttons and magic meter fill the
// booster slots (BoosterHud), and the rewarded-video service (MediationAdsManager, AdsManager) is
// created and wired to the board, so chain-lock and booster offers show real videos.
//
// HUD objects by name (under "HudCanvas"): "Header" (pause button "PauseButton", "LevelText",
// "LevelTimeMain" with "TimeText", "CoinTarget" and "LevelcoinText", "coutText"), "ComboSliderMain"
// ("ComboSliderFill", "ComboSliderText"), "TimeAlert", "AddTimer", and the empty slots the boosters
// fill: "BoosterSlot0".."BoosterSlot3" and "MagicMeterSlot" in "BoosterBar". Panels
// (progression/LevelPanelsView.h): "PausePanel", "LevelQuitPanel", "LevelFailedMain" (with
// "LevelContinuePanel" and "LevelFailedPanel"), "LevelComplatePanel", "LevelComplatePanelVariant".
#include <string>

#include "board/Palette.h"
#include "platform/Math.h"
#include "play/LevelPanels.h"
#include "scenes/GamePlayRuntime.h"

namespace sw {

struct GamePlayTemplate {
  float currentTime = 120;
  int ComboActiveSecond = 7;
  float comboTime = 7, comboCompleteTime = 5;
  bool isSessionStart = true;
  Color stackItemColor = Palette::kStackTint;
  Color grayScaleMat = Palette::kTimerGrey;
  std::string TMPro_Font_Asset = "NotoSans-Bold";
  float keepWidth = 6.4f, keepWidth_iPad = 8;
  int coinObjectSize = 10, effectObjectSize = 3, magicTrailEffectSize = 10;
  Vector3 PanelScale{1, 1, 1};
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;
  int audioClones = 8;

  // The template file; a missing or bad file logs an error and keeps these defaults.
  static GamePlayTemplate Load(const std::string& path = DefaultPath());
  static std::string DefaultPath();  // scenes/gameplay.json of the asset folder
};

// The way out of the level: it records the scene a panel asks for ("HomeScreen"), for the driver's
// state, and hands it to the scene transition of the game's scene flow. Without one (a single level
// file, the test board) the host acts on the request.
class SceneExitRequests : public SceneExit {
 public:
  std::string requested;  // the last scene asked for
  int requests = 0;       // requests so far
  void Awake() override;
  void OnDestroy() override;
  void LoadSceneWithFade(const std::string& sceneName) override;
};

class GamePlayScene {
 public:
  // Builds the scene's objects into the scene being created.
  static void Build(const GamePlayTemplate& values);
  // Registers "GamePlay" with the scene manager (built from the template file).
  static void Register();
  // Harness options whose scene is this one (tests, the headless driver, `shelfwise --level`).
  static GamePlayRuntime::Options SessionOptions(GamePlayRuntime::Options base = {},
                                                 const GamePlayTemplate& values = GamePlayTemplate::Load());
};

}  // namespace sw
