#pragma once
// The player's lives: at most five, one back every 30 minutes by the device clock (also while the
// program is closed), infinite-lives periods granted by rewards, and the lives panel that refills
// them for coins or a rewarded video. One instance, made by the loading scene and kept across every
// scene change, reached through Service<LifeManager> (and Service<LifeKeeper> by the level); a later
// copy destroys its own object at once.
//
// The lives panel lives on the controller's own kept canvas, so it opens over any scene. The lives
// and coins header belongs to the scene that shows it (the home screen): `CreateHeader` builds it
// under a parent the scene gives and binds it here; it goes with that scene.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Render.h"
#include "play/LevelPanels.h"
#include "services/InGameCurrency.h"
#include "services/LocalizationManager.h"

namespace sw {

class LifeManager : public LifeKeeper, public LanguageListener {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static constexpr int kMaxLives = 5;

  // Stored settings.
  static constexpr const char* kLivesKey = "PlayerLife";
  static constexpr const char* kStoredTimeKey = "PlayerLife_StoredTime";
  static constexpr const char* kHasInfiniteKey = "HAS_INFINITE_LIFE";
  static constexpr const char* kInfiniteEndKey = "INFINITE_LIFE_END_TIME";
  // The latest time the lives have counted to (see LivesNow).
  static constexpr const char* kLastSeenKey = "PlayerLife_LastSeen";
  static constexpr const char* kPriceRemoteKey = "Android_Life_Refill_Coin_Price";

  std::string LifeRestoreTime = "30";  // minutes to regain one life
  int lifePurchasePrice = 900;         // coins of a full refill (remote configuration at start)

  bool hasInfiniteLife = false;
  TimePoint endTimeforInfiniteLife{};
  bool isInit = false;           // the start-up catch-up has run
  TimePoint lastStoredTime{};    // when the counting-down life comes back
  bool isTimerOn = false;        // a countdown runs
  std::function<void()> action;  // runs when the lives panel closes
  std::unique_ptr<InGameCurrency> inGameCurrency;
  // Listeners of a refill; all are removed whenever the lives panel closes.
  std::vector<std::function<void()>> OnRefillSuccess;
  // Set by the home screen: refreshes its own coin text after a refill was paid for in coins.
  std::function<void()> onCoinsChanged;

  // Header (bound by CreateHeader; none while no scene shows one).
  Ref<GameObject> header, coin, lives;
  Ref<Text> inGameCurrencyText, TotalNumberOfLife, Timer_, infiniteTimerPrinter;
  Ref<GameObject> InfiniteLifeObject, MainLifeObject;
  Ref<Button> headerLifeButton;  // opens the lives panel (OpenLifePanel)
  // Lives panel (built with the controller).
  Ref<GameObject> MoreLifePanel;
  Ref<Text> TotalNumberOfLife_InPanel, Timer_InPanel, gameCurrencyText, lifePurchasePriceText,
      infinitelifeTimePrinterInPanel;
  Ref<Button> RefillByCoinButton, RefillByWatchAdButton, OkButton, closeButton;
  Ref<GameObject> TimerObj, LifeIsFull, InfiniteLifePanel, MainLifePanel;

  void Awake() override;  // registers (the first copy), builds the lives panel
  void Start() override;  // price, catch-up, infinite-lives check
  void Update() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Lives left (a negative stored value reads as 0).
  int TotalLife() const;
  bool CheckIsLifeAvailable() const override;
  void CutLife() override;
  void OpenMoreLifePanel(std::function<void()> callBack) override;
  void OpenLifePanel();  // from the home header
  void CloseMoreLifePanel();
  void OnClickToReFillByCoin();
  void OnClickToRefillByAd();
  // Grants, or extends from its stored end, an infinite-lives period.
  void SetupInfiniteLife(double hours);
  void UpdateLocalizationString() override;

  // Builds the lives and coins header under `parent` (a screen canvas or an object on one) at
  // `anchoredPosition` (canvas units, from the parent's centre) and binds it; returns its root
  // ("LivesHeader"). A header already bound is destroyed first.
  GameObject* CreateHeader(Transform* parent, Vector2 anchoredPosition);
  // Refreshes the header's coin text from the wallet (after coins change elsewhere).
  void RefreshCoins();

  // For the screens that show the state.
  bool isFull() const { return TotalLife() >= kMaxLives; }
  bool isInfinite() const { return hasInfiniteLife; }
  bool isPanelOpen() const;
  // "MM:SS" to the next life while one is counting down; the localized "full" when full.
  std::string TimeToNextLifeText() const;
  // The infinite period's remaining time ("HH:MM:SS" from an hour up, else "MM:SS"); empty if none.
  std::string InfiniteTimeText() const;

  // The time the lives count by: the device clock, except that it never goes back. Lives and
  // infinite-lives periods are credited only for time past the latest time already counted (kept
  // across runs), so a clock set back and forward again gives nothing twice; while the clock stays
  // behind that time, time goes on at the engine's real pace (Time::realtimeSinceStartup).
  TimePoint LivesNow() const;

  // The steps, public for the screens and tests.
  void InitLifeManagers();  // the catch-up, once
  void AddLife();
  void CheckForTimer();
  void CheckForInfiniteLife();
  void RefillLife();

  // Two-digit countdown texts of a whole number of seconds (negative reads as 0).
  static std::string FormatMinutesSeconds(long long seconds);
  static std::string FormatInfinite(long long seconds);
  // The restore time in minutes from its text; 30 when it is not a positive whole number.
  static int RestoreMinutes(const std::string& text);

 private:
  void CatchUp();  // steps 2 to 4 of the catch-up
  // LivesNow, taken as counted from now on (kept in the settings now and then, and when the game
  // loses focus or ends).
  TimePoint Observe();
  void LoadSeen();
  void StoreSeen();
  void ShowLives();
  void ShowFull();
  void ShowWaiting();
  void ShowInfiniteLook(bool infinite);
  void ShowCountdownTexts();
  void ClosePanelThen(std::function<void()> then);
  InGameCurrency& Wallet();
  std::chrono::minutes RestoreDuration() const;
  bool panelClosing_ = false;
  bool seenLoaded_ = false;
  TimePoint seen_{};           // the latest time counted
  double seenAtRealtime_ = 0;  // the engine's real time when seen_ was taken
  bool behind_ = false;        // the device clock was behind seen_ then
  TimePoint storedSeen_{};     // seen_ as last written to the settings
};

}  // namespace sw
