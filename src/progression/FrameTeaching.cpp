/*
 * Shows queued one-line teachings on a banner, one at a time. LevelStarted scans the level, drops
 * the kinds already stored as taught and replaces the queue. Update then does the rest frame by
 * frame: with `showing` empty it waits for a free board and takes the front kind, and with it set
 * it runs the fade, stores the kind as taught and hides the banner at the end. Show and Hide are
 * the only switches between those two states.
 */
#include "progression/FrameTeaching.h"

#include <algorithm>

#include "board/InputLock.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "progression/OnBording.h"
#include "progression/PanelLooks.h"
#include "progression/SceneTransition.h"
#include "services/LocalizationManager.h"

namespace sw {

using namespace PanelLooks;

namespace {

struct KindInfo {
  FrameKind kind;
  const char* name;
  const char* key;
  const char* emoji;
};
// Rows must stay in the order of the FrameKind values, because Info uses the enum value as the
// index.
constexpr KindInfo kInfo[] = {
    {FrameKind::ChainLock, "chain", "teach_chain", "\xE2\x9B\x93\xEF\xB8\x8F"},
    {FrameKind::Curtain, "curtain", "teach_curtain", "\xF0\x9F\xAA\x9F"},
    {FrameKind::Moving, "moving", "teach_moving", "\xE2\x86\x94\xEF\xB8\x8F"},
    {FrameKind::Falling, "falling", "teach_falling", "\xE2\xAC\x87\xEF\xB8\x8F"},
    {FrameKind::Bucket, "bucket", "teach_bucket", "\xF0\x9F\xAA\xA3"},
    {FrameKind::Hidden, "hidden", "teach_hidden", "\xE2\x9D\x93"},
    {FrameKind::Rope, "rope", "teach_rope", "\xF0\x9F\xAA\xA2"},
};
const KindInfo& Info(FrameKind k) { return kInfo[static_cast<int>(k)]; }

// Built from the kind's name, so renaming a kind in the table would make players see its teaching
// again.
std::string StoredKey(FrameKind k) { return std::string("FrameTaught_") + Info(k).name; }

}  // namespace

// Collects flags first and lists them afterwards, so a kind found on many frames appears once and
// the result follows kFrameKinds, not the level's layout. A level with two moving frames and a
// chained one gives ChainLock, Moving.
std::vector<FrameKind> FrameKindsIn(const LevelTemplate& level) {
  bool has[std::size(kFrameKinds)] = {};
  auto mark = [&](FrameKind k) { has[static_cast<int>(k)] = true; };
  auto items = [&](const ItemDef& item) {
    if (item.isHiddenItem) mark(FrameKind::Hidden);
    if (item.isRopeLock) mark(FrameKind::Rope);
  };
  for (const FrameDef& f : level.frames) {
    if (f.isFrameBlocked) mark(FrameKind::ChainLock);
    if (f.isFrameCurtain) mark(FrameKind::Curtain);
    if (f.isMoveHorizontal || f.isMoveVertical) mark(FrameKind::Moving);
    if (f.isFrameDistroy) mark(FrameKind::Falling);
    // Layers can hold empty places, so each item is tested before it is read.
    for (const auto& layer : f.layers)
      for (const auto& item : layer)
        if (item) items(*item);
  }
  // A bucket can mark several kinds: itself, Moving when it travels, and whatever its items carry.
  for (const BucketDef& b : level.buckets) {
    mark(FrameKind::Bucket);
    if (b.isMoveHorizontal || b.isMoveVertical) mark(FrameKind::Moving);
    for (const ItemDef& item : b.items) items(item);
  }
  std::vector<FrameKind> out;
  for (FrameKind k : kFrameKinds)
    if (has[static_cast<int>(k)]) out.push_back(k);
  return out;
}

const char* FrameKindName(FrameKind kind) { return Info(kind).name; }
const char* TeachingKey(FrameKind kind) { return Info(kind).key; }

bool FrameTeaching::Taught(FrameKind kind) { return Prefs::GetInt(StoredKey(kind), 0) == 1; }

void FrameTeaching::LevelStarted(const LevelTemplate& level) {
  std::vector<FrameKind> fresh;
  for (FrameKind k : FrameKindsIn(level))
    if (!Taught(k)) fresh.push_back(k);
  FrameTeaching* t = instance.get();
  // Nothing to teach and no banner yet: the canvas is not built. An existing banner still goes on,
  // so that an empty list clears the old queue.
  if (!t && fresh.empty()) return;
  if (!t) t = Build();
  // A new level: what the last one still had waiting is asked again by this one's own kinds.
  t->waiting = std::move(fresh);
}

void FrameTeaching::Awake() { instance = this; }

void FrameTeaching::OnDestroy() {
  // Clears the reference only if it is still this object's own, so a late destroy does not drop a
  // newer controller.
  if (instance.get() == this) instance.reset();
}

void FrameTeaching::Update() {
  // Unscaled time keeps the fades and the reading time the same when game time is slowed or
  // stopped.
  float dt = Time::unscaledDeltaTime;
  if (showing) {
    // A panel or a tutorial took the board: the teaching makes way at once, and comes again once the
    // board is free unless it was up long enough to be read.
    if (InputLock::Held()) {
      // Goes back to the front, so the interrupted teaching returns before the others.
      if (!seen_) waiting.insert(waiting.begin(), *showing);
      return Hide();
    }
    shownFor_ += dt;
    // Stored as soon as the time is reached, not when the banner ends, so quitting or an
    // interruption after that does not bring the teaching back.
    if (!seen_ && shownFor_ >= kSeenSeconds) {
      seen_ = true;
      Prefs::SetInt(StoredKey(*showing), 1);
    }
    // The smallest of full, fade-in and fade-out wins: at 0.1 s it is 0.1 / 0.25 = 0.4, in the
    // middle 1, and at 3.4 s again about 0.4. Past 3.5 s the last term turns negative, hence the
    // clamp below.
    float a = std::min({1.f, shownFor_ / kFadeSeconds, (kShowSeconds - shownFor_) / kFadeSeconds});
    if (CanvasGroup* g = group.get()) g->alpha = std::max(0.f, a);
    if (shownFor_ >= kShowSeconds) Hide();
    return;
  }
  if (waiting.empty()) return;
  if (InputLock::Held()) return;
  if (SceneTransition* st = SceneTransition::Instance.get();
      st && (st->isTransitioning() || st->isCovering()))
    return;
  if (OnBording* ob = OnBording::Current(); ob && ob->isTutorialActive) return;
  // Taken from the queue only after every check above has passed, so a blocked frame loses
  // nothing.
  FrameKind next = waiting.front();
  waiting.erase(waiting.begin());
  // Asked again here because the kind may have been stored since it was queued, for example when a
  // new level started while its banner was still up. Such a kind is dropped, and the next one gets
  // its turn on a later frame.
  if (!Taught(next)) Show(next);
}

void FrameTeaching::Show(FrameKind kind) {
  showing = kind;
  shownFor_ = 0;
  seen_ = false;
  if (Text* t = line.get()) {
    t->text = LocalizationManager::TextOr(Info(kind).key, "");
    LocalizationManager::UseLanguageFont(t);
  }
  if (Image* i = icon.get())
    i->sprite = Emoji((std::string("teach_") + Info(kind).name).c_str(), Info(kind).emoji);
  // Transparent before it is switched on, so the banner does not flash at the alpha left by the
  // last showing.
  if (CanvasGroup* g = group.get()) g->alpha = 0;
  if (GameObject* b = banner.get()) b->SetActive(true);
  Debug::LogVerbose(std::string("frame teaching: ") + Info(kind).name);
}

// Leaves the queue alone; with `showing` empty, the next Update can start the following kind.
void FrameTeaching::Hide() {
  showing.reset();
  if (GameObject* b = banner.get()) b->SetActive(false);
}

FrameTeaching* FrameTeaching::Build() {
  auto* canvasGo = GameObject::Create("FrameTeachingCanvas");
  canvasGo->AddComponent<RectTransform>();
  auto* canvas = canvasGo->AddComponent<Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvas->sortingOrder = 1;  // over the heads-up display, under the panels' canvases
  canvas->receivesPresses = false;
  // The controller sits on the canvas object, not on the banner, so hiding the banner does not
  // switch off the object whose Update must bring it back.
  auto* t = canvasGo->AddComponent<FrameTeaching>();
  // Over the magic meter, just above the booster bar: the shelves (a mover's row at the top, the
  // floor's at the bottom) stay in sight while it shows.
  auto* b = Ui("FrameTeaching", T(canvasGo), {0, 290}, {1000, 150}, {0.5f, 0});
  Pic(b, ButtonPicture("teachFrameBack", kCream, kWoodDark))->raycastTarget = false;
  auto* icon = Ui("Icon", T(b), {-420, 0}, {100, 100});
  // Only a starting picture; Show sets the one for its kind.
  Image* iconImg = Pic(icon, Emoji("teach_chain", kInfo[0].emoji));
  iconImg->raycastTarget = false;
  Text* text = Dynamic(Ui("Text", T(b), {60, 0}, {820, 126}), 44, kInk, Color::clear(), 0);
  text->raycastTarget = false;
  auto* group = b->AddComponent<CanvasGroup>();
  group->alpha = 0;
  group->blocksRaycasts = false;
  group->interactable = false;
  b->SetActive(false);
  t->banner = b;
  t->group = group;
  t->line = text;
  t->icon = iconImg;
  return t;
}

}  // namespace sw
