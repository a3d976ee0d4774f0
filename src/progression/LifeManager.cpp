/*
 * Keeps the player's lives in Prefs, gives one back per restore period, lets a timed infinite
 * period stand in for them, and draws both in the lives panel and the home header. Awake builds
 * the panel, Start catches up on the time that passed while the game was closed, and Update then
 * runs the countdown. Due times are judged by LivesNow and Observe, a clock that does not go back
 * when the device's clock does. The count, the next due time and the infinite end are all stored,
 * so a restart or a return from the background rebuilds the state from Prefs.
 */
#include "progression/LifeManager.h"

#include <algorithm>
#include <cstdio>

#include "ads/MediationAdsManager.h"
#include "board/BoardFeedback.h"
#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "platform/Scene.h"
#include "platform/Service.h"
#include "platform/Time.h"
#include "platform/device/CultureDateTime.h"
#include "platform/store/Prefs.h"
#include "play/PanelAnimation.h"
#include "progression/NotificationManager.h"
#include "progression/PanelLooks.h"
#include "progression/PanelSupport.h"
#include "services/DeveloperMode.h"
#include "services/RemoteValues.h"

namespace sw {

using namespace PanelLooks;

namespace {

constexpr int kLivesCanvasOrder = 410;  // over the booster purchase panel, under the fade

// Does nothing for a part that does not exist: the header's parts are there only after
// CreateHeader, while lives and timers run without them.
void Show(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
void SetText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}

// Adding 999 before the division rounds up: 1 ms left gives 1, and 1,799,001 ms gives 1800. The
// result is 0 only once the target is reached, which Update takes as due.
long long SecondsUntil(LifeManager::TimePoint target, LifeManager::TimePoint now) {
  auto d = std::chrono::duration_cast<std::chrono::milliseconds>(target - now).count();
  // Shown as whole seconds rounded up, so a full period reads 30:00 and the last second 00:01.
  return d <= 0 ? 0 : (d + 999) / 1000;
}

// Accepts plain digits only, so a sign, a space or a decimal point gives the fallback. The limit
// of 9 digits keeps std::stoi from overflowing: 999999999 still fits a 32-bit int. RestoreMinutes
// uses it as well.
int PriceFrom(const std::string& text, int fallback) {
  if (text.empty() || text.size() > 9) return fallback;
  for (char c : text)
    if (c < '0' || c > '9') return fallback;
  return std::stoi(text);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void LifeManager::Awake() {
  // An instance that does not get the claim builds nothing. Start, Update, OnDestroy and the focus
  // handler repeat the check through Service<LifeManager>::Get(), so such an instance does not
  // touch the stored lives either.
  if (!ClaimSingleService(this)) return;
  Service<LifeKeeper>::Register(this);
  Service<LanguageListener>::Register(this);

  // The lives panel on the controller's own canvas, so it opens over whichever scene is active.
  if (!gameObject().GetComponent<Canvas>()) {
    if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
    auto* canvas = gameObject().AddComponent<Canvas>();
    canvas->sortingOrder = kLivesCanvasOrder;
  }
  Card c = MakeCard("MoreLifePanel", T(&gameObject()), nullptr, {900, 1120}, {1, 1, 1}, "lives");
  MoreLifePanel = c.root;
  Transform* in = T(c.inner);
  // The button callbacks hold this Ref and test it before use, so a press that arrives after the
  // manager is gone does nothing.
  Ref<LifeManager> self = this;

  auto* coinPill = Ui("PanelCoins", T(c.root), {0, 1120 / 2 + 35}, {380, 120});
  Pic(coinPill, PillPicture());
  gameCurrencyText = IconAmount("PanelWallet", T(coinPill), {0, 0}, kCoin, 56, 340);

  // Normal look: the heart with its count, the countdown or "full".
  auto* main = Ui("MainLifePanel", in, {0, 200}, {760, 520});
  MainLifePanel = main;
  auto* heart = Ui("Heart", T(main), {0, 90}, {300, 300});
  Pic(heart, Emoji("heart", kHeart));
  TotalNumberOfLife_InPanel = Label(Ui("Count", T(heart), {0, 0}, {200, 160}), "5", 110);
  auto* timerObj = Ui("TimerObj", T(main), {0, -150}, {760, 150});
  TimerObj = timerObj;
  Keyed(Ui("Label", T(timerObj), {-150, 0}, {420, 100}), "next_life_in", 50, kInk, Color::clear());
  Timer_InPanel = Dynamic(Ui("Timer", T(timerObj), {200, 0}, {260, 110}), 64, kOrangeDark, Color::clear());
  auto* full = Ui("LifeIsFull", T(main), {0, -150}, {760, 150});
  LifeIsFull = full;
  Keyed(full, "full", 70, kGreenDark, Color::clear());

  // Infinite look: the heart with the infinity sign and the period's countdown.
  auto* inf = Ui("InfiniteLifePanel", in, {0, 200}, {760, 520});
  InfiniteLifePanel = inf;
  auto* infHeart = Ui("Heart", T(inf), {0, 90}, {300, 300});
  Pic(infHeart, Emoji("heart", kHeart));
  Label(Ui("Infinity", T(infHeart), {0, 0}, {200, 160}), "\xE2\x88\x9E", 120);
  Keyed(Ui("Label", T(inf), {0, -100}, {740, 90}), "infinite_lives", 52, kInk, Color::clear());
  infinitelifeTimePrinterInPanel =
      Dynamic(Ui("Timer", T(inf), {0, -190}, {400, 100}), 64, kOrangeDark, Color::clear());
  inf->SetActive(false);

  // Offers: a refill for coins, a refill for a video; OK when full.
  RefillByCoinButton =
      WideButton("LivesRefillCoinButton", in, {-190, -250}, {340, 170}, GreenButton(), "refill_lives", 44);
  auto* priceRow = Ui("Price", T(&RefillByCoinButton->gameObject()), {0, -120}, {300, 70});
  lifePurchasePriceText = IconAmount("PriceAmount", T(priceRow), {0, 0}, kCoin, 40, 260);
  lifePurchasePriceText->color = kInk;
  lifePurchasePriceText->outlineWidth = 0;
  RefillByWatchAdButton =
      RoundIconButton("LivesRefillVideoButton", in, {190, -250}, 170, OrangeButton(), kVideo);
  Keyed(Ui("Free", T(&RefillByWatchAdButton->gameObject()), {0, -120}, {300, 70}), "free", 44, kGreenDark,
        Color::clear());
  OkButton = WideButton("LivesOkButton", in, {0, -260}, {420, 170}, GreenButton(), "ok");
  closeButton = CloseButton("LivesCloseButton", T(c.card), {900, 1120});
  Clickable(c.card,
            {RefillByCoinButton.get(), RefillByWatchAdButton.get(), OkButton.get(), closeButton.get()});
  RefillByCoinButton->onClick.push_back([self] {
    if (self) self->OnClickToReFillByCoin();
  });
  RefillByWatchAdButton->onClick.push_back([self] {
    if (self) self->OnClickToRefillByAd();
  });
  for (Button* b : {OkButton.get(), closeButton.get()})
    b->onClick.push_back([self] {
      if (self) self->CloseMoreLifePanel();
    });
  c.root->SetActive(false);
}

// A remote price replaces the built-in one only if it is all digits; an empty or malformed value
// leaves lifePurchasePrice as it was. The catch-up runs inside SafeCall, apart from the check of
// the infinite period after it.
void LifeManager::Start() {
  if (Service<LifeManager>::Get() != this) return;
  std::string remote;
  if (RemoteValues* rc = RemoteValues::instance.get()) remote = rc->GetValue(kPriceRemoteKey);
  lifePurchasePrice = PriceFrom(remote, lifePurchasePrice);
  SetText(lifePurchasePriceText, std::to_string(lifePurchasePrice));
  SafeCall("lives catch-up", [this] { InitLifeManagers(); });
  CheckForInfiniteLife();
}

void LifeManager::OnDestroy() {
  // Must come before the Unregister calls, since the test needs this instance to be the registered
  // one. Without seenLoaded_ the field seen_ holds no real time yet, and storing it would
  // overwrite the good value in Prefs.
  if (Service<LifeManager>::Get() == this && seenLoaded_) StoreSeen();
  Service<LifeManager>::Unregister(this);
  Service<LifeKeeper>::Unregister(this);
  Service<LanguageListener>::Unregister(this);
}

// Losing focus saves the clock; gaining it credits the lives that came due meanwhile. The infinite
// period is checked both ways. Before InitLifeManagers has run there is nothing to catch up, so
// isInit ends the call early.
void LifeManager::OnApplicationFocus(bool focused) {
  if (Service<LifeManager>::Get() != this) return;
  if (!focused && seenLoaded_) {
    Observe();
    StoreSeen();  // the game may be stopped in the background
  }
  CheckForInfiniteLife();
  if (!focused || !isInit) return;
  ShowLives();
  Debug::LogVerbose(std::string("isTotal Life :") + (Prefs::HasKey(kStoredTimeKey) ? "True" : "False"));
  CatchUp();
}

void LifeManager::OnApplicationPause(bool paused) {
  // Back from the background counts as regaining focus (a desktop may send only one of the two).
  if (!paused) OnApplicationFocus(true);
}

// ---------------------------------------------------------------- lives

InGameCurrency& LifeManager::Wallet() {
  // Created on first use, so callers need not care whether InitLifeManagers has run.
  if (!inGameCurrency) inGameCurrency = std::make_unique<InGameCurrency>();
  return *inGameCurrency;
}

std::chrono::minutes LifeManager::RestoreDuration() const {
  return std::chrono::minutes(RestoreMinutes(LifeRestoreTime));
}

// Valid periods are 1 to 1440 minutes; the rest becomes 30. "45" gives 45, while "0", "1441" and
// "abc" give 30. A period of zero must not get through, because CatchUp moves the due time on by
// this amount.
int LifeManager::RestoreMinutes(const std::string& text) {
  int v = PriceFrom(text, 0);
  return v > 0 && v <= 24 * 60 ? v : 30;
}

// Clamped on each read, so a stored count outside 0 to kMaxLives cannot reach the callers. A
// missing key counts as full.
int LifeManager::TotalLife() const {
  int lives = Prefs::GetInt(kLivesKey, kMaxLives);
  return std::clamp(lives, 0, kMaxLives);
}

bool LifeManager::CheckIsLifeAvailable() const { return hasInfiniteLife || TotalLife() > 0; }

void LifeManager::InitLifeManagers() {
  if (isInit) return;
  isInit = true;
  Wallet();
  if (!Prefs::HasKey(kLivesKey)) Prefs::SetInt(kLivesKey, kMaxLives);
  ShowLives();
  CatchUp();
}

// Loads the latest time already counted, once per run. If the device clock now stands before it,
// behind_ is set and LivesNow goes on from the stored time instead. On a first run, or with an
// unreadable value, counting starts from the device clock and is stored at once.
void LifeManager::LoadSeen() {
  if (seenLoaded_) return;
  seenLoaded_ = true;
  auto stored = CultureDateTime::TryParse(Prefs::GetString(kLastSeenKey));
  auto now = DeviceClock::Now();
  seen_ = stored ? *stored : now;
  seenAtRealtime_ = Time::realtimeSinceStartup;
  behind_ = stored && *stored > now;
  if (behind_)
    Debug::LogWarning("lives: the clock is behind the latest time already counted (" +
                      CultureDateTime::Format(*stored) + "); no time is credited until it passes it");
  storedSeen_ = seen_;
  if (!stored) StoreSeen();
}

void LifeManager::StoreSeen() {
  storedSeen_ = seen_;
  Prefs::SetString(kLastSeenKey, CultureDateTime::Format(seen_));
}

// Reads the time without changing state, so the const text methods can use it. Example: the latest
// time counted is 12:00 and the device clock is set back to 11:00. Five real minutes later the raw
// clock says 11:05, the paced time is 12:05, and 12:05 is returned.
LifeManager::TimePoint LifeManager::LivesNow() const {
  auto raw = DeviceClock::Now();
  if (!seenLoaded_) return raw;
  if (!behind_) return std::max(raw, seen_);
  // Behind the latest time counted: time goes on from there at the real pace, until the clock is
  // past it again.
  double real = std::max(0.0, Time::realtimeSinceStartup - seenAtRealtime_);
  auto paced = seen_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(real));
  return std::max(raw, paced);
}

// Moves the counted time forward and returns it. Code that sets or checks a due time calls this
// rather than DeviceClock, or setting the device clock back would lengthen the wait.
LifeManager::TimePoint LifeManager::Observe() {
  LoadSeen();
  seen_ = LivesNow();
  // Must follow LivesNow, which measures the real time passed since the old mark. Moved first, the
  // mark would make that time zero, and the paced clock would stand still while behind.
  seenAtRealtime_ = Time::realtimeSinceStartup;
  behind_ = DeviceClock::Now() < seen_;
  // Kept every few seconds: after a crash the next run counts from at most that much earlier.
  if (seen_ - storedSeen_ >= std::chrono::seconds(10)) StoreSeen();
  return seen_;
}

// Credits every period that has ended, one per pass, until lives are full or the due time lies
// ahead. Example with 30 minutes: 2 lives, due 12:00, now 12:40. The first pass gives 3 lives and
// due 12:30, the second 4 lives and due 13:00, and the third starts the countdown with 20 minutes
// left. It works from the stored due time, so callers must write that key first.
void LifeManager::CatchUp() {
  const auto period = RestoreDuration();
  for (;;) {
    if (TotalLife() > kMaxLives - 1) {
      isTimerOn = false;
      ShowFull();
      return;
    }
    auto stored = CultureDateTime::TryParse(Prefs::GetString(kStoredTimeKey));
    if (!stored) {
      // Below five lives with no readable restore time nothing would ever count down: a fresh
      // period starts from now.
      Debug::LogWarning("lives: the next life's time is missing or unreadable; a new period starts now");
      // CheckForTimer returns at once while a timer is marked as running, so the flag has to be
      // cleared for the new period to start.
      isTimerOn = false;
      CheckForTimer();
      return;
    }
    auto now = Observe();
    if (*stored - now > period) {
      // More than one period ahead (a time stored before the lives kept their own clock, or by hand):
      // the life comes back one period from now at the latest.
      *stored = now + period;
      Prefs::SetString(kStoredTimeKey, CultureDateTime::Format(*stored));
    }
    if (now >= *stored) {
      // The next period runs from when this one ended, so the part of it already gone is kept.
      AddLife();
      Prefs::SetString(kStoredTimeKey, CultureDateTime::Format(*stored + period));
      continue;
    }
    lastStoredTime = *stored;
    isTimerOn = true;
    ShowWaiting();
    ShowLives();
    return;
  }
}

// Adds one life, up to kMaxLives, but does not set the next due time; both callers store that
// right after. Reaching the maximum stops the timer.
void LifeManager::AddLife() {
  int lives = TotalLife();
  if (lives > kMaxLives - 1) return;
  Prefs::SetInt(kLivesKey, lives + 1);
  ShowLives();
  if (lives + 1 == kMaxLives) {
    isTimerOn = false;
    ShowFull();
  }
}

void LifeManager::CutLife() {
  // Nothing is taken in developer mode or during an infinite period, and no countdown is started
  // then.
  if (DeveloperMode::isDeveloperMode || hasInfiniteLife) return;
  // Never below 0: a life taken at 0 leaves 0.
  Prefs::SetInt(kLivesKey, std::max(0, TotalLife() - 1));
  ShowLives();
  // Leaves a running countdown alone, so a second loss does not restart the wait. With 30 minutes:
  // a life lost at 12:00 sets the due time to 12:30, and another lost at 12:10 still leaves it at
  // 12:30.
  CheckForTimer();
}

// Starts a period only when none is running and a life is missing. The due time goes both to
// Prefs, for the next run, and to lastStoredTime, which Update compares each frame.
void LifeManager::CheckForTimer() {
  if (isTimerOn) return;
  if (TotalLife() > kMaxLives - 1) {
    ShowFull();
    return;
  }
  TimePoint t = Observe() + RestoreDuration();
  Prefs::SetString(kStoredTimeKey, CultureDateTime::Format(t));
  lastStoredTime = t;
  isTimerOn = true;
  ShowWaiting();
  ShowCountdownTexts();
  if (NotificationManager* n = Service<NotificationManager>::Get())
    n->SheduleAnNotificationForLifeRestored(RestoreMinutes(LifeRestoreTime));
}

void LifeManager::RefillLife() {
  Prefs::SetInt(kLivesKey, kMaxLives);
  ShowLives();
  SetText(gameCurrencyText, std::to_string(Wallet().CurrentCurrencyAmount()));
  RefreshCoins();
  // Without this the next CutLife would find a timer still marked as running and keep the old due
  // time instead of starting a full period. The stored time may stay, as CatchUp stops at full
  // lives before reading it.
  isTimerOn = false;
  ShowFull();
  // Works on a copy because a listener may close the panel, and ClosePanelThen clears
  // OnRefillSuccess, which would break a loop over the original.
  auto listeners = OnRefillSuccess;
  for (auto& l : listeners)
    if (l) SafeCall("lives refill listener", l);
}

// Ends or redraws the infinite period first, then runs the life countdown, which goes on during an
// infinite period too. Observe is called even when neither is active, so the counted time stays
// current.
void LifeManager::Update() {
  if (Service<LifeManager>::Get() != this) return;
  auto now = Observe();
  if (hasInfiniteLife) {
    if (now >= endTimeforInfiniteLife) {
      hasInfiniteLife = false;
      Prefs::DeleteKey(kHasInfiniteKey);
      Prefs::DeleteKey(kInfiniteEndKey);
      ShowInfiniteLook(false);
    } else {
      std::string text = InfiniteTimeText();
      SetText(infiniteTimerPrinter, text);
      SetText(infinitelifeTimePrinterInPanel, text);
    }
  }
  if (!isTimerOn) return;
  const auto period = RestoreDuration();
  // The same limit as in CatchUp, for a due time already in memory: the wait is at most one
  // period. With 30 minutes, a due time 50 minutes ahead is brought back to 30.
  if (lastStoredTime - now > period) {
    lastStoredTime = now + period;
    Prefs::SetString(kStoredTimeKey, CultureDateTime::Format(lastStoredTime));
  }
  if (SecondsUntil(lastStoredTime, now) > 0) {
    ShowCountdownTexts();
    return;
  }
  // Due: the next period runs from the due time, not from now, so a frame seen late (or after the
  // program was stopped in the background) keeps the part of the period already gone; periods that
  // went by unseen are credited as the start-up does.
  isTimerOn = false;
  TimePoint due = lastStoredTime;
  AddLife();
  Prefs::SetString(kStoredTimeKey, CultureDateTime::Format(due + period));
  // Reads the due time just stored, so it has to come after the write. It turns isTimerOn on again
  // if a life is still missing, and only then is a new notification wanted.
  CatchUp();
  if (isTimerOn)
    if (NotificationManager* n = Service<NotificationManager>::Get()) {
      // Adding 59 seconds rounds whole seconds up to the next minute: 29:55 left becomes 30:54 and
      // gives 30. With less than a second left the division gives 0, so the max keeps the delay at
      // 1 minute or more.
      auto left =
          std::chrono::duration_cast<std::chrono::minutes>(lastStoredTime - now + std::chrono::seconds(59));
      n->SheduleAnNotificationForLifeRestored(static_cast<int>(std::max<int64_t>(1, left.count())));
    }
}

// ---------------------------------------------------------------- infinite lives

void LifeManager::SetupInfiniteLife(double hours) {
  // Written as !(hours > 0) so that NaN is refused together with zero and negative values. The
  // upper limit is 8760 hours; fractions are allowed, so 0.5 grants 30 minutes.
  if (!(hours > 0) || hours > 24 * 365) {
    Debug::LogError("infinite lives: refused a period of " + std::to_string(hours) + " hours");
    return;
  }
  auto add = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double, std::ratio<3600>>(hours));
  auto now = Observe();
  // With no period stored, the new one runs from now. Otherwise the hours are added to the end
  // already stored.
  if (!Prefs::HasKey(kHasInfiniteKey)) {
    Prefs::SetString(kHasInfiniteKey, "");
    endTimeforInfiniteLife = now + add;
    Prefs::SetString(kInfiniteEndKey, CultureDateTime::Format(endTimeforInfiniteLife));
    hasInfiniteLife = true;
    ShowInfiniteLook(true);
    return;
  }
  std::string oldText = Prefs::GetString(kInfiniteEndKey);
  auto old = CultureDateTime::TryParse(oldText);
  // An unreadable or already passed end extends from now, so the reward is never lost.
  TimePoint base = old && *old > now ? *old : now;
  endTimeforInfiniteLife = base + add;
  std::string newText = CultureDateTime::Format(endTimeforInfiniteLife);
  Debug::LogVerbose("UPDATE INFINITE LIFE total hours " + std::to_string(hours));
  Debug::LogVerbose("UPDATE INFINITE LIFE End Time === " + oldText);
  Debug::LogVerbose("UPDATE INFINITE LIFE Next Time To End === " + newText);
  Prefs::SetString(kInfiniteEndKey, newText);
  ShowInfiniteLook(true);
  hasInfiniteLife = true;
  // Reads the saved end back, so the end in memory is the one that the next start will parse.
  CheckForInfiniteLife();
}

// Rebuilds the infinite state from Prefs. Without the flag key the normal look returns and a
// leftover end time is deleted, so it cannot be taken up by a later grant.
void LifeManager::CheckForInfiniteLife() {
  Debug::LogVerbose("CheckForInfiniteLife 1");
  if (!Prefs::HasKey(kHasInfiniteKey)) {
    ShowInfiniteLook(false);
    hasInfiniteLife = false;
    Prefs::DeleteKey(kInfiniteEndKey);
    Debug::LogVerbose("CheckForInfiniteLife 5");
    return;
  }
  std::string endText = Prefs::GetString(kInfiniteEndKey);
  Debug::LogVerbose("CheckForInfiniteLife 2");
  Debug::LogVerbose("CheckForInfiniteLife INFINITE LIFE TIME === " + endText);
  if (endText.empty()) return;
  auto end = CultureDateTime::TryParse(endText);
  if (!end || Observe() >= *end) {
    // An end that cannot be read ends the period rather than granting it for ever.
    ShowInfiniteLook(false);
    hasInfiniteLife = false;
    Prefs::DeleteKey(kHasInfiniteKey);
    Prefs::DeleteKey(kInfiniteEndKey);
    Debug::LogVerbose("CheckForInfiniteLife 3");
    return;
  }
  endTimeforInfiniteLife = *end;
  hasInfiniteLife = true;
  ShowInfiniteLook(true);
  Debug::LogVerbose("CheckForInfiniteLife 4");
}

// ---------------------------------------------------------------- lives panel

bool LifeManager::isPanelOpen() const { return MoreLifePanel && MoreLifePanel->activeSelf(); }

// callBack runs when the panel is closed by its close or OK button. With no panel built it runs at
// once, so the caller's flow does not hang. A callback left from an earlier opening is replaced
// without being run.
void LifeManager::OpenMoreLifePanel(std::function<void()> callBack) {
  if (!MoreLifePanel) {
    if (callBack) SafeCall("lives panel continuation", callBack);
    return;
  }
  action = std::move(callBack);
  panelClosing_ = false;
  SetText(gameCurrencyText, std::to_string(Wallet().CurrentCurrencyAmount()));
  SetText(lifePurchasePriceText, std::to_string(lifePurchasePrice));
  PanelSupport::Sound("btnClick");
  ShowLives();
  ShowInfiniteLook(hasInfiniteLife);
  if (isFull())
    ShowFull();
  else
    ShowWaiting();
  ShowCountdownTexts();
  MoreLifePanel->SetActive(true);
}

void LifeManager::OpenLifePanel() {
  PanelSupport::LogBoth("Home_Life_Click", {});
  OpenMoreLifePanel({});
}

// Does nothing if the panel is hidden or already closing, so a second press during the animation
// cannot run the continuation twice. Refill listeners last for one opening and are dropped here.
// `action` is left alone: the caller decides what follows.
void LifeManager::ClosePanelThen(std::function<void()> then) {
  if (!isPanelOpen() || panelClosing_) return;
  panelClosing_ = true;
  OnRefillSuccess.clear();
  Ref<LifeManager> self = this;
  Ref<GameObject> panel = MoreLifePanel;
  // The panel is hidden before the continuation runs, because that may open the panel again;
  // hiding it afterwards would undo the reopening.
  auto finish = [self, panel, then] {
    if (!self) return;
    self->panelClosing_ = false;
    if (panel) panel->SetActive(false);
    if (then) SafeCall("lives panel continuation", then);
  };
  PanelAnimation* anim = MoreLifePanel->GetComponentInChildren<PanelAnimation>();
  if (anim)
    anim->ClosePanel(finish);
  else
    finish();
}

void LifeManager::CloseMoreLifePanel() {
  if (!isPanelOpen() || panelClosing_) return;
  PanelSupport::Sound("btnClick");
  // Taken out of `action` before closing, so the continuation runs once and one set by a later
  // opening is not overwritten.
  std::function<void()> then = std::move(action);
  action = {};
  ClosePanelThen(std::move(then));
}

// The wallet picks one of two callbacks: paid, which refreshes the home coins and then refills, or
// too few coins. Lives change only in the first.
void LifeManager::OnClickToReFillByCoin() {
  if (!isPanelOpen() || panelClosing_) return;
  PanelSupport::Sound("btnClick");
  Ref<LifeManager> self = this;
  Wallet().DeductCurrency(
      lifePurchasePrice, "Life_Purchase", "Full_Life_Refill", PanelSupport::CurrentLevel(),
      [self](int32_t) {
        if (!self) return;
        PanelSupport::LogBoth("Home_Life_Purchased_By_Coin", {});
        if (self->onCoinsChanged) SafeCall("home coins refresh", self->onCoinsChanged);
        self->RefillLife();
      },
      [self] {
        if (!self) return;
        // Too few coins: the panel closes and opens again with the same continuation.
        std::function<void()> keep = self->action;
        self->ClosePanelThen([self, keep] {
          if (self) self->OpenMoreLifePanel(keep);
        });
      });
}

void LifeManager::OnClickToRefillByAd() {
  if (!isPanelOpen() || panelClosing_) return;
  PanelSupport::Sound("btnClick");
  PanelSupport::LogBoth("Home_Life_Purchased_By_WhatchAd", {});
  Ref<LifeManager> self = this;
  // Refills only when the video reports a reward; one that ends without it leaves the lives and
  // the panel as they are. The same callback serves both ways of showing the video.
  auto done = [self](bool rewarded) {
    if (self && rewarded) self->RefillLife();
  };
  if (MediationAdsManager* ads = MediationAdsManager::instance.get())
    ads->ShowRewardedVideo("Purchase_Life", done, false);
  else
    BoardFeedback::ShowRewardedVideo("Purchase_Life", done);
}

// ---------------------------------------------------------------- header

GameObject* LifeManager::CreateHeader(Transform* parent, Vector2 anchoredPosition) {
  // Without a parent the existing header stays. Otherwise the old one is destroyed first, so that
  // there is one header and the text fields point into it.
  if (!parent) return nullptr;
  if (header) DestroyImmediate(header.get());
  auto* root = Ui("LivesHeader", parent, anchoredPosition, {900, 150});
  header = root;

  // Lives: heart with the count, then the countdown (or the infinite period's).
  auto* livesPill = Ui("LivesHeaderButton", T(root), {-220, 0}, {420, 130});
  lives = livesPill;
  Pic(livesPill, PillPicture(), Color::white(), true);
  headerLifeButton = MakeButton(livesPill);
  Ref<LifeManager> self = this;
  headerLifeButton->onClick.push_back([self] {
    if (self) self->OpenLifePanel();
  });
  auto* mainObj = Ui("MainLifeObject", T(livesPill), {0, 0}, {420, 130});
  MainLifeObject = mainObj;
  auto* heart = Ui("Heart", T(mainObj), {-150, 0}, {130, 130});
  Pic(heart, Emoji("heart", kHeart));
  TotalNumberOfLife = Label(Ui("Count", T(heart), {0, 2}, {90, 80}), "5", 56);
  Timer_ = Dynamic(Ui("Timer", T(mainObj), {60, 0}, {260, 100}), 52);
  auto* infObj = Ui("InfiniteLifeObject", T(livesPill), {0, 0}, {420, 130});
  InfiniteLifeObject = infObj;
  auto* infHeart = Ui("Heart", T(infObj), {-150, 0}, {130, 130});
  Pic(infHeart, Emoji("heart", kHeart));
  Label(Ui("Infinity", T(infHeart), {0, 2}, {90, 80}), "\xE2\x88\x9E", 60);
  infiniteTimerPrinter = Dynamic(Ui("Timer", T(infObj), {60, 0}, {260, 100}), 48);

  // Coins.
  auto* coinPill = Ui("CoinPill", T(root), {240, 0}, {380, 130});
  coin = coinPill;
  Pic(coinPill, PillPicture());
  inGameCurrencyText = IconAmount("HeaderCoins", T(coinPill), {0, 0}, kCoin, 56, 340);

  // Fills the new header from the present state, since lives, coins or an infinite period may have
  // changed before it was built.
  ShowLives();
  RefreshCoins();
  ShowInfiniteLook(hasInfiniteLife);
  if (isFull())
    ShowFull();
  else
    ShowCountdownTexts();
  return root;
}

void LifeManager::RefreshCoins() {
  SetText(inGameCurrencyText, std::to_string(Wallet().CurrentCurrencyAmount()));
}

// ---------------------------------------------------------------- looks and texts

std::string LifeManager::FormatMinutesSeconds(long long seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", seconds / 60, seconds % 60);
  return buf;
}

// Hours appear from 3600 seconds on: 3599 gives 59:59, 3661 gives 01:01:01. They are not wrapped
// into days, so 25 hours read 25:00:00.
std::string LifeManager::FormatInfinite(long long seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 3600) return FormatMinutesSeconds(seconds);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

std::string LifeManager::TimeToNextLifeText() const {
  if (isFull() || !isTimerOn) return PanelSupport::Localized("full");
  return FormatMinutesSeconds(SecondsUntil(lastStoredTime, LivesNow()));
}

std::string LifeManager::InfiniteTimeText() const {
  if (!hasInfiniteLife) return {};
  // Drops the part of a second, unlike SecondsUntil, so 1.9 seconds left show as 00:01.
  auto left = std::chrono::duration_cast<std::chrono::seconds>(endTimeforInfiniteLife - LivesNow());
  return FormatInfinite(left.count());
}

void LifeManager::ShowLives() {
  std::string n = std::to_string(TotalLife());
  SetText(TotalNumberOfLife, n);
  SetText(TotalNumberOfLife_InPanel, n);
}

void LifeManager::ShowCountdownTexts() {
  if (!isTimerOn) return;
  std::string text = TimeToNextLifeText();
  SetText(Timer_, text);
  SetText(Timer_InPanel, text);
}

// Puts the panel and the header into the full state: OK replaces both refill offers. Timer_ and
// Timer_InPanel now hold a translated word instead of digits, hence the language font. ShowWaiting
// is the reverse for the buttons and rows, but sets no text; ShowCountdownTexts does that.
void LifeManager::ShowFull() {
  std::string full = PanelSupport::Localized("full");
  SetText(Timer_, full);
  SetText(Timer_InPanel, full);
  PanelSupport::UseLanguageFont(Timer_.get());
  PanelSupport::UseLanguageFont(Timer_InPanel.get());
  if (RefillByCoinButton) RefillByCoinButton->gameObject().SetActive(false);
  if (RefillByWatchAdButton) RefillByWatchAdButton->gameObject().SetActive(false);
  if (OkButton) OkButton->gameObject().SetActive(true);
  Show(TimerObj, false);
  Show(LifeIsFull, true);
}

void LifeManager::ShowWaiting() {
  if (RefillByCoinButton) RefillByCoinButton->gameObject().SetActive(true);
  if (RefillByWatchAdButton) RefillByWatchAdButton->gameObject().SetActive(true);
  if (OkButton) OkButton->gameObject().SetActive(false);
  Show(TimerObj, true);
  Show(LifeIsFull, false);
}

// Switches the header and the panel together. It changes only the look: hasInfiniteLife, which
// decides whether a life is taken, is set by the callers.
void LifeManager::ShowInfiniteLook(bool infinite) {
  Show(InfiniteLifeObject, infinite);
  Show(InfiniteLifePanel, infinite);
  Show(MainLifeObject, !infinite);
  Show(MainLifePanel, !infinite);
}

void LifeManager::UpdateLocalizationString() {
  // A running countdown is only digits and needs no new text; the word for full does.
  if (isFull() || !isTimerOn) ShowFull();
}

}  // namespace sw
