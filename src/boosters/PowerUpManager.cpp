#include "boosters/PowerUpManager.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <map>

#include "board/BoardFeedback.h"
#include "board/DragAndDrop.h"
#include "board/DragAndDropObject.h"
#include "board/FrameItemList.h"
#include "board/FrameMatch3.h"
#include "board/FrameSpecials.h"
#include "board/Global.h"
#include "board/ItemBucket.h"
#include "board/ItemDropSlot.h"
#include "board/ItemReferance.h"
#include "platform/GameRandom.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "play/MoveObjectWithAnimation.h"
#include "play/ObjectFocus.h"
#include "play/ObjectPooling.h"
#include "services/DeveloperMode.h"

namespace sw {

int ShuffleDraw(int maxExclusive) { return Random::Range(0, maxExclusive); }

void PowerUpHooks::Reset() {
  openPurchasePanel = {};
  openRevealPanel = {};
  localizedText = {};
  customEvent = {};
  levelCustomEvent = {};
  propertyLog = {};
  showToast = {};
}

namespace {
using Params = std::vector<std::pair<std::string, std::string>>;

int CurrentLevel() { return Prefs::GetInt("CurrentLevel"); }
std::string Localized(const std::string& key) {
  return PowerUpHooks::localizedText ? PowerUpHooks::localizedText(key) : key;
}
void SetActive(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
// World position of a scene object or of a screen UI element.
Vector3 WorldOf(GameObject* go) {
  if (!go) return {};
  if (auto* rt = go->GetComponent<RectTransform>()) return rt->WorldPosition();
  return go->transform().position();
}
std::string SpriteName(const ItemReferance* ir) {
  if (!ir || !ir->spriteRenderer || !ir->spriteRenderer->sprite) return {};
  return ir->spriteRenderer->sprite->name;
}
bool Alive(const ItemReferance* ir) { return ir && ir->IsAlive() && !ir->gameObject().isPendingDestroy(); }
// Calls f and logs what it throws, so no exception leaves a callback.
template <class F>
void Guard(const char* where, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogError(std::string(where) + ": " + e.what());
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Shuffle model

int ShuffleModel::RoundHalfEven(float value) {
  int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  float r = std::nearbyint(value);
  std::fesetround(old);
  return static_cast<int>(r);
}

bool ShuffleModel::Named(Pos p, const std::string& n) const {
  if (p.f >= static_cast<int>(stacks.size()) || p.l >= static_cast<int>(stacks[p.f].size()) ||
      p.c >= static_cast<int>(stacks[p.f][p.l].size()))
    return false;
  int e = At(p);
  return e >= 0 && names[e] == n;
}

void ShuffleModel::Census(Result& r) const {
  r.census.clear();
  int n = static_cast<int>(stacks.size());
  if (anyDestroyable) n = std::min(n, 16);
  for (int f = 0; f < n; ++f)
    for (const Layer& layer : stacks[f]) {
      bool any = false;
      for (int e : layer)
        if (e >= 0) {
          r.census.push_back(names[e]);
          any = true;
        }
      if (any) break;
    }
  r.T = static_cast<int>(r.census.size()) / 3;
  float k = static_cast<float>(r.T) * (continueForm ? 0.7f : 0.6f);
  r.K = RoundHalfEven(k);
  float p = static_cast<float>(r.K) * 0.8f;
  r.P = RoundHalfEven(p);
  std::vector<Group> groups;
  for (const std::string& s : r.census) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == s; });
    if (it == groups.end())
      groups.push_back({s, 1});
    else
      ++it->count;
  }
  r.high = groups;
  std::stable_sort(r.high.begin(), r.high.end(),
                   [](const Group& a, const Group& b) { return a.count > b.count; });
  r.low = groups;
  std::stable_sort(r.low.begin(), r.low.end(),
                   [](const Group& a, const Group& b) { return a.count < b.count; });
}

void ShuffleModel::Rearrange(Result& r) {
  std::vector<Group> high = r.high, low = r.low;
  auto drop = [](std::vector<Group>& list, const std::string& name) {
    std::erase_if(list, [&](const Group& g) { return g.name == name; });
  };
  const int F = static_cast<int>(stacks.size());
  bool listsRanOut = false;
  r.targets.clear();

  // Finds a source item named best for the front position of frame f.
  auto findSource = [&](const std::string& best, Pos& out) {
    for (int g = 0; g < F; ++g) {
      const Stack& st = stacks[g];
      if (anyDestroyable) {
        for (int l = 0; l < static_cast<int>(st.size()); ++l) {
          if (l == 0 && g < 15) continue;
          for (int c = 0; c < static_cast<int>(st[l].size()); ++c)
            if (Named({g, l, c}, best)) {
              out = {g, l, c};
              return true;
            }
        }
      } else {
        bool skipped = false;  // the first layer behind the front that holds an item is left out
        for (int l = 1; l < static_cast<int>(st.size()); ++l) {
          bool holds = std::any_of(st[l].begin(), st[l].end(), [](int e) { return e >= 0; });
          if (!skipped && holds) {
            skipped = true;
            continue;
          }
          for (int c = 0; c < static_cast<int>(st[l].size()); ++c)
            if (Named({g, l, c}, best)) {
              out = {g, l, c};
              return true;
            }
        }
      }
    }
    return false;
  };

  for (int i = 0; i < r.K; ++i) {
    if (high.empty()) break;
    Group best = high.front();
    drop(low, best.name);
    r.targets.push_back(best.name);
    if (best.count < 3) {
      if (low.empty() || high.empty()) {
        r.P = 0;
        listsRanOut = true;
      } else {
        Group lowG = low.front();
        int k = best.count;
        for (int scan = 0; scan < lowG.count && k < 3; ++scan) {
          int before = k;
          for (int f = 0; f < F && k < 3; ++f) {
            int l = 0;
            if (!anyDestroyable) {
              while (l < static_cast<int>(stacks[f].size()) &&
                     std::none_of(stacks[f][l].begin(), stacks[f][l].end(), [](int e) { return e >= 0; }))
                ++l;
            }
            if (l >= static_cast<int>(stacks[f].size())) continue;
            for (int c = 0; c < static_cast<int>(stacks[f][l].size()) && k < 3; ++c) {
              if (!Named({f, l, c}, lowG.name)) continue;
              Pos src;
              if (!findSource(best.name, src)) continue;
              std::swap(Ref({f, l, c}), Ref(src));
              r.topUpSwaps.push_back({Pos{f, l, c}, src});
              ++k;
            }
          }
          if (k == before) break;  // a scan that moved nothing finds nothing the next time either
        }
        drop(low, lowG.name);
        drop(high, lowG.name);
      }
    }
    drop(high, best.name);
  }

  bool run = r.P > 0 && !listsRanOut;
  if (!anyDestroyable && run && (high.empty() || low.empty())) {
    r.P = 0;
    run = false;
  }
  r.pairingRan = run;
  if (!run) return;

  int pairs = std::min<int>(r.P, static_cast<int>(r.targets.size()));
  for (int j = 0; j < pairs; ++j) {
    const std::string& name = r.targets[j];
    bool done = false;
    for (int f = 0; f < F && !done; ++f) {
      int m = 0;
      int spareLayer = -1, spareCol = -1;
      for (int l = 0; l < static_cast<int>(stacks[f].size()) && !done; ++l) {
        for (int c = 0; c < static_cast<int>(stacks[f][l].size()); ++c) {
          if (Named({f, l, c}, name))
            ++m;
          else {
            spareLayer = l;
            spareCol = c;
          }
        }
        if (m > 1) {
          done = true;
        } else if (m == 1 && spareLayer == l) {
          bool found = false;
          for (int g = 0; g < F && !found; ++g)
            for (int l2 = 0; l2 < static_cast<int>(stacks[g].size()) && !found; ++l2) {
              if (l2 == l) continue;
              for (int c2 = 0; c2 < static_cast<int>(stacks[g][l2].size()); ++c2)
                if (Named({g, l2, c2}, name)) {
                  Pos copy{g, l2, c2}, spare{f, l, spareCol};
                  std::swap(Ref(spare), Ref(copy));
                  r.pairSwaps.push_back({spare, copy});
                  found = true;
                  break;
                }
            }
          if (found) spareLayer = -1;  // the spare now holds the copy
        }
      }
    }
  }
}

ShuffleModel::Result ShuffleModel::Run() {
  Result r;
  Census(r);
  if (r.K > 0) Rearrange(r);
  return r;
}

// ---------------------------------------------------------------------------------------------------
// Magnet animator

void MagnetPowerUpAnimator::Awake() {
  instance = this;
  if (!PowerUpAnimator) PowerUpAnimator = GetComponent<Animator>();
}

void MagnetPowerUpAnimator::AnimateMagnet(std::function<void()> OnAnimationHalf,
                                          std::function<void()> OnAnimationComplete) {
  halfAnimationCallBack = std::move(OnAnimationHalf);
  CallBack = std::move(OnAnimationComplete);
  if (Animator* a = PowerUpAnimator.get()) {
    a->Play("IN");
  } else {
    // No animation: both moments at once, in order.
    vibrateOnAnimation();
    this->OnAnimationComplete();
  }
}

void MagnetPowerUpAnimator::vibrateOnAnimation() {
  if (halfAnimationCallBack) Guard("magnet half point", halfAnimationCallBack);
}

void MagnetPowerUpAnimator::OnAnimationComplete() {
  if (CallBack) Guard("magnet end", CallBack);
}

// ---------------------------------------------------------------------------------------------------
// Controller start, inventory, presses

struct PowerUpManager::Kind {
  const char* key;       // "magnet"
  const char* lockKey;   // stored unlock flag
  const char* countKey;  // stored count
  int activeLevel;
  Button* button;
  GameObject* unlockObject;
  Text* countText;
  SpritePtr img;
  CanvasGroup* lockMsg;
  GameObject* freeTag;
  const char* purchaseName;
  const char* titleKey;
  const char* msgKey;
  const char* propName;
  int priority;
};

PowerUpManager::Kind PowerUpManager::KindOf(int w) {
  switch (w) {
    case 0:
      return {"magnet",
              "magnetLock",
              "MagnetPowerUp",
              magnetPowerupActiveLevel,
              magnetBtn.get(),
              magnetUnlockObject.get(),
              magnet_Count_Text.get(),
              magnet_img,
              magnetLock_Msg.get(),
              magnetFreeTag.get(),
              "Magnet",
              "magnet_title",
              "magnet_msg",
              "Magnet",
              1};
    case 1:
      return {"shuffle",
              "shuffleLock",
              "ShufflePowerUp",
              shufflePowerupActiveLevel,
              shuffleBtn.get(),
              shuffleUnlockObject.get(),
              shuffle_Count_Text.get(),
              shuffle_img,
              shuffleLock_Msg.get(),
              shuffleFreeTag.get(),
              "Shuffle",
              "shuffle_title",
              "shuffle_msg",
              "Shuffle",
              2};
    default:
      return {"freeze",
              "timeFreezeLock",
              "FreezePowerUp",
              timeFreezePowerupActiveLevel,
              freezeBtn.get(),
              timeFreezeUnlockObject.get(),
              freeze_Count_Text.get(),
              freeze_img,
              freezeLock_Msg.get(),
              freezeFreeTag.get(),
              "TimeFreeze",
              "freeze_title",
              "freeze_msg",
              "Freeze_Time",
              3};
  }
}

void PowerUpManager::Awake() {
  instance = this;
  LevelBoosters::instance = this;
  BoardBoosters::instance = this;
  if (!gameManager) gameManager = GameManager::instance;
}

void PowerUpManager::OnDestroy() {
  if (instance.get() == this) instance.reset();
  if (LevelBoosters::instance.get() == this) LevelBoosters::instance.reset();
  if (BoardBoosters::instance.get() == this) BoardBoosters::instance.reset();
}

void PowerUpManager::Start() {
  if (!gameManager) gameManager = GameManager::instance;
  bool dev = DeveloperMode::isDeveloperMode;
  if (dev) {
    for (const char* k : {"magnetLock", "shuffleLock", "timeFreezeLock", "magicLock", "MagicMsg"})
      Prefs::SetInt(k, 1);
    magnetPowerupActiveLevel = shufflePowerupActiveLevel = timeFreezePowerupActiveLevel = 0;
    for (int w = 0; w < 3; ++w) {
      Kind k = KindOf(w);
      Prefs::SetInt(k.countKey, 5000);
      SetActive(k.unlockObject, false);
      if (k.button) k.button->gameObject().SetActive(true);
      SetActive(k.freeTag, true);
      if (k.countText && k.countText->transform().parent())
        k.countText->transform().parent()->gameObject().SetActive(false);
    }
  }
  if (!Prefs::HasKey("MagnetPowerUp"))
    for (const char* k : {"MagnetPowerUp", "ShufflePowerUp", "FreezePowerUp"}) Prefs::SetInt(k, 1);
  for (int w = 0; w < 3; ++w) {
    Kind k = KindOf(w);
    if (!Prefs::HasKey(k.lockKey)) Prefs::SetInt(k.lockKey, 0);
    if (Prefs::GetInt(k.lockKey) == 1 && !dev) {
      SetActive(k.unlockObject, false);
      if (k.button) k.button->gameObject().SetActive(true);
      SetActive(k.freeTag, false);
      if (k.countText && k.countText->transform().parent())
        k.countText->transform().parent()->gameObject().SetActive(true);
    }
  }
  if (!Prefs::HasKey("magicLock")) Prefs::SetInt("magicLock", 0);
  if (Prefs::GetInt("magicLock") == 1) UnlockMagicLook();
  PowerUpAddUpdate("");
}

void PowerUpManager::SetBadge(Text* t, int count) {
  if (!t) return;
  if (count > 0) {
    t->text = std::to_string(count);
    t->transform().SetLocalScale({1, 1, 1});
  } else {
    t->text = "+";
    t->transform().SetLocalScale({1.4f, 1.4f, 1});
  }
}

void PowerUpManager::SetButtonInteractable(Button* b, bool on) {
  if (b) b->interactable = on;
}

void PowerUpManager::PowerUpAddUpdate(const std::string& name) {
  for (int w = 0; w < 3; ++w) {
    Kind k = KindOf(w);
    SetBadge(k.countText, Prefs::GetInt(k.countKey));
  }
  if (name == "magnet") MagnetPowerUpClick(false);
  if (name == "shuffle") ShufflePowerUpClick(false);
  if (name == "freeze") FreezePowerUpClick(false);
}

void PowerUpManager::CheckPowerUpLock() {
  static constexpr void (PowerUpManager::*unlocks[3])() = {&PowerUpManager::MagnetPowerupUnlock,
                                                           &PowerUpManager::ShufflePowerupUnlock,
                                                           &PowerUpManager::FreezePowerupUnlock};
  for (int w = 0; w < 3; ++w) {
    Kind k = KindOf(w);
    if (Prefs::GetInt(k.lockKey) != 0) {
      SetActive(k.unlockObject, false);
      if (k.button) k.button->gameObject().SetActive(true);
      continue;
    }
    SetActive(k.unlockObject, true);
    if (k.button) k.button->gameObject().SetActive(false);
    if (CurrentLevel() != k.activeLevel) continue;
    Global::isStopDrag = true;
    SetActive(newItemUnlockPanel.get(), true);
    Ref<PowerUpManager> self = this;
    auto unlock = unlocks[w];
    auto continuation = [self, unlock] {
      if (self) (self.get()->*unlock)();
    };
    GameObject* from = k.button ? &k.button->gameObject() : nullptr;
    if (PowerUpHooks::openRevealPanel)
      PowerUpHooks::openRevealPanel("", k.img, from, continuation);
    else
      continuation();  // no reveal panel in this scene: straight to the teaching
  }
}

static void TeachingFocus(Button* b, bool arrow, bool on) {
  if (!b) return;
  auto* focus = b->gameObject().GetComponent<ObjectFocus>();
  if (!focus) return;
  if (on)
    focus->EnableFocus("", arrow);
  else if (focus->isFocused())
    focus->DisableFocus();
}

void PowerUpManager::MagnetPowerupUnlock() {
  Global::isStopDrag = true;
  SetActive(magnetUnlockObject.get(), false);
  if (magnetBtn) magnetBtn->gameObject().SetActive(true);
  TeachingFocus(magnetBtn.get(), true, true);
}

void PowerUpManager::ShufflePowerupUnlock() {
  Global::isStopDrag = true;
  SetActive(shuffleUnlockObject.get(), false);
  if (shuffleBtn) shuffleBtn->gameObject().SetActive(true);
  TeachingFocus(shuffleBtn.get(), false, true);
}

void PowerUpManager::FreezePowerupUnlock() {
  Global::isStopDrag = true;
  SetActive(timeFreezeUnlockObject.get(), false);
  if (freezeBtn) freezeBtn->gameObject().SetActive(true);
  TeachingFocus(freezeBtn.get(), false, true);
}

void PowerUpManager::ShuffleOnBordingDisable() {
  if (CurrentLevel() != shufflePowerupActiveLevel || Prefs::GetInt("shuffleLock") != 0) return;
  TeachingFocus(shuffleBtn.get(), false, false);
  Prefs::SetInt("shuffleLock", 1);
  Global::isStopDrag = false;
}

void PowerUpManager::TimeFreezeOnBordingDisable() {
  if (CurrentLevel() != timeFreezePowerupActiveLevel || Prefs::GetInt("timeFreezeLock") != 0) return;
  TeachingFocus(freezeBtn.get(), false, false);
  Prefs::SetInt("timeFreezeLock", 1);
  Global::isStopDrag = false;
}

void PowerUpManager::MagnetPowerUpClick(bool isClickSound) { BoosterPress(0, isClickSound); }
void PowerUpManager::ShufflePowerUpClick(bool isClickSound) { BoosterPress(1, isClickSound); }
void PowerUpManager::FreezePowerUpClick(bool isClickSound) { BoosterPress(2, isClickSound); }

void PowerUpManager::RunBooster(int w) {
  if (w == 0) Magnet();
  if (w == 1) ShuffleObject();
  if (w == 2) FreezesTime();
}

void PowerUpManager::BoosterPress(int w, bool isClickSound) {
  if (isClickSound) BoardFeedback::Play("btnClick");
  GameManager* gm = GameManager::instance.get();
  if (gm) gm->startTimer = true;
  bool conflict = isMagnetuse || isMagicUse || (w == 0 && isShuffling) || (w == 1 && isShuffling) ||
                  (w == 2 && isFreezeTime);
  if (conflict || Input::touchCount() > 1 || !gm || gm->GoodsItemsObject.empty()) return;
  Kind k = KindOf(w);
  bool dev = DeveloperMode::isDeveloperMode;
  if (CurrentLevel() == k.activeLevel && Prefs::GetInt(k.lockKey) == 0) {
    if (PowerUpHooks::propertyLog)
      PowerUpHooks::propertyLog(k.propName, "Booster", k.priority, CurrentLevel());
    TeachingFocus(k.button, w == 0, false);
    Prefs::SetInt(k.lockKey, 1);
    Global::isStopDrag = false;
    if (w == 2) SetButtonInteractable(k.button, false);
    RunBooster(w);
    SetActive(k.freeTag, false);
    if (k.countText && k.countText->transform().parent())
      k.countText->transform().parent()->gameObject().SetActive(true);
    return;
  }
  if (w != 0 && k.freeTag && k.freeTag->activeSelf() && !dev) {
    k.freeTag->SetActive(false);
    if (k.countText && k.countText->transform().parent())
      k.countText->transform().parent()->gameObject().SetActive(true);
    Prefs::SetInt(k.countKey, Prefs::GetInt(k.countKey) + 1);
  }
  int count = Prefs::GetInt(k.countKey);
  if (count <= 0) {
    Ref<PowerUpManager> self = this;
    std::string key = k.key;
    if (PowerUpHooks::openPurchasePanel)
      PowerUpHooks::openPurchasePanel(k.purchaseName, Localized(k.titleKey), k.img, Localized(k.msgKey),
                                      [self, key] {
                                        if (self) self->PowerUpAddUpdate(key);
                                      });
    return;
  }
  if (w == 0) {
    Prefs::SetInt(k.countKey, count - 1);
    Magnet();
  } else if (w == 1) {
    ShuffleObject();
    Prefs::SetInt(k.countKey, count - 1);
  } else {
    FreezesTime();
    SetButtonInteractable(k.button, false);
    Prefs::SetInt(k.countKey, count - 1);
  }
  SetBadge(k.countText, Prefs::GetInt(k.countKey));
}

void PowerUpManager::PowerUpUseLog(const std::string& eventName, const std::string& kind) {
  std::string n = std::to_string(CurrentLevel());
  BoardFeedback::LogEvent(eventName, {{"Level_No", n}});
  if (PowerUpHooks::customEvent) PowerUpHooks::customEvent(eventName, {{"Level_No", n}});
  if (PowerUpHooks::levelCustomEvent) PowerUpHooks::levelCustomEvent("Level_No_" + n, {{"Booster", kind}});
}

void PowerUpManager::InGamePowerupUse() {
  if (Global::isAddTimerPowerUp) {
    PowerUpUseLog("AddTime_Booster_Used", "AddTime");
    // The level controller's add-time animation adds the 60 s, starts the timer and frees the input.
    if (GameManager* gm = GameManager::instance.get())
      gm->TimerAddAnimation();
    else
      Global::isStopDrag = false;
  }
  if (Global::isAddMagicPowerUp) {
    PowerUpUseLog("Magic_Booster_Used", "Magic");
    MagicPowerupUnlock();
  }
}

void PowerUpManager::DisablePowerUPBtn() {
  isPowerUpBtnDisabled = true;
  SetButtonInteractable(magnetBtn.get(), false);
  SetButtonInteractable(shuffleBtn.get(), false);
  SetButtonInteractable(magicBtn.get(), false);
  if (!isFreezeTime) SetButtonInteractable(freezeBtn.get(), false);
  SetActive(pauseBtn.get(), false);
}

void PowerUpManager::EnablePowerUPBtn() {
  Ref<PowerUpManager> self = this;
  Wait(this, 0.5f, [self] {
    if (!self) return;
    PowerUpManager* p = self.get();
    p->isPowerUpBtnDisabled = false;
    p->SetButtonInteractable(p->magnetBtn.get(), true);
    p->SetButtonInteractable(p->shuffleBtn.get(), true);
    p->SetButtonInteractable(p->magicBtn.get(), true);
    if (!p->isFreezeTime) p->SetButtonInteractable(p->freezeBtn.get(), true);
    SetActive(p->pauseBtn.get(), true);
  });
}

void PowerUpManager::PowerUpLockClick(const std::string& name) {
  if (name == "magnet") InGameToastMsg(magnetLock_Msg.get());
  if (name == "shuffle") InGameToastMsg(shuffleLock_Msg.get());
  if (name == "freeze") InGameToastMsg(freezeLock_Msg.get());
}

void PowerUpManager::InGameToastMsg(CanvasGroup* msg) {
  if (!msg) return;
  GameObject& go = msg->gameObject();
  go.SetActive(true);
  Tween::Kill(msg);
  Tween::Kill(&go);
  go.transform().SetLocalPosition({0, 0, 0});
  msg->alpha = 0;
  Ref<CanvasGroup> g = msg;
  Tween::Float(
      msg, [g] { return g ? g->alpha : 0.f; },
      [g](float a) {
        if (g) g->alpha = a;
      },
      1, 0.2f);
  Tween::LocalMoveY(&go.transform(), 200, 0.2f);
  Wait(this, 2, [g] {
    if (!g) return;
    Tween::Float(
        g.get(), [g] { return g ? g->alpha : 0.f; },
        [g](float a) {
          if (g) g->alpha = a;
        },
        0, 0.1f)
        .OnComplete([g] {
          if (g) g->gameObject().SetActive(false);
        });
  });
}

// ---------------------------------------------------------------------------------------------------
// Hints

void PowerUpManager::Update() {
  GameManager* gm = GameManager::instance.get();
  if (gm && gm->startTimer && !Global::isStopDrag) {
    lastPairMatchTime += Time::deltaTime;
    if (lastPairMatchTime >= lastPairMatchCounterTime && !isMagnetHighLightCall) {
      MagnetHighlighteEnable();
      isMagnetHighLightCall = true;
    }
  }
  if (isFreezeTimeCounterStart) {
    currentFirdgeTime -= Time::deltaTime;
    float t = currentFirdgeTime;
    if (counterTimeLeft) counterTimeLeft->text = std::to_string(static_cast<int>(t + 0.5f));
    if (counterOverlay)
      if (auto* img = counterOverlay->GetComponent<Image>()) img->fillAmount = std::clamp(t / 10.f, 0.f, 1.f);
    if (t <= 0) DisableFreezeTime();
  }
}

static void PlayHint(Animator* a, const char* state, bool activate) {
  if (!a) return;
  if (activate) a->gameObject().SetActive(true);
  if (a->HasState(state)) a->Play(state);
}

void PowerUpManager::RestartLastPairTimer() {
  lastPairMatchTime = 0;
  isMagnetHighLightCall = false;
}

void PowerUpManager::MagnetHighlighteEnable() {
  if (Prefs::GetInt("magnetLock") != 1 || isFreezeHighlight) return;
  isMagnetHighlight = true;
  PlayHint(p_Magnet.get(), "start", true);
}

void PowerUpManager::MagnetHighlighteDisable() {
  if (Prefs::GetInt("magnetLock") != 1) return;
  isMagnetHighlight = false;
  PlayHint(p_Magnet.get(), "stop", false);
}

void PowerUpManager::ShuffleHighlighteEnable() {
  if (Prefs::GetInt("shuffleLock") != 1 || isFreezeHighlight) return;
  if (isMagnetHighlight) MagnetHighlighteDisable();
  isShuffleHighlight = true;
  PlayHint(p_Shuffle.get(), "start", true);
}

void PowerUpManager::ShuffleHighlighteDisable() {
  if (Prefs::GetInt("shuffleLock") != 1) return;
  isShuffleHighlight = false;
  PlayHint(p_Shuffle.get(), "stop", false);
}

void PowerUpManager::CheckForShufflePowerupHighlight() {
  Ref<PowerUpManager> self = this;
  Wait(this, 4, [self] {
    if (!self) return;
    GameManager* gm = GameManager::instance.get();
    size_t live = gm ? gm->GoodsItemsObject.size() : 0;
    if (live > 6 && self->GetCurrentEmptySloteInFrames() < 3 &&
        self->GetHighestShowObjectInFrame().second < 3)
      self->ShuffleHighlighteEnable();
    else if (self->isShuffleHighlight)
      self->ShuffleHighlighteDisable();
  });
}

void PowerUpManager::TimeFreezeHighlighteEnable() {
  if (Prefs::GetInt("timeFreezeLock") != 1) return;
  if (isMagnetHighlight) MagnetHighlighteDisable();
  if (isShuffleHighlight) ShuffleHighlighteDisable();
  isFreezeHighlight = true;
  PlayHint(p_TimeFreeze.get(), "start", true);
}

void PowerUpManager::TimeFreezeHighlighteDisable() {
  if (Prefs::GetInt("timeFreezeLock") != 1) return;
  isFreezeHighlight = false;
  PlayHint(p_TimeFreeze.get(), "stop", false);
}

// ---------------------------------------------------------------------------------------------------
// Board questions

std::pair<std::string, int> PowerUpManager::GetHighestShowObjectInFrame() const {
  GameManager* gm = GameManager::instance.get();
  if (!gm) return {"", 0};
  std::vector<std::pair<std::string, int>> groups;
  for (auto& r : gm->GoodsItemsObject) {
    ItemReferance* ir = r.get();
    if (!Alive(ir) || !ir->dragAndDrop) continue;
    if (!ir->dragAndDrop->isShowOnFrame || ir->dragAndDrop->isLocked) continue;
    std::string n = ir->IdentityName();
    auto it = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == n; });
    if (it == groups.end())
      groups.push_back({n, 1});
    else
      ++it->second;
  }
  std::stable_sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return a.second > b.second; });
  return groups.empty() ? std::pair<std::string, int>{"", 0} : groups.front();
}

int PowerUpManager::FindEmptySlote() const {
  DragAndDropObject* reg = DragAndDropObject::instance.get();
  if (!reg) return 0;
  int n = 0;
  for (auto& f : reg->FrameList) {
    if (!f || !f->frameItemList) continue;
    for (auto& layer : f->frameItemList->itemStack)
      for (auto& e : layer.item)
        if (!e) ++n;
  }
  return n;
}

int PowerUpManager::GetCurrentEmptySloteInFrames() const {
  DragAndDropObject* reg = DragAndDropObject::instance.get();
  if (!reg) return 0;
  int n = 0;
  for (auto& s : reg->DropTarget)
    if (s && s->isSlotEmpty) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------------
// Magnet

std::vector<Ref<ItemReferance>> PowerUpManager::ChooseMagnetItems() {
  std::vector<Ref<ItemReferance>> chosen;
  GameManager* gm = GameManager::instance.get();
  if (!gm) return chosen;
  std::string target = GetHighestShowObjectInFrame().first;
  if (target.empty()) return chosen;
  for (int pass = 0; pass < 2 && chosen.size() < 3; ++pass)
    for (auto& r : gm->GoodsItemsObject) {
      ItemReferance* ir = r.get();
      if (chosen.size() >= 3) break;
      if (!Alive(ir) || !ir->dragAndDrop) continue;
      if (ir->dragAndDrop->isShowOnFrame != (pass == 0)) continue;
      if (ir->IdentityName() == target) chosen.emplace_back(ir);
    }
  for (auto& r : chosen) {
    ItemReferance* ir = r.get();
    ir->gameObject().SetActive(true);
    if (ir->isHiddenItem) {
      ir->SetColorAndOrder(Color::white(), 50);
    } else {
      if (ir->isRopeLock && ir->objectRopeLock) ir->objectRopeLock->RopeLockMove();
      if (ir->spriteRenderer) {
        ir->spriteRenderer->color = Color::white();
        ir->spriteRenderer->sortingOrder = 50;
      }
    }
  }
  return chosen;
}

// Takes the chosen items that sit in a bucket out of its pile.
static void TakeOutOfBuckets(const std::vector<Ref<ItemReferance>>& chosen) {
  for (auto& r : chosen) {
    ItemReferance* ir = r.get();
    if (!ir || !ir->dragAndDrop || !ir->dragAndDrop->itemPlacedSlot) continue;
    if (auto* b = ir->dragAndDrop->itemPlacedSlot->GetComponentInParent<ItemBucket>()) {
      b->RemoveItemInList(ir);
      b->CheckItemStackLayerActive();
    }
  }
}

// Frees the item's frame slot and destroys it; returns the frame it left, if any.
static FrameMatch3* ReleaseItem(ItemReferance* ir) {
  if (!ir) return nullptr;
  FrameMatch3* frame = nullptr;
  if (ir->dragAndDrop && ir->dragAndDrop->itemPlacedSlot) {
    auto* slot = ir->dragAndDrop->itemPlacedSlot->GetComponent<ItemDropSlot>();
    if (slot && slot->frame()) {
      if (DragAndDropObject* reg = DragAndDropObject::instance.get())
        ir->transform().SetParent(&reg->transform());
      slot->isSlotEmpty = true;
      if (slot->item.get() == ir) slot->item.reset();
      frame = slot->frame();
    }
  }
  Destroy(&ir->gameObject());
  return frame;
}

static void AdvanceFrame(FrameMatch3* frame) {
  if (frame && frame->IsAlive() && frame->frameItemList)
    frame->frameItemList->CheckItemStackLayerActive(&frame->gameObject());
}

static GameObject* DefaultMagnetAnimation(Transform* parent) {
  auto* go = GameObject::Create("MagnetAnimation", parent);
  auto* pic = go->AddComponent<SpriteRenderer>();
  pic->sprite = Sprite::Emoji("magnet", "\xF0\x9F\xA7\xB2", 160);
  pic->sortingOrder = 60;
  auto* anim = go->AddComponent<Animator>();
  // Drops in, shakes while pulling, rises away; the items leave at the half point.
  anim->AddState("IN", 1.6f, false,
                 [](GameObject& g, float t) {
                   float s = t < 0.2f ? t / 0.2f * 1.6f : 1.6f;
                   float shake = (t > 0.3f && t < 0.8f) ? std::sin(t * 90) * 6 : 0;
                   float y = t > 0.85f ? (t - 0.85f) * 20 : 0;
                   g.transform().SetLocalScale({s, s, 1});
                   g.transform().SetLocalRotation(shake);
                   g.transform().SetPosition({0, 0.5f + y, 0});
                 })
      .AddEvent(0.45f, "vibrateOnAnimation")
      .AddEvent(1.0f, "OnAnimationComplete");
  auto* m = go->AddComponent<MagnetPowerUpAnimator>();
  m->PowerUpAnimator = anim;
  Ref<MagnetPowerUpAnimator> mr = m;
  anim->onEvent.AddListener([mr](const std::string& e) {
    if (!mr) return;
    if (e == "vibrateOnAnimation") mr->vibrateOnAnimation();
    if (e == "OnAnimationComplete") mr->OnAnimationComplete();
  });
  return go;
}

void PowerUpManager::Magnet() {
  MagnetHighlighteDisable();
  PowerUpUseLog("Magnet_Booster_Used", "Magnet");
  isMagnetuse = true;
  DisablePowerUPBtn();
  Global::isStopDrag = true;
  selectedItems = ChooseMagnetItems();
  GameObject* go = magnetAnimation ? magnetAnimation(nullptr) : DefaultMagnetAnimation(nullptr);
  magnet = go;
  if (!go) {
    OnHalfAnimationToFindObject();
    OnMagnetAnimationComplate();
    return;
  }
  go->transform().SetPosition({0, 0.5f, 0});
  go->transform().SetRotation(0);
  auto* m = go->GetComponent<MagnetPowerUpAnimator>();
  Ref<PowerUpManager> self = this;
  auto half = [self] {
    if (self) self->OnHalfAnimationToFindObject();
  };
  auto end = [self] {
    if (self) self->OnMagnetAnimationComplate();
  };
  if (m)
    m->AnimateMagnet(half, end);
  else {
    half();
    end();
  }
}

void PowerUpManager::OnHalfAnimationToFindObject() {
  BoardFeedback::Play("p_magnet1");
  TakeOutOfBuckets(selectedItems);
  for (auto& r : selectedItems) {
    ItemReferance* ir = r.get();
    if (!ir) continue;
    Transform* t = &ir->transform();
    if (ir->dragAndDrop) ir->dragAndDrop->KillScaleTween();
    Ref<ItemReferance> keep = ir;
    auto seq = Tween::Sequence();
    seq.Append(Tween::Scale(t, 1.2f, 0.3f).SetEase(Ease::OutBack))
        .Append(Tween::Move(t, {0, -2, 0}, 0.3f).SetEase(Ease::InBack))
        .Append(Tween::Scale(t, 0.f, 0.1f).SetEase(Ease::InSine))
        .OnComplete([keep] {
          if (!keep) return;
          AdvanceFrame(ReleaseItem(keep.get()));
        });
  }
}

void PowerUpManager::OnMagnetAnimationComplate() {
  GameManager* gm = GameManager::instance.get();
  if (gm) {
    int n = gm->ComboEnable();
    gm->SpawnCoin({0, 0, 0}, n);
  }
  Ref<PowerUpManager> self = this;
  Wait(this, 1, [self] {
    if (!self) return;
    PowerUpManager* p = self.get();
    if (p->magnet) Destroy(p->magnet.get());
    p->magnet.reset();
    GameManager* g = GameManager::instance.get();
    if (g) g->RemoveItemReferance();
    if (DragAndDropObject* reg = DragAndDropObject::instance.get()) reg->FrameLockedCheck();
    if (g) g->CheckLevelComplated();
    p->isMagnetuse = false;
    p->EnablePowerUPBtn();
    Global::isStopDrag = false;
    p->RestartLastPairTimer();
    p->ShuffleHighlighteDisable();
  });
}

void PowerUpManager::TempMangetUse() {
  isMagnetuse = true;
  DisablePowerUPBtn();
  Global::isStopDrag = true;
  selectedItems = ChooseMagnetItems();
  if (selectedItems.empty()) {
    isMagnetuse = false;
    Global::isStopDrag = false;
    isPowerUpBtnDisabled = false;
    for (Button* b : {magnetBtn.get(), shuffleBtn.get(), magicBtn.get()}) SetButtonInteractable(b, true);
    if (!isFreezeTime) SetButtonInteractable(freezeBtn.get(), true);
    SetActive(pauseBtn.get(), true);
    return;
  }
  TakeOutOfBuckets(selectedItems);
  auto remaining = std::make_shared<int>(static_cast<int>(selectedItems.size()));
  auto frames = std::make_shared<std::vector<Ref<FrameMatch3>>>();
  Ref<PowerUpManager> self = this;
  for (auto& r : selectedItems) {
    ItemReferance* ir = r.get();
    if (!ir) {
      --*remaining;
      continue;
    }
    Transform* t = &ir->transform();
    if (ir->dragAndDrop) ir->dragAndDrop->KillScaleTween();
    Ref<ItemReferance> keep = ir;
    auto seq = Tween::Sequence();
    seq.Append(Tween::Scale(t, 1.2f, 0.3f).SetEase(Ease::OutBack))
        .Append(Tween::Move(t, {0, 0, 0}, 0.3f).SetEase(Ease::InBack))
        .Append(Tween::Scale(t, 0.f, 0.1f).SetEase(Ease::InSine))
        .OnComplete([keep, remaining, frames, self] {
          float rot = keep ? keep->transform().rotation() : 0;
          frames->emplace_back(keep ? ReleaseItem(keep.get()) : nullptr);
          if (--*remaining > 0 || !self) return;
          PowerUpManager* p = self.get();
          if (ObjectPooling* pool = ObjectPooling::instance.get())
            if (GameObject* fx = pool->GetMatchEffectObject()) {
              fx->transform().SetPosition({0, 0, 0});
              fx->transform().SetRotation(rot);
              fx->SetActive(true);
              pool->ReturnObjectToPool(fx, 1);
            }
          if (DragAndDropObject* reg = DragAndDropObject::instance.get()) reg->FrameLockedCheck();
          if (GameManager* g = GameManager::instance.get()) g->CheckLevelComplated();
          p->isMagnetuse = false;
          p->EnablePowerUPBtn();
          Global::isStopDrag = false;
          Wait(p, 0.2f, [] {
            if (GameManager* g = GameManager::instance.get()) g->RemoveItemReferance();
          });
          p->ShuffleHighlighteDisable();
          p->RestartLastPairTimer();
          for (auto& f : *frames) AdvanceFrame(f.get());
        });
  }
}

// ---------------------------------------------------------------------------------------------------
// Shuffle

bool PowerUpManager::GatherAndRearrange(bool continueForm) {
  DragAndDropObject* reg = DragAndDropObject::instance.get();
  GameManager* gm = GameManager::instance.get();
  if (!reg || !gm) return false;
  itemList.clear();
  frameItemLists.clear();
  ShuffleModel model;
  model.continueForm = continueForm;
  for (auto& f : reg->FrameList) {
    if (!f) continue;
    frameItemLists.push_back(f->frameItemList);
    if (f->isFrameDistroy) model.anyDestroyable = true;
  }
  for (auto r : std::vector<Ref<ItemReferance>>(gm->GoodsItemsObject)) {
    ItemReferance* ir = r.get();
    if (!Alive(ir)) continue;
    if (ir->dragAndDrop && ir->dragAndDrop->StartMoving) reg->OnDropEnd(ir->dragAndDrop.get());
    if (!ir->IsAlive()) continue;
    if (ir->dragAndDrop) ir->dragAndDrop->isLocked = false;
    itemList.emplace_back(&ir->gameObject());
  }
  // The model: one entry per position, an index into the item table.
  std::vector<Ref<ItemReferance>> table;
  for (auto& st : frameItemLists) {
    ShuffleModel::Stack s;
    if (st)
      for (auto& layer : st->itemStack) {
        ShuffleModel::Layer l;
        for (auto& e : layer.item) {
          if (e && Alive(e.get())) {
            l.push_back(static_cast<int>(table.size()));
            table.push_back(e);
            model.names.push_back(SpriteName(e.get()));
          } else {
            l.push_back(-1);
          }
        }
        s.push_back(std::move(l));
      }
    model.stacks.push_back(std::move(s));
  }
  if (continueForm)
    for (size_t i = 0; i < frameItemLists.size(); ++i) {
      // The stack and its model layers take the same order.
      std::vector<int> order(model.stacks[i].size());
      for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
      Shuffle(order);
      ShuffleModel::Stack s;
      for (int k : order) s.push_back(model.stacks[i][k]);
      model.stacks[i] = std::move(s);
    }
  std::vector<int> perm(frameItemLists.size());
  for (size_t k = 0; k < perm.size(); ++k) perm[k] = static_cast<int>(k);
  Shuffle(perm);
  {
    std::vector<Ref<FrameItemList>> lists;
    std::vector<ShuffleModel::Stack> stacks;
    for (int k : perm) {
      lists.push_back(frameItemLists[k]);
      stacks.push_back(std::move(model.stacks[k]));
    }
    frameItemLists = std::move(lists);
    model.stacks = std::move(stacks);
  }
  lastShuffle = model.Run();
  if (lastShuffle.K == 0) return false;
  // Back to the real stacks.
  for (size_t i = 0; i < frameItemLists.size(); ++i) {
    FrameItemList* st = frameItemLists[i].get();
    if (!st) continue;
    std::vector<ItemList> layers;
    for (auto& l : model.stacks[i]) {
      ItemList out;
      for (int e : l) out.item.push_back(e >= 0 ? table[e] : Ref<ItemReferance>());
      layers.push_back(std::move(out));
    }
    st->itemStack = std::move(layers);
  }
  return true;
}

void PowerUpManager::EndShuffle(bool enableAtOnce) {
  isShuffling = false;
  Global::isStopDrag = false;
  quietShuffleCount = 0;
  if (!enableAtOnce) {
    EnablePowerUPBtn();
    return;
  }
  isPowerUpBtnDisabled = false;
  if (!isFreezeTime) SetButtonInteractable(freezeBtn.get(), true);
  SetButtonInteractable(magicBtn.get(), true);
  SetButtonInteractable(magnetBtn.get(), true);
  SetButtonInteractable(shuffleBtn.get(), true);
  SetActive(pauseBtn.get(), true);
}

static Transform* BoardContainer(const std::vector<Ref<GameObject>>& items) {
  if (!items.empty() && items.front()) {
    Transform* p = items.front()->transform().parent();
    if (p && p->gameObject().GetComponent<FrameItemList>()) return p->parent();
  }
  if (DragAndDropObject* reg = DragAndDropObject::instance.get())
    for (auto& f : reg->FrameList)
      if (f && f->frameItemList) return f->frameItemList->transform().parent();
  return nullptr;
}

void PowerUpManager::ShuffleObject() {
  ShuffleHighlighteDisable();
  MagnetHighlighteDisable();
  PowerUpUseLog("Shuffle_Booster_Used", "Shuffle");
  frameItemLists.clear();
  isShuffling = true;
  DisablePowerUPBtn();
  Global::isStopDrag = true;
  quietShuffleCount = 0;
  if (!DragAndDropObject::instance) {
    EndShuffle(true);
    return;
  }
  BoardFeedback::Play("p_refresh");
  if (!GatherAndRearrange(false)) {
    EndShuffle(true);
    return;
  }
  DragAndDropObject* reg = DragAndDropObject::instance.get();
  reg->DropTarget.clear();
  if (GameManager* gm = GameManager::instance.get()) gm->GoodsItemsObject.clear();
  if (shuffleEffect)
    if (GameObject* fx = shuffleEffect(nullptr)) {
      Ref<GameObject> fr = fx;
      Wait(this, 1.7f, [fr] {
        if (fr) Destroy(fr.get());
      });
    }
  Transform* box = BoardContainer(itemList);
  Ref<GameObject> boxRef = box ? &box->gameObject() : nullptr;
  float rest = box ? box->rotation() : 0;
  if (box) {
    Tween::Scale(box, 0.f, 1.2f).SetEase(Ease::InSine);
    auto items = itemList;
    Tween::Rotate(box, rest + 1440, 1.2f).SetEase(Ease::InSine).OnComplete([items] {
      for (auto& it : items)
        if (it) Tween::Move(&it->transform(), {0, 0, 0}, 0.15f).SetEase(Ease::OutQuad);
    });
  }
  Ref<PowerUpManager> self = this;
  Wait(this, 1.4f, [self, boxRef, rest] {
    if (!self) return;
    if (boxRef) {
      Tween::Kill(boxRef.get());
      boxRef->transform().SetLocalScale({1, 1, 1});
      boxRef->transform().SetRotation(rest);
    }
    DragAndDropObject* r = DragAndDropObject::instance.get();
    if (!r) return self->EndShuffle(true);
    for (size_t i = 0; i < r->FrameList.size() && i < self->frameItemLists.size(); ++i)
      if (FrameMatch3* f = r->FrameList[i].get()) {
        f->frameItemList = self->frameItemLists[i];
        f->SetObjectPosition(true);
      }
    for (auto& b : r->BucketList)
      if (b) b->SetObjectPosition();
    self->ShuffleAfterRelayout(true);
  });
}

void PowerUpManager::ShuffleAfterRelayout(bool booster) {
  Ref<PowerUpManager> self = this;
  Wait(this, booster ? 0.5f : 0.2f, [self, booster] {
    if (!self) return;
    DragAndDropObject* r = DragAndDropObject::instance.get();
    GameManager* gm = GameManager::instance.get();
    if (r) {
      if (booster && gm && gm->GoodsItemsObject.size() <= 3) r->FrameAllCurtainOpen();
      for (auto f : std::vector<Ref<FrameMatch3>>(r->FrameList))
        if (f && (!booster || !f->isFrameBlocked)) f->CheckForMatch();
    }
    Wait(self.get(), booster ? 0.5f : 0.3f, [self, booster] {
      if (!self) return;
      DragAndDropObject* reg = DragAndDropObject::instance.get();
      if (reg && reg->CheckLevelFail())
        self->TempShuffleRepeat();
      else
        self->EndShuffle(booster);
    });
  });
}

void PowerUpManager::TempShuffle() {
  quietShuffleCount = 0;
  TempShuffleRepeat();
}

void PowerUpManager::TempShuffleRepeat() {
  if (quietShuffleCount >= maxQuietShuffles) {
    // The board stays full however it is shuffled: the level ends as having no move left.
    Debug::LogVerbose("Shuffle: board still full after " + std::to_string(quietShuffleCount) +
                      " quiet shuffles");
    isShuffling = false;
    quietShuffleCount = 0;
    Global::isStopDrag = false;  // the failure takes the lock itself (it ignores a locked board)
    if (GameManager* gm = GameManager::instance.get()) gm->LevelFailed("shuffle");
    return;
  }
  ++quietShuffleCount;
  DisablePowerUPBtn();
  Global::isStopDrag = true;
  frameItemLists.clear();
  isShuffling = true;
  ShuffleHighlighteDisable();
  MagnetHighlighteDisable();
  if (!DragAndDropObject::instance || !GatherAndRearrange(true)) {
    int left = quietShuffleCount;
    EndShuffle(true);
    quietShuffleCount = left;
    return;
  }
  DragAndDropObject::instance->DropTarget.clear();
  if (GameManager* gm = GameManager::instance.get()) gm->GoodsItemsObject.clear();
  StartCoroutine(ExecuteForLoopWithDelay());
}

Routine PowerUpManager::ExecuteForLoopWithDelay() {
  Global::isStopDrag = true;
  co_await RealSeconds{0.5f};
  DragAndDropObject* r = DragAndDropObject::instance.get();
  if (!r) {
    EndShuffle(false);
    co_return;
  }
  for (size_t i = 0; i < r->FrameList.size() && i < frameItemLists.size(); ++i) {
    if (FrameMatch3* f = r->FrameList[i].get()) {
      f->frameItemList = frameItemLists[i];
      f->SetObjectPosition(true);
    }
    co_await RealSeconds{0.015f};
    r = DragAndDropObject::instance.get();
    if (!r) co_return;
  }
  for (auto& b : r->BucketList)
    if (b) b->SetObjectPosition();
  int repeats = quietShuffleCount;
  ShuffleAfterRelayout(false);
  quietShuffleCount = repeats;
}

// ---------------------------------------------------------------------------------------------------
// Time freeze

static GameObject* DefaultFreezeTrail(Transform* parent) {
  auto* go = GameObject::Create("FreezeTrail", parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Emoji("snowflake", "\xE2\x9D\x84\xEF\xB8\x8F", 96);
  r->sortingOrder = 300;
  return go;
}

void PowerUpManager::FreezesTime() {
  TimeFreezeHighlighteDisable();
  isFreezeTime = true;
  PowerUpUseLog("TimeFreeze_Booster_Used", "TimeFreeze");
  GameObject* trail = freezeTrail ? freezeTrail(nullptr) : DefaultFreezeTrail(nullptr);
  BoardFeedback::Play("p_freeze");
  Vector3 from = freezeBtn ? WorldOf(&freezeBtn->gameObject()) : Vector3{};
  Vector3 to = freezeBaseImage ? WorldOf(&freezeBaseImage->gameObject()) : Vector3{};
  Ref<PowerUpManager> self = this;
  Ref<GameObject> tr = trail;
  auto arrive = [self, tr] {
    if (!self) return;
    PowerUpManager* p = self.get();
    p->isFreezeTimeCounterStart = true;
    if (tr) {
      Ref<GameObject> t2 = tr;
      Wait(p, 0.6f, [t2] {
        if (t2) Destroy(t2.get());
      });
    }
    SetActive(p->counterOverlay.get(), true);
    p->currentFirdgeTime = static_cast<float>(p->_TimeFreezeSeconds);
    if (p->counterTimeLeft) p->counterTimeLeft->text = std::to_string(p->_TimeFreezeSeconds);
    if (p->counterOverlay)
      if (auto* img = p->counterOverlay->GetComponent<Image>()) img->fillAmount = 1;
    if (Image* img = p->freezeBaseImage.get()) {
      Ref<Image> ir = img;
      img->gameObject().SetActive(true);
      Tween::Kill(img);
      Tween::Float(
          img, [ir] { return ir ? ir->color.a : 0.f; },
          [ir](float a) {
            if (ir) ir->color.a = a;
          },
          1, 1);
    }
    if (p->_FreezeParticle) {
      Transform* parent = p->FreezeFrameParent ? &p->FreezeFrameParent->transform() : nullptr;
      if (GameObject* fx = p->_FreezeParticle(parent)) {
        p->currentFreezeParticle = fx;
        if (auto* a = fx->GetComponent<Animator>(); a && a->HasState("In")) a->Play("In");
      }
    }
  };
  if (trail) {
    trail->transform().SetPosition(from);
    Tween::Move(&trail->transform(), to, 0.7f).SetEase(Ease::InOutSine).OnComplete(arrive);
  } else {
    arrive();
  }
}

void PowerUpManager::DisableFreezeTime() {
  SetButtonInteractable(freezeBtn.get(), true);
  isFreezeTime = false;
  isFreezeTimeCounterStart = false;
  SetActive(counterOverlay.get(), false);
  if (GameObject* fx = currentFreezeParticle.get()) {
    if (auto* a = fx->GetComponent<Animator>(); a && a->HasState("Out")) a->Play("Out");
    Ref<GameObject> f = fx;
    Wait(this, 2, [f] {
      if (f) Destroy(f.get());
    });
    currentFreezeParticle.reset();
  }
  if (Image* img = freezeBaseImage.get()) {
    Ref<Image> ir = img;
    Tween::Kill(img);
    Tween::Float(
        img, [ir] { return ir ? ir->color.a : 0.f; },
        [ir](float a) {
          if (ir) ir->color.a = a;
        },
        0, 1);
  }
}

// ---------------------------------------------------------------------------------------------------
// Magic meter and wand

float PowerUpManager::MagicFill() const { return magicFill; }

void PowerUpManager::SetMagicFill(float f) {
  magicFill = f;
  if (magicSliderFill) magicSliderFill->fillAmount = std::clamp(f, 0.f, 1.f);
}

void PowerUpManager::StartMagicPulse() {
  if (!magicSliderMain) return;
  magicPulse_.Kill();
  magicPulse_ = Tween::Scale(&magicSliderMain->transform(), 1.1f, 1).SetLoops(-1, LoopType::Yoyo);
}

void PowerUpManager::StopMagicPulse() {
  magicPulse_.Kill();
  if (magicSliderMain) magicSliderMain->transform().SetLocalScale({1, 1, 1});
}

void PowerUpManager::UnlockMagicLook() {
  // The greyed-out material: the three pictures are drawn grey while locked.
  for (Image* img : {magicFrame.get(), magicSliderFill.get(), magicIcon.get()})
    if (img) {
      float a = img->color.a;
      img->color = Color::white();
      img->color.a = a;
    }
  SetActive(lockItem.get(), false);
}

Routine PowerUpManager::MeterStep() {
  float s = MagicFill();
  float elapsed = 0;
  while (true) {
    co_await NextFrame{};
    elapsed += Time::deltaTime;
    SetMagicFill(s + std::clamp(elapsed / 0.5f, 0.f, 1.f) / static_cast<float>(sliderFillCount));
    if (elapsed >= 0.5f) break;
  }
  if (MagicFill() >= 1 && !isUseMagicPowerup) {
    isUseMagicPowerup = true;
    StartMagicPulse();
  }
}

void PowerUpManager::MagicPowerupSliderFill() {
  if (Prefs::GetInt("magicLock") != 1 || isMagicUse || isUseMagicPowerup) return;
  StartCoroutine(MeterStep());
}

void PowerUpManager::FillMagicSlider(Vector3 position) {
  ++magicFillCount;
  if (Prefs::GetInt("MagicMsg") != 1 || isUseMagicPowerup) return;
  ObjectPooling* pool = ObjectPooling::instance.get();
  GameObject* trail = pool ? pool->GetTrailEffectObject() : nullptr;
  if (!trail) return;
  trail->transform().SetPosition(position);
  trail->transform().SetLocalScale({1, 1, 1});
  trail->transform().SetRotation(0);
  trail->SetActive(true);
  Vector3 to = magicSliderMain ? WorldOf(magicSliderMain.get()) : Vector3{};
  Ref<GameObject> tr = trail;
  StartCoroutine(MoveObjectWithAnimation::MoveObject(
      trail, to.x, to.y, 1, 0, MoveObjectWithAnimation::AnimationType::EaseOut,
      [tr] {
        if (!tr) return;
        Tween::Scale(&tr->transform(), 0.f, 0.1f).SetEase(Ease::OutSine);
        tr->SetActive(false);
      },
      false));
}

void PowerUpManager::MagicSliderRestart() {
  if (MagicFill() < 1) {
    isUseMagicPowerup = false;
    SetMagicFill(0);
  }
}

void PowerUpManager::MagicPowerupUse() {
  if (Prefs::GetInt("magicLock") == 0) {
    InGameToastMsg(magicLock_Msg.get());
    return;
  }
  if (!isUseMagicPowerup) return;
  MagicPowerUpClick();
  sliderFillCount += 3;
}

void PowerUpManager::MagicPowerUpClick() {
  BoardFeedback::Play("btnClick");
  GameManager* gm = GameManager::instance.get();
  if (Prefs::GetInt("MagicMsg") == 0) {
    Prefs::SetInt("MagicMsg", 1);
    if (gm) gm->startTimer = true;
    Global::isStopDrag = false;
    if (magicSliderMain)
      if (auto* focus = magicSliderMain->GetComponent<ObjectFocus>(); focus && focus->isFocused())
        focus->DisableFocus();
  }
  if (isShuffling || isMagnetuse || isMagicUse || Input::touchCount() > 1 || !gm ||
      gm->GoodsItemsObject.empty())
    return;
  Magic();
}

void PowerUpManager::Magic() {
  GameManager* gm = GameManager::instance.get();
  items.clear();
  m_sprite.reset();
  m_itemName = GetHighestShowObjectInFrame().first;
  auto identity = [](ItemReferance* ir) -> SpritePtr {
    if (ir->isHiddenItem && ir->spriteMask) return ir->spriteMask->sprite;
    return ir->spriteRenderer ? ir->spriteRenderer->sprite : nullptr;
  };
  for (int pass = 0; pass < 2 && items.empty(); ++pass)
    for (auto& r : gm->GoodsItemsObject) {
      ItemReferance* ir = r.get();
      if (!Alive(ir)) continue;
      std::string n = ir->IdentityName();
      bool placed = ir->dragAndDrop && ir->dragAndDrop->itemPlacedSlot;
      if (placed == (pass == 0) && n != m_itemName)
        items.push_back({n, ir});
      else if (!m_sprite && n == m_itemName)
        m_sprite = identity(ir);
    }
  if (items.empty()) {
    isUseMagicPowerup = false;
    SetButtonInteractable(magicBtn.get(), false);
    if (PowerUpHooks::showToast) PowerUpHooks::showToast("All objects are same!");
    return;
  }
  isMagicUse = true;
  DisablePowerUPBtn();
  Global::isStopDrag = true;
  FindMagicObject();
}

void PowerUpManager::FindMagicObject() {
  GameManager* gm = GameManager::instance.get();
  std::vector<std::pair<std::string, std::vector<Ref<ItemReferance>>>> groups;
  for (auto& [n, r] : items) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == n; });
    if (it == groups.end())
      groups.push_back({n, {r}});
    else
      it->second.push_back(r);
  }
  int count = 0;
  std::map<std::string, std::vector<Ref<ItemReferance>>> chosen;
  while (count < sameItemGenerateCount && !groups.empty()) {
    auto best = groups.begin();
    for (auto it = groups.begin(); it != groups.end(); ++it)
      if (it->second.size() > best->second.size()) best = it;
    auto members = best->second;
    if (members.size() > 3) members.resize(3);
    auto& dest = chosen[best->first];
    for (auto& m : members) dest.push_back(m);
    if (members.size() < 3 && gm) {
      for (auto& r : gm->GoodsItemsObject) {
        if (dest.size() >= 3) break;
        ItemReferance* ir = r.get();
        if (!Alive(ir) || (ir->dragAndDrop && ir->dragAndDrop->itemPlacedSlot)) continue;
        std::string n = ir->IdentityName();
        if (n == m_itemName || n != best->first) continue;
        if (std::find(dest.begin(), dest.end(), r) == dest.end()) dest.push_back(r);
      }
    }
    count += static_cast<int>(dest.size());
    groups.erase(best);
  }
  tempIRef.clear();
  for (auto& [n, list] : chosen)
    for (auto& r : list) tempIRef.push_back(r);
  StartCoroutine(MagicFiring());
}

static GameObject* DefaultMagicTrail(Transform* parent) {
  auto* go = GameObject::Create("MagicTrail", parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Emoji("sparkles", "\xE2\x9C\xA8", 80);
  r->sortingOrder = 300;
  return go;
}

Routine PowerUpManager::MagicFiring() {
  Vector3 from = magicSliderMain ? WorldOf(magicSliderMain.get()) : Vector3{};
  auto list = tempIRef;
  for (auto& r : list) {
    GameObject* trail = magicTrail ? magicTrail(nullptr) : DefaultMagicTrail(nullptr);
    if (trail) {
      trail->transform().SetPosition(from);
      trail->transform().SetRotation(0);
    }
    BoardFeedback::Play("p_magic");
    if (r && trail) {
      Vector3 to = r->transform().position();
      to.y += 0.5f;
      to.z = 0;
      StartCoroutine(TrailFlight(trail, r, from, to));
    } else if (trail) {
      Destroy(trail);
    }
    co_await Seconds{0.1f};
  }
  OnMagicAnimationComplete();
}

Routine PowerUpManager::TrailFlight(Ref<GameObject> trail, Ref<ItemReferance> item, Vector3 from,
                                    Vector3 to) {
  float e = 0, Tf = timeInterval;
  while (e < Tf) {
    if (!trail) co_return;
    float u = Tf > 0 ? e / Tf : 1;
    float k = std::clamp(u, 0.f, 1.f);
    float x = from.x + k * (to.x - from.x) + waveAmplitude * std::sin(u * 3.14159265f * waveFrequency);
    float y = from.y + k * (to.y - from.y);
    trail->transform().SetPosition({x, y, from.z + k * (to.z - from.z)});
    co_await NextFrame{};
    e += Time::deltaTime;
  }
  if (trail) trail->transform().SetPosition(to);
  if (ItemReferance* ir = item.get(); ir && Alive(ir) && m_sprite) {
    if (ir->isHiddenItem && ir->spriteMask)
      ir->spriteMask->sprite = m_sprite;
    else if (ir->spriteRenderer)
      ir->spriteRenderer->sprite = m_sprite;
  }
  if (trail) {
    Ref<GameObject> t = trail;
    Wait(this, 0.5f, [t] {
      if (t) Destroy(t.get());
    });
  }
  if (ItemReferance* ir = item.get(); ir && ir->dragAndDrop && ir->dragAndDrop->itemPlacedSlot)
    if (auto* slot = ir->dragAndDrop->itemPlacedSlot->GetComponent<ItemDropSlot>())
      if (FrameMatch3* f = slot->frame()) f->CheckForMatch();
  co_await Seconds{0.2f};
}

void PowerUpManager::OnMagicAnimationComplete() {
  StopMagicPulse();
  isUseMagicPowerup = false;
  SetMagicFill(0);
  Global::isStopDrag = false;
  isMagicUse = false;
  EnablePowerUPBtn();
}

static GameObject* DefaultMagicObject(Transform* parent) {
  auto* go = GameObject::Create("MagicObject", parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Emoji("wand", "\xF0\x9F\xAA\x84", 200);
  r->sortingOrder = 300;
  return go;
}

void PowerUpManager::MagicPowerupUnlock() {
  if (Prefs::GetInt("magicLock") == 0) {
    UnlockMagicLook();
    Prefs::SetInt("magicLock", 1);
  }
  Ref<PowerUpManager> self = this;
  Wait(this, 1, [self] {
    if (!self) return;
    PowerUpManager* p = self.get();
    GameObject* go = p->magicObject ? p->magicObject(nullptr) : DefaultMagicObject(nullptr);
    auto finish = [self] {
      if (!self) return;
      self->SetMagicFill(1);
      self->isUseMagicPowerup = true;
      self->StartMagicPulse();
    };
    if (!go) return finish();
    go->transform().SetPosition({0, 0, 0});
    go->transform().SetLocalScale({0, 0, 1});
    Transform* t = &go->transform();
    Vector3 to = p->magicSliderMain ? WorldOf(p->magicSliderMain.get()) : Vector3{};
    Ref<GameObject> g = go;
    auto seq = Tween::Sequence();
    seq.Append(Tween::Scale(t, 1.3f, 0.3f))
        .Append(Tween::Scale(t, 1.f, 0.15f))
        .AppendInterval(0.3f)
        .Append(Tween::Scale(t, 0.7f, 0.3f))
        .Join(Tween::Move(t, to, 0.3f))
        .OnComplete([g, finish] {
          if (g) Destroy(g.get());
          finish();
        });
  });
  if (Prefs::GetInt("MagicMsg") == 0) {
    if (magicSliderMain)
      if (auto* focus = magicSliderMain->GetComponent<ObjectFocus>())
        focus->EnableFocus("Create 5 sets of 3 combos to charge the booster and activate it.", true);
  } else {
    if (GameManager* gm = GameManager::instance.get()) gm->startTimer = true;
    Global::isStopDrag = false;
  }
}

}  // namespace sw
