/*
 * Counts a level's time down and raises its alerts as the time runs low. Advance is the one place
 * where time passes: it updates the numbers, reports through its Step whether the level goes on,
 * and starts each alert the first time its threshold is met. The flags isTimeAlert and
 * isRedTimeAlert keep a running alert from starting again, and the disable methods clear them. A
 * single routine id carries the repeating sound, so whoever starts a new wait has to stop the old
 * one first. The timer tutorial and the added time each hold the input lock under their own holder
 * while they run.
 */
#include "play/LevelClock.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "board/BoardFeedback.h"
#include "board/InputLock.h"
#include "platform/Animator.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/store/Prefs.h"
#include "play/LevelFlow.h"
#include "play/ObjectFocus.h"

namespace sw {
namespace {
// Where a HUD object sits in the world.
Vector3 WorldPointOf(GameObject* go) {
  if (auto* rt = go->GetComponent<RectTransform>()) return rt->WorldPosition();
  return go->transform().position();
}
}  // namespace

// Both numbers are padded to at least two digits, and larger ones simply take more room: 1 and 5
// give "01:05", 125 and 0 give "125:00". The buffer has space for two ints of full length.
std::string LevelClock::FormatTime(int m, int s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", m, s);
  return buf;
}

void LevelClock::ShowTime() {
  if (timeText) timeText->text = FormatTime(minutes, seconds);
}

// The fraction is dropped for display only, since currentTime keeps it: 95.5 gives intTime 95, so
// 1 minute and 35 seconds, shown as "01:35".
void LevelClock::Reset(float secondsLeft) {
  currentTime = secondsLeft;
  levelTimeAllowance = secondsLeft;
  levelPlayTime = 0;
  intTime = static_cast<int>(secondsLeft);
  minutes = intTime / 60;
  seconds = intTime % 60;
  ShowTime();
  alertSoundCount = 0;
}

void LevelClock::ShowOnboarding(bool onboarding) {
  if (onboarding) {
    currentTime = 0;
    if (timeText) timeText->color = grayScaleMat;
    if (timerBase) timerBase->color = grayScaleMat;
  } else {
    // Only the three colour channels are set, so the text keeps its alpha.
    if (timeText) timeText->color.r = timeText->color.g = timeText->color.b = 1;
    if (timerBase) timerBase->color = Color::white();
  }
}

LevelClock::Step LevelClock::Advance(float dt) {
  levelPlayTime += dt;
  currentTime -= dt;
  intTime = static_cast<int>(currentTime);
  minutes = intTime / 60;
  seconds = intTime % 60;
  // Half a second or less left (0.5 rounds to 0: halves go to even) ends the level.
  if (std::nearbyint(currentTime) <= 0) return Step::Expired;
  // The last second is judged by truncation and expiry by rounding: 0.8 rounds to 1, so the level
  // goes on, but truncates to 0, which gives LastSecond. At 1.2 the step is still Running.
  Step step = static_cast<int>(currentTime) <= 0 ? Step::LastSecond : Step::Running;
  // The two checks are independent, so a level that starts with 15 seconds or less raises both
  // alerts in its first update.
  if (currentTime <= 30 && !isTimeAlert) TimeAlertEnable();
  if (currentTime <= 15 && !isRedTimeAlert) {
    EnableRedBorderAlert();
    // alertRoutine_ can hold just one id; a wait still pending would be lost from it once the next
    // line overwrites it, and could no longer be stopped.
    StopAlertSound();
    Ref<LevelClock> self = this;
    alertRoutine_ = Wait(this, 0.4f, [self] {
      if (!self) return;
      self->PlayAlertSound();
      self->alertRoutine_ = StartRepeatingAlert(self.get());
    });
  }
  ShowTime();
  return step;
}

// Each run plays the sound and books the next one, so counted from the red border the sounds come
// at about 0.4, 1.6 and 2.8 seconds. Clearing isRedTimeAlert also ends the chain, because the next
// run then returns without booking another.
RoutineId LevelClock::StartRepeatingAlert(LevelClock* clock) {
  Ref<LevelClock> self = clock;
  return Wait(clock, 1.2f, [self] {
    if (!self || !self->isRedTimeAlert) return;
    self->PlayAlertSound();
    self->alertRoutine_ = StartRepeatingAlert(self.get());
  });
}

void LevelClock::StopAlertSound() {
  if (alertRoutine_) Routines::Stop(alertRoutine_);
  alertRoutine_ = {};
}

void LevelClock::StopAlerts() {
  TimeAlertDisable();
  DisableRedBorderAlert();
  StopAlertSound();
}

void LevelClock::StartTimerTutorial() {
  // Input is locked at once while the focus waits 0.2 seconds. The pref is read after that wait,
  // so a tutorial finished in the meantime gets no focus.
  InputLock::Take(InputHolder::kTimerTutorial);
  isTimerTutorial = true;
  Ref<LevelClock> self = this;
  Wait(this, 0.2f, [self] {
    if (!self || Prefs::GetInt("gamePlayTimer") != 0 || !self->levelTimeMain) return;
    if (auto* focus = self->levelTimeMain->GetComponent<ObjectFocus>()) focus->EnableFocus("", false);
  });
}

void LevelClock::GameTimerTutorials() {
  if (Prefs::GetInt("gamePlayTimer") != 0) return;
  Prefs::SetInt("gamePlayTimer", 1);
  if (levelTimeMain)
    if (auto* focus = levelTimeMain->GetComponent<ObjectFocus>()) focus->DisableFocus();
  isTimerTutorial = false;
  InputLock::Release(InputHolder::kTimerTutorial);
}

// ---------------------------------------------------------------- add time

void LevelClock::AddTime(std::function<void()> done) {
  Ref<LevelClock> self = this;
  // The 60 seconds are credited when the animation ends, not when it starts, and before `done`
  // runs, so `done` already sees the new time. Without a badge all of this happens before AddTime
  // returns.
  auto finish = [self, done = std::move(done)] {
    if (!self) return;
    self->currentTime += 60;
    if (self->addTimer) self->addTimer->SetActive(false);
    InputLock::Release(InputHolder::kAddTime);
    if (done) done();
  };
  InputLock::Take(InputHolder::kAddTime);
  GameObject* badge = addTimer.get();
  if (!badge) {
    finish();
    return;
  }
  Transform* t = &badge->transform();
  badge->SetActive(true);
  t->SetLocalScale({1, 1, 1});
  auto* rt = badge->GetComponent<RectTransform>();
  auto* group = badge->GetComponent<CanvasGroup>();
  // On a canvas the badge moves in canvas units from the centre; in the world, in world units.
  auto setY = [rt, t](float y) {
    if (rt)
      rt->anchoredPosition.y = y;
    else
      t->SetLocalPosition({t->localPosition().x, y / 100.f, 0});
  };
  auto getY = [rt, t] { return rt ? rt->anchoredPosition.y : t->localPosition().y * 100.f; };
  if (rt)
    rt->anchoredPosition = {0, 0};
  else
    t->SetPosition({0, 0, 0});
  auto fade = [group, badge](float to, float s) {
    if (group)
      return Tween::Float(
          badge, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, to, s);
    // With no CanvasGroup an empty call of the same length stands in for the fade, so the later
    // steps keep their timing.
    return Tween::DelayedCall(badge, s, [] {});
  };
  if (group) group->alpha = 0;
  Tween::Float(badge, getY, setY, 100, 0.2f).SetEase(Ease::InQuad);
  // Fade in, rise, shrink with the flight to the timer, fade out: 0.2 + 1 + 0.3 + 0.2, about 1.7
  // seconds until finish runs.
  auto seq = Tween::Sequence();
  seq.Append(fade(1, 0.2f))
      .Append(Tween::Float(badge, getY, setY, 200, 1.f))
      .Append(Tween::Scale(t, 0.7f, 0.3f).SetEase(Ease::OutQuad))
      .Join(Tween::Value(
          badge, 0, 1, 0.3f,
          [self, rt, t, from = std::make_shared<Vector3>(), to = std::make_shared<Vector3>(),
           started = std::make_shared<bool>(false)](float u) {
            // The timer's place is read when this step starts: the HUD may have moved meanwhile.
            if (!*started) {
              *started = true;
              *from = rt ? Vector3{rt->anchoredPosition.x, rt->anchoredPosition.y, 0} : t->position();
              *to = *from;
              GameObject* timer = self ? self->levelTimeMain.get() : nullptr;
              if (timer) {
                auto* trt = timer->GetComponent<RectTransform>();
                Canvas* canvas = rt ? rt->GetComponent<Graphic>()
                                          ? rt->GetComponent<Graphic>()->GetComponentInParentCanvas()
                                          : nullptr
                                    : nullptr;
                if (rt && trt) {
                  float k = canvas ? canvas->scaleFactor() : 1;
                  // Screen distance becomes canvas units through the scale factor: 300 pixels at a
                  // factor of 1.5 are 200 units. A factor of zero or less counts as 1, which
                  // avoids dividing by zero.
                  Vector2 d = (trt->ScreenPosition() - rt->ScreenPosition()) / (k > 0 ? k : 1);
                  *to = {from->x + d.x, from->y + d.y, 0};
                } else if (!rt) {
                  *to = WorldPointOf(timer);
                }
              }
            }
            // With no timer both ends are equal and the badge shrinks where it is.
            Vector3 p = *from + (*to - *from) * Evaluate(Ease::OutQuad, u);
            if (rt)
              rt->anchoredPosition = {p.x, p.y};
            else
              t->SetPosition(p);
          }))
      .Append(fade(0, 0.2f))
      .AppendCallback(finish);
}

// ---------------------------------------------------------------- alerts

void LevelClock::TimeAlertEnable() {
  isTimeAlert = true;
  if (levelTimeMain)
    if (auto* anim = levelTimeMain->GetComponent<Animator>()) {
      anim->SetEnabled(true);
      anim->Play("enable");
    }
  if (LevelBoosters* pm = SceneContext::Of<LevelBoosters>(context.get())) pm->TimeFreezeHighlighteEnable();
}

void LevelClock::TimeAlertDisable() {
  // With the flag down, a later Advance at 30 seconds or less raises the alert again.
  isTimeAlert = false;
  if (levelTimeMain)
    if (auto* anim = levelTimeMain->GetComponent<Animator>(); anim && anim->HasState("disable"))
      anim->Play("disable");
  if (LevelBoosters* pm = SceneContext::Of<LevelBoosters>(context.get())) pm->TimeFreezeHighlighteDisable();
}

void LevelClock::EnableRedBorderAlert() {
  isRedTimeAlert = true;
  if (timeAlert) timeAlert->SetActive(true);
}

void LevelClock::DisableRedBorderAlert() {
  isRedTimeAlert = false;
  if (timeAlert) timeAlert->SetActive(false);
}

void LevelClock::PlayAlertSound() {
  ++alertSoundCount;
  BoardFeedback::Play("time_alert");
}

}  // namespace sw
