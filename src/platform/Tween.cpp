/*
 * Animates values over time. A factory builds a TweenCore whose capture reads the start value and
 * whose apply writes an eased one, and puts it in gTweens, where it runs without a further call.
 * TweenHandle shares that core and edits it, so settings made before the next update are in place
 * at the first render. Tweens::Update adds the time step to each running core, and Render turns
 * the elapsed seconds into a loop, a position in it and a call to apply. A sequence has no apply
 * of its own: it renders its children at its own time.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"

namespace sw {

// Every curve starts at 0 and ends at 1, but the Back curves leave that range on the way.
// InOutQuad at 0.25 gives 2 * 0.0625 = 0.125. Flash alone uses flashes.
float Evaluate(Ease ease, float t, int flashes) {
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  constexpr float pi = 3.14159265358979f;
  t = Mathf::Clamp01(t);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * pi / 2);
    case Ease::OutSine:
      return std::sin(t * pi / 2);
    case Ease::InOutSine:
      return -(std::cos(pi * t) - 1) / 2;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InBack:
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::Flash: {
      // Every flash but the last swings to the end value and back; the last one stays there.
      int n = std::max(1, flashes);
      // Needed because u would be n here, with a fraction of 0, and the tween would end on its
      // start value. With 3 flashes, t = 0.5 gives u = 1.5, the peak of the second swing, so 1; t
      // = 5/6 gives u = 2.5, in the last flash, so 0.5.
      if (t >= 1) return 1;
      float u = t * n;
      int i = static_cast<int>(u);
      float frac = u - i;
      return i >= n - 1 ? frac : std::sin(frac * pi);
    }
  }
  return t;
}

namespace detail {
// Shared by the handles, the gTweens list and, for a child, the sequence that holds it, so it
// lives until the last of them lets go.
struct TweenCore {
  const Object* target = nullptr;
  // Kept apart from target so that a destroyed target is noticed without touching the target
  // pointer.
  std::shared_ptr<LifeBlock> life;
  std::string id;
  float duration = 0, delay = 0;
  Ease ease = Ease::OutQuad;
  int flashes = 3;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool unscaled = false, relative = false, from = false;
  std::function<void()> onStart, onUpdate, onComplete, onKill;
  // Runs at the first render, not at creation, so the start value includes what happened to the
  // target during the delay.
  std::function<void(bool relative, bool from)> capture;
  std::function<void(float)> apply;

  bool isSequence = false;
  struct Child {
    float at;
    std::shared_ptr<TweenCore> tween;
  };
  struct Callback {
    float at;
    std::function<void()> f;
    bool fired = false;
  };
  std::vector<Child> children;
  std::vector<Callback> callbacks;
  // Where Join places its tween: the start of the last appended tween, or the time of the last
  // appended callback or interval end.
  float lastAppendAt = 0;

  float elapsed = 0;
  int renderedLoop = 0;
  bool begun = false, complete = false, killed = false, paused = false, inSequence = false;

  bool TargetGone() const { return life && !life->alive; }
  // For a sequence this is the latest end among children and callbacks, worked out anew on each
  // call. A child of 0.5 s placed at 1 and a callback at 2 give 2.
  float LoopDuration() const {
    if (!isSequence) return duration;
    float d = 0;
    for (auto& c : children) d = std::max(d, c.at + c.tween->Total());
    for (auto& c : callbacks) d = std::max(d, c.at);
    return d;
  }
  float Total() const {
    float d = LoopDuration();
    // An endless tween counts as one loop, which keeps the sum finite. A delay of 0.5, a duration
    // of 1 and 3 loops give 3.5.
    return delay + d * (loops < 0 ? 1 : loops);
  }
};
}  // namespace detail

using detail::TweenCore;

namespace {
std::vector<std::shared_ptr<TweenCore>> gTweens;

// A standard exception from a callback is logged here, so the other tweens still get their update.
template <class F>
void Safe(const char* what, F&& f) {
  if (!f) return;
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogError(std::string("tween ") + what + " callback threw: " + e.what());
  }
}

// Render and RenderChildren call each other, which is what lets a sequence hold another sequence.
void Render(TweenCore& c, float e);

void RenderChildren(TweenCore& seq, float s, bool finished) {
  for (auto& ch : seq.children) {
    // At the end each child gets its own full length, so rounding or one long step cannot leave it
    // short of its end value.
    float ce = finished ? ch.tween->Total() : s - ch.at;
    // A child whose turn has not come is left alone, so it does not capture too early. One that
    // has begun is still rendered, at 0, when a reversed loop goes back past its start.
    if (ce < 0 && !ch.tween->begun) continue;
    Render(*ch.tween, std::clamp(ce, 0.f, ch.tween->Total()));
  }
  // The fired flag limits a callback to one run per loop. Intervals are stored here with an empty
  // function, which Safe skips.
  for (auto& cb : seq.callbacks)
    if (!cb.fired && (finished || s >= cb.at)) {
      cb.fired = true;
      Safe("sequence", cb.f);
    }
}

// Here e counts seconds from the start of the tween, delay included, and nothing happens until the
// delay is over. The order is capture, onStart, apply, onUpdate, onComplete.
void Render(TweenCore& c, float e) {
  if (c.killed || c.TargetGone()) return;
  float p = e - c.delay;
  if (p < 0) return;
  if (!c.begun) {
    c.begun = true;
    if (c.capture) c.capture(c.relative, c.from);
    Safe("start", c.onStart);
  }
  float d = c.LoopDuration();
  bool finished = false;
  int loop = 0;
  float local = 0;
  // A tween without length finishes in the first render after its delay, with t at 1. DelayedCall
  // relies on this.
  if (d <= 0) {
    finished = true;
    local = 0;
  } else {
    loop = static_cast<int>(std::floor(p / d));
    local = p - loop * d;
    // With d = 0.5, 3 loops and p = 1.2, loop is 2 and local 0.2. At p = 1.5 the division gives
    // loop 3 and local 0, so both are set back to loop 2 and local 0.5 to land on the end. The
    // small margin absorbs rounding in the summed time steps.
    if (c.loops >= 0 && (loop >= c.loops || p >= d * c.loops - 1e-6f)) {
      loop = std::max(0, c.loops - 1);
      local = d;
      finished = true;
    }
  }
  // Children keep begun, so they reuse the values captured the first time and onStart does not run
  // again, while clearing complete lets their onComplete run once more.
  if (c.isSequence && loop != c.renderedLoop) {
    // A new loop: children and callbacks play again from their start.
    for (auto& ch : c.children) ch.tween->complete = false;
    for (auto& cb : c.callbacks) cb.fired = false;
    c.renderedLoop = loop;
  }
  // Odd loops run backwards, so a Yoyo tween of 2 loops ends where it started.
  bool reverse = c.loopType == LoopType::Yoyo && (loop % 2 == 1);
  float t = d > 0 ? local / d : 1;
  if (reverse) t = 1 - t;
  if (c.isSequence) {
    // A sequence that ends on a reversed loop must leave its children at their start, so finished
    // is not passed on.
    RenderChildren(c, t * d, finished && !reverse);
  } else if (c.apply) {
    c.apply(Evaluate(c.ease, t, c.flashes));
  }
  Safe("update", c.onUpdate);
  if (finished && !c.complete) {
    // Set before the callback, so calling Complete or Kill(true) from inside it does not render
    // the tween again.
    c.complete = true;
    Safe("complete", c.onComplete);
  }
}

std::shared_ptr<TweenCore> NewCore(const Object* target, float duration) {
  auto c = std::make_shared<TweenCore>();
  c->target = target;
  if (target) c->life = target->Life();
  c->duration = std::max(0.f, duration);
  gTweens.push_back(c);
  return c;
}

template <class T, class Lerp>
TweenHandle MakeTween(const Object* target, std::function<T()> get, std::function<void(T)> set, T to,
                      float duration, Lerp lerp) {
  auto c = NewCore(target, duration);
  // Held by pointer because capture writes these values and apply, a separate closure, reads them.
  auto start = std::make_shared<T>();
  auto end = std::make_shared<T>(to);
  c->capture = [get, start, end, to](bool relative, bool from) {
    T now = get();
    // From swaps the ends: the tween runs from the given value to the current one. With 5 now and
    // a relative 2, it goes from 7 to 5.
    if (from) {
      *start = relative ? now + to : to;
      *end = now;
    } else {
      *start = now;
      *end = relative ? now + to : to;
    }
  };
  c->apply = [set, start, end, lerp](float u) { set(lerp(*start, *end, u)); };
  return TweenHandle(c);
}

float LerpF(float a, float b, float u) { return a + (b - a) * u; }
Vector3 LerpV(Vector3 a, Vector3 b, float u) { return a + (b - a) * u; }
Color LerpC(Color a, Color b, float u) { return Color::Lerp(a, b, u); }
}  // namespace

// ---------------------------------------------------------------- handle

#define CORE_OR_RETURN \
  if (!core_) return *this
// Setters on an empty handle do nothing and still return it, so a chain of calls needs no check.
TweenHandle& TweenHandle::SetEase(Ease e) {
  CORE_OR_RETURN;
  core_->ease = e;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float s) {
  CORE_OR_RETURN;
  core_->delay = std::max(0.f, s);
  return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
  CORE_OR_RETURN;
  // Negative counts become -1, which means endless, and 0 becomes 1.
  core_->loops = loops < 0 ? -1 : std::max(1, loops);
  core_->loopType = type;
  return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool unscaled) {
  CORE_OR_RETURN;
  core_->unscaled = unscaled;
  return *this;
}
TweenHandle& TweenHandle::SetId(std::string id) {
  CORE_OR_RETURN;
  core_->id = std::move(id);
  return *this;
}
TweenHandle& TweenHandle::SetFlashes(int n) {
  CORE_OR_RETURN;
  core_->flashes = n;
  return *this;
}
TweenHandle& TweenHandle::SetRelative(bool r) {
  CORE_OR_RETURN;
  core_->relative = r;
  return *this;
}
// The target jumps to the start value at the first render, not at this call.
TweenHandle& TweenHandle::From() {
  CORE_OR_RETURN;
  core_->from = true;
  return *this;
}
TweenHandle& TweenHandle::OnStart(std::function<void()> f) {
  CORE_OR_RETURN;
  core_->onStart = std::move(f);
  return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> f) {
  CORE_OR_RETURN;
  core_->onUpdate = std::move(f);
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> f) {
  CORE_OR_RETURN;
  core_->onComplete = std::move(f);
  return *this;
}
TweenHandle& TweenHandle::OnKill(std::function<void()> f) {
  CORE_OR_RETURN;
  core_->onKill = std::move(f);
  return *this;
}

TweenHandle& TweenHandle::Insert(float at, TweenHandle t) {
  CORE_OR_RETURN;
  if (!core_->isSequence || !t.core_ || t.core_ == core_ || t.core_->inSequence) {
    Debug::LogError("tween: only a free tween can be added to a sequence");
    return *this;
  }
  // From here on the sequence drives the tween: Tweens::Update skips it and removes it from
  // gTweens without running its onKill.
  t.core_->inSequence = true;
  core_->children.push_back({at, t.core_});
  return *this;
}
TweenHandle& TweenHandle::Append(TweenHandle t) {
  CORE_OR_RETURN;
  // Read before the insert, so it is the current end of the sequence. Appending A of 0.5 s puts it
  // at 0, appending B puts it at 0.5, and a Join after that also starts at 0.5.
  float at = core_->LoopDuration();
  core_->lastAppendAt = at;
  return Insert(at, std::move(t));
}
TweenHandle& TweenHandle::Join(TweenHandle t) {
  CORE_OR_RETURN;
  return Insert(core_->lastAppendAt, std::move(t));
}
TweenHandle& TweenHandle::AppendInterval(float s) {
  CORE_OR_RETURN;
  float at = core_->LoopDuration() + std::max(0.f, s);
  // The empty callback has no effect except to push the end of the sequence out to this time.
  core_->callbacks.push_back({at, nullptr});
  core_->lastAppendAt = at;
  return *this;
}
TweenHandle& TweenHandle::AppendCallback(std::function<void()> f) {
  CORE_OR_RETURN;
  float at = core_->LoopDuration();
  core_->callbacks.push_back({at, std::move(f)});
  core_->lastAppendAt = at;
  return *this;
}
TweenHandle& TweenHandle::InsertCallback(float at, std::function<void()> f) {
  CORE_OR_RETURN;
  core_->callbacks.push_back({at, std::move(f)});
  return *this;
}

// Completing renders the tween at its total length before it is marked killed. onKill is not
// called here but by the next Tweens::Update, when the core leaves the list.
void TweenHandle::Kill(bool complete) {
  if (!core_ || core_->killed) return;
  if (complete && !core_->complete) Render(*core_, core_->Total());
  core_->killed = true;
}
void TweenHandle::Complete() { Kill(true); }
void TweenHandle::Pause() {
  if (core_) core_->paused = true;
}
void TweenHandle::Play() {
  if (core_) core_->paused = false;
}
void TweenHandle::Rewind() {
  if (!core_) return;
  if (core_->begun && core_->apply && !core_->TargetGone())
    core_->apply(Evaluate(core_->ease, 0, core_->flashes));
  core_->elapsed = 0;
  core_->complete = false;
  core_->paused = true;
  // Tweens::Update removes finished tweens, so a rewound one must be put back before Play can move
  // it. The search prevents a second entry, which would advance it twice per update.
  if (!core_->killed && !core_->inSequence &&
      std::find(gTweens.begin(), gTweens.end(), core_) == gTweens.end())
    gTweens.push_back(core_);
}
bool TweenHandle::IsActive() const {
  return core_ && !core_->killed && !core_->complete && !core_->TargetGone();
}
bool TweenHandle::IsPlaying() const { return IsActive() && !core_->paused; }
bool TweenHandle::IsComplete() const { return core_ && core_->complete; }
float TweenHandle::Duration() const { return core_ ? core_->delay + core_->LoopDuration() : 0; }
float TweenHandle::Elapsed() const { return core_ ? core_->elapsed : 0; }

// ---------------------------------------------------------------- factories

TweenHandle Tween::Move(Transform* t, Vector3 to, float d) {
  return MakeTween<Vector3>(
      &t->gameObject(), [t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, to, d, LerpV);
}
TweenHandle Tween::MoveX(Transform* t, float to, float d) {
  return MakeTween<float>(
      &t->gameObject(), [t] { return t->position().x; },
      [t](float v) {
        // The position is read again at each step and just x is replaced, so another tween can
        // move y at the same time.
        auto p = t->position();
        p.x = v;
        t->SetPosition(p);
      },
      to, d, LerpF);
}
TweenHandle Tween::MoveY(Transform* t, float to, float d) {
  return MakeTween<float>(
      &t->gameObject(), [t] { return t->position().y; },
      [t](float v) {
        auto p = t->position();
        p.y = v;
        t->SetPosition(p);
      },
      to, d, LerpF);
}
TweenHandle Tween::LocalMove(Transform* t, Vector3 to, float d) {
  return MakeTween<Vector3>(
      &t->gameObject(), [t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, to, d,
      LerpV);
}
TweenHandle Tween::LocalMoveY(Transform* t, float to, float d) {
  return MakeTween<float>(
      &t->gameObject(), [t] { return t->localPosition().y; },
      [t](float v) {
        auto p = t->localPosition();
        p.y = v;
        t->SetLocalPosition(p);
      },
      to, d, LerpF);
}
TweenHandle Tween::Scale(Transform* t, Vector3 to, float d) {
  return MakeTween<Vector3>(
      &t->gameObject(), [t] { return t->localScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, to, d,
      LerpV);
}
TweenHandle Tween::Scale(Transform* t, float to, float d) { return Scale(t, Vector3{to, to, to}, d); }
// The angle is blended as a plain number, not by the shortest way: a tween from 350 to 10 turns
// back through 340 degrees.
TweenHandle Tween::Rotate(Transform* t, float deg, float d) {
  return MakeTween<float>(
      &t->gameObject(), [t] { return t->rotation(); }, [t](float v) { t->SetRotation(v); }, deg, d, LerpF);
}
TweenHandle Tween::LocalRotate(Transform* t, float deg, float d) {
  return MakeTween<float>(
      &t->gameObject(), [t] { return t->localRotation(); }, [t](float v) { t->SetLocalRotation(v); }, deg, d,
      LerpF);
}
TweenHandle Tween::PunchScale(Transform* t, Vector3 punch, float d) {
  auto base = std::make_shared<Vector3>();
  auto c = NewCore(&t->gameObject(), d);
  c->ease = Ease::Linear;
  c->capture = [t, base](bool, bool) { *base = t->localScale(); };
  c->apply = [t, base, punch](float u) {
    // The factor is 0 at both ends, so the scale returns to base. At u = 0.25 it is 0.75, and at u
    // = 0.75 it is -0.25.
    float k = std::sin(u * Mathf::PI * 2) * (1 - u);  // one damped swing
    t->SetLocalScale(*base + punch * k);
  };
  return TweenHandle(c);
}
TweenHandle Tween::Float(Object* target, std::function<float()> get, std::function<void(float)> set, float to,
                         float d) {
  return MakeTween<float>(target, std::move(get), std::move(set), to, d, LerpF);
}
TweenHandle Tween::Vec3(Object* target, std::function<Vector3()> get, std::function<void(Vector3)> set,
                        Vector3 to, float d) {
  return MakeTween<Vector3>(target, std::move(get), std::move(set), to, d, LerpV);
}
TweenHandle Tween::Col(Object* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                       float d) {
  return MakeTween<Color>(target, std::move(get), std::move(set), to, d, LerpC);
}
// There is no capture, so SetRelative and From have no effect on this tween.
TweenHandle Tween::Value(Object* target, float from, float to, float d, std::function<void(float)> onValue) {
  auto c = NewCore(target, d);
  c->ease = Ease::Linear;
  c->apply = [from, to, onValue](float u) {
    if (onValue) onValue(from + (to - from) * u);
  };
  return TweenHandle(c);
}
TweenHandle Tween::MoveOnScreen(RectTransform* rt, const RectTransform* target, float d) {
  if (!rt) return Value(nullptr, 0, 1, d, {});
  Vector2 from = rt->anchoredPosition, to = from;
  if (target) {
    // Screen pixels per canvas unit of rt's parent: the canvas matrix's scale without rt's own.
    Affine2 m = rt->CanvasMatrix();
    float k = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    float own = rt->transform().localScale().x;
    // With k = 3 and own = 1.5, unit is 2, and a gap of 100 on screen becomes 50 in
    // anchoredPosition. A zero scale falls back to 1 to avoid dividing by zero.
    float unit = k > 0 && own != 0 ? k / own : 1;
    to = from + (target->ScreenPosition() - rt->ScreenPosition()) * (1 / unit);
  }
  Ref<RectTransform> r = rt;
  // Both ends were fixed at the call, so a target that moves later is not followed.
  return Value(&rt->gameObject(), 0, 1, d, [r, from, to](float f) {
    if (r) r->anchoredPosition = from + (to - from) * f;
  });
}
// A sequence has no target, so Tween::Kill by target does not find it; use its handle or its id.
TweenHandle Tween::Sequence() {
  auto c = NewCore(nullptr, 0);
  c->isSequence = true;
  c->ease = Ease::Linear;
  return TweenHandle(c);
}
TweenHandle Tween::DelayedCall(Object* target, float seconds, std::function<void()> f) {
  auto c = NewCore(target, 0);
  c->delay = std::max(0.f, seconds);
  c->onComplete = std::move(f);
  return TweenHandle(c);
}

namespace {
// Kills the free tweens that match; completing ones may start new tweens, which are not visited.
template <class Match>
int KillWhere(Match match, bool complete) {
  int n = 0;
  for (size_t i = 0, end = gTweens.size(); i < end; ++i) {
    TweenCore* c = gTweens[i].get();
    // Children are skipped because their sequence decides when they end.
    if (c->killed || c->inSequence || !match(*c)) continue;
    if (complete) {
      auto keep = gTweens[i];  // the vector may move while callbacks run
      TweenHandle(keep).Kill(true);
    } else {
      // The core is marked and not erased, so the indexes stay valid; Tweens::Update removes it
      // later.
      c->killed = true;
    }
    ++n;
  }
  return n;
}
}  // namespace

int Tween::Kill(const Object* target, bool complete) {
  // Without this check, null would match every tween that has no target, sequences included.
  if (!target) return 0;
  return KillWhere([target](const TweenCore& c) { return c.target == target; }, complete);
}
int Tween::KillById(const std::string& id, bool complete) {
  return KillWhere([&id](const TweenCore& c) { return c.id == id; }, complete);
}
int Tween::Complete(const Object* target) { return Kill(target, true); }
int Tween::RunningCount() {
  int n = 0;
  for (auto& c : gTweens)
    if (!c->killed && !c->complete && !c->inSequence && !c->TargetGone()) ++n;
  return n;
}
bool Tween::IsTweening(const Object* target) {
  for (auto& c : gTweens)
    if (c->target == target && !c->killed && !c->complete && !c->TargetGone()) return true;
  return false;
}

void Tweens::Update() {
  // Tweens added by callbacks during this pass lie beyond n and get their first step in the next
  // update.
  size_t n = gTweens.size();
  for (size_t i = 0; i < n; ++i) {
    auto c = gTweens[i];  // a callback may add tweens and move the vector
    if (c->killed || c->inSequence || c->complete || c->TargetGone() || c->paused) continue;
    c->elapsed += c->unscaled ? Time::unscaledDeltaTime : Time::deltaTime;
    Render(*c, c->elapsed);
  }
  std::vector<std::shared_ptr<TweenCore>> ended;
  std::erase_if(gTweens, [&](const std::shared_ptr<TweenCore>& c) {
    bool gone = c->killed || c->inSequence || c->complete || c->TargetGone();
    if (gone && !c->inSequence) ended.push_back(c);
    return gone;
  });
  // Called after the list is settled, since onKill may start new tweens. It runs for tweens that
  // completed or lost their target as well as for killed ones.
  for (auto& c : ended) Safe("kill", c->onKill);
}

// Drops the tweens without running onKill.
void Tweens::Clear() { gTweens.clear(); }

}  // namespace sw
