// The magic meter and wand: the meter fill from matches, the wand's choice and its trails.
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
#include "board/SortingOrders.h"
#include "boosters/BoosterTiming.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerUpSupport.h"
#include "platform/GameRandom.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "play/BoosterTable.h"
#include "play/GameManager.h"
#include "play/MoveObjectWithAnimation.h"
#include "play/ObjectFocus.h"
#include "play/ObjectPooling.h"
#include "services/DeveloperMode.h"
#include "services/Toast.h"

namespace sw {

using namespace powerups;

// ---------------------------------------------------------------------------------------------------
// Magic meter and wand

MagicBooster::MagicBooster(PowerUpManager& owner) : Booster(owner, BoosterRow(BoosterKind::Magic)) {
  excludesOthers = true;
}

// The stored value is kept as given; only the picture is limited to 0..1. The meter picture may be
// absent, and the fill still counts.
void MagicBooster::SetFill(float f) {
  fill_ = f;
  if (meterFill) meterFill->fillAmount = std::clamp(f, 0.f, 1.f);
}

// The old tween is killed first because it loops without end, so a second start would leave two
// tweens driving the same scale.
void MagicBooster::StartPulse() {
  if (!meter) return;
  pulse_.Kill();
  pulse_ = Tween::Scale(&meter->transform(), 1.1f, 1).SetLoops(-1, LoopType::Yoyo);
}

// Killing the tween leaves the meter at whatever size it had reached, up to 1.1, so the scale is
// put back to 1 by hand.
void MagicBooster::StopPulse() {
  pulse_.Kill();
  if (meter) meter->transform().SetLocalScale({1, 1, 1});
}

// A first run stores 0 (locked) under the lock key. Only a stored 1 changes the look; otherwise
// the pictures stay grey and the lock stays up.
void MagicBooster::Restore(bool) {
  const char* lock = row_.lockKey;
  if (!Prefs::HasKey(lock)) Prefs::SetInt(lock, 0);
  if (Prefs::GetInt(lock) == 1) UnlockLook();
}

void MagicBooster::UnlockLook() {
  // The greyed-out material: the three pictures are drawn grey while locked.
  for (Image* img : {frame.get(), meterFill.get(), icon.get()})
    if (img) {
      // Only the tint is lifted: each picture keeps its own opacity, which plain white would
      // overwrite.
      float a = img->color.a;
      img->color = Color::white();
      img->color.a = a;
    }
  SetActive(lockItem.get(), false);
}

// The booster is owned by the controller that runs its routines, so it outlives them.
Routine MagicBooster::MeterStep() {
  // One step adds 1/sliderFillCount over half a second, counted from the fill at the start. With a
  // sliderFillCount of 5, a fill of 0.4 climbs to 0.6. The clamp keeps a long last frame from
  // adding more than that share.
  float s = Fill();
  float elapsed = 0;
  while (true) {
    co_await NextFrame{};
    elapsed += Time::deltaTime;
    SetFill(s + std::clamp(elapsed / 0.5f, 0.f, 1.f) / static_cast<float>(sliderFillCount));
    if (elapsed >= 0.5f) break;
  }
  if (Fill() >= 1 && !charged) {
    charged = true;
    StartPulse();
  }
}

// Matches add nothing while the booster is locked, while the wand is working or once the meter is
// full, so a full meter does not store up a second charge.
void MagicBooster::FillStep() {
  if (Prefs::GetInt(row_.lockKey) != 1 || running || charged) return;
  owner_.StartCoroutine(MeterStep());
}

void MagicBooster::SendTrail(Vector3 position) {
  // Counted before the checks, so the number includes requests that show no trail. Trails fly only
  // after the first wand press has set kMagicMsgKey, and not while the meter is charged.
  ++trailsRequested;
  if (Prefs::GetInt(kMagicMsgKey) != 1 || charged) return;
  ObjectPooling* pool = SceneContext::Of<ObjectPooling>(owner_.context.get());
  GameObject* trail = pool ? pool->GetTrailEffectObject() : nullptr;
  if (!trail) return;
  trail->transform().SetPosition(position);
  // A pooled trail may come back shrunk by the landing tween below, so scale and rotation are
  // reset before it is shown again.
  trail->transform().SetLocalScale({1, 1, 1});
  trail->transform().SetRotation(0);
  trail->SetActive(true);
  Vector3 to = meter ? WorldOf(meter.get()) : Vector3{};
  Ref<GameObject> tr = trail;
  owner_.StartCoroutine(MoveObjectWithAnimation::MoveObject(
      trail, to.x, to.y, 1, 0, MoveObjectWithAnimation::AnimationType::EaseOut,
      [tr] {
        if (!tr) return;
        Tween::Scale(&tr->transform(), 0.f, 0.1f).SetEase(Ease::OutSine);
        tr->SetActive(false);
      },
      false));
}

// A full meter survives a restart with its charge; a partly filled one goes back to empty.
void MagicBooster::Restart() {
  if (Fill() < 1) {
    charged = false;
    SetFill(0);
  }
}

// Refused while the board is being dealt again.
bool MagicBooster::BlockedByOthers() const { return owner_.shuffle().Running(); }

// The order decides which reason is reported: a locked booster says Locked even though it is also
// uncharged, and the shared checks come last.
BoosterRefusal MagicBooster::WhyNot() const {
  if (Prefs::GetInt(row_.lockKey) == 0) return BoosterRefusal::Locked;
  if (!charged) return BoosterRefusal::NotCharged;
  return Booster::WhyNot();
}

void MagicBooster::Press(bool) {
  if (Prefs::GetInt(row_.lockKey) == 0) {
    ShowLockMessage();
    return;
  }
  if (!charged) return;
  // Click may return without firing, so running is compared before and after it. When it goes from
  // false to true, sliderFillCount grows by 3: from 5 to 8, for example, each later step adds
  // 0.125 instead of 0.2.
  bool busy = running;
  Click();
  // Only a wand that fires makes the next charge longer: a refused press costs nothing.
  if (!busy && running) sliderFillCount += 3;
}

// The wand's press always clicks; the first one also ends its teaching.
void MagicBooster::Click() {
  BoardFeedback::Play("btnClick");
  GameManager* gm = owner_.Level();
  // Ends the teaching that Reveal began: the timer starts and the input lock taken there is
  // released. This comes before the refusal check, so even a refused press cannot leave the board
  // locked.
  if (Prefs::GetInt(kMagicMsgKey) == 0) {
    Prefs::SetInt(kMagicMsgKey, 1);
    if (gm) gm->startTimer = true;
    InputLock::Release(InputHolder::kMagicTutorial);
    if (meter)
      if (auto* focus = meter->GetComponent<ObjectFocus>(); focus && focus->isFocused())
        focus->DisableFocus();
  }
  if (Booster::WhyNot() != BoosterRefusal::None) return;
  Fire();
}

void MagicBooster::Fire() {
  if (auto* reg = SceneContext::Near<DragAndDropObject>(owner_)) reg->ModelOutOfStep("the wand");
  GameManager* gm = owner_.Level();
  items.clear();
  m_sprite.reset();
  // The kind the others are turned into. Items already of this kind are not collected below; the
  // first one found only lends its picture.
  m_itemName = owner_.GetHighestShowObjectInFrame().first;
  // A hidden item shows its picture through its mask, so the picture is read from there.
  auto identity = [](ItemReferance* ir) -> SpritePtr {
    if (ir->isHiddenItem && ir->spriteMask) return ir->spriteMask->sprite;
    return ir->spriteRenderer ? ir->spriteRenderer->sprite : nullptr;
  };
  // The first pass collects other kinds that sit in a slot. Only if there are none does the second
  // pass collect those without a slot.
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
    // Nothing to repaint: the press is refused and costs nothing; the charge waits for a board with
    // another kind on it.
    Toast::Show("All objects are same!");
    return;
  }
  // Set here and not in the routine, because Press reads it as soon as Click returns to tell
  // whether the wand fired.
  running = true;
  owner_.DisablePowerUPBtn();
  InputLock::Take(InputHolder::kMagic);
  FindObjects();
}

// Takes whole kinds, largest first, until sameItemGenerateCount is reached, at most kFrameSlots
// items from each. With limits of 6 and 3 and kinds of 4, 2 and 1 items, it takes 3, then 2. If a
// loose item tops the second kind up to 3, it stops at 6; otherwise the third kind is taken too.
void MagicBooster::FindObjects() {
  GameManager* gm = owner_.Level();
  std::vector<std::pair<std::string, std::vector<Ref<ItemReferance>>>> groups;
  for (auto& [n, r] : items) {
    auto it = std::find_if(groups.begin(), groups.end(), [&n = n](auto& g) { return g.first == n; });
    if (it == groups.end())
      groups.push_back({n, {r}});
    else
      it->second.push_back(r);
  }
  int count = 0;
  std::map<std::string, std::vector<Ref<ItemReferance>>> chosen;
  while (count < sameItemGenerateCount && !groups.empty()) {
    auto best = groups.begin();
    // The comparison is strict, so of two equally large kinds the one met first wins.
    for (auto it = groups.begin(); it != groups.end(); ++it)
      if (it->second.size() > best->second.size()) best = it;
    auto members = best->second;
    if (members.size() > kFrameSlots) members.resize(kFrameSlots);
    auto& dest = chosen[best->first];
    for (auto& m : members) dest.push_back(m);
    if (members.size() < kFrameSlots && gm) {
      for (auto& r : gm->GoodsItemsObject) {
        if (dest.size() >= kFrameSlots) break;
        ItemReferance* ir = r.get();
        if (!Alive(ir) || (ir->dragAndDrop && ir->dragAndDrop->itemPlacedSlot)) continue;
        std::string n = ir->IdentityName();
        if (n == m_itemName || n != best->first) continue;
        // When the second pass of Fire filled the list, the group itself is made of loose items,
        // and this search would otherwise add them twice.
        if (std::find(dest.begin(), dest.end(), r) == dest.end()) dest.push_back(r);
      }
    }
    count += static_cast<int>(dest.size());
    // Erased last, since the name is still read through best in the search above. Each kind leaves
    // the list once used, which also ends the loop when the kinds run out.
    groups.erase(best);
  }
  tempIRef.clear();
  // The map is sorted by name, so the trails leave in name order, not in order of group size.
  for (auto& [n, list] : chosen)
    for (auto& r : list) tempIRef.push_back(r);
  owner_.StartCoroutine(Firing());
}

static GameObject* DefaultMagicTrail(Transform* parent) {
  auto* go = GameObject::Create("MagicTrail", parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Emoji("sparkles", "\xE2\x9C\xA8", 80);
  r->sortingOrder = SortingOrder::kBoosterFlight;
  return go;
}

Routine MagicBooster::Firing() {
  Vector3 from = meter ? WorldOf(meter.get()) : Vector3{};
  // The routine waits between trails, so it walks its own copy and a change to tempIRef cannot
  // disturb the loop.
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
      // Not awaited: the flights overlap, starting kWandStep apart. With six items the last leaves
      // about 0.5 s after the first.
      owner_.StartCoroutine(TrailFlight(trail, r, from, to));
    } else if (trail) {
      Destroy(trail);
    }
    co_await Seconds{BoosterTiming::kWandStep};
  }
  OnComplete();
}

// Flies straight to the target with a sideways sine sway, then repaints the item. With a
// waveFrequency of 2, the sway is widest a quarter of the way along and back on the line at half.
// If the trail is destroyed in flight, the item keeps its picture.
Routine MagicBooster::TrailFlight(Ref<GameObject> trail, Ref<ItemReferance> item, Vector3 from, Vector3 to) {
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
  // The loop ends without drawing the final point, so the trail is put exactly on its target.
  if (trail) trail->transform().SetPosition(to);
  if (ItemReferance* ir = item.get(); ir && Alive(ir) && m_sprite) {
    if (ir->isHiddenItem && ir->spriteMask)
      ir->spriteMask->sprite = m_sprite;
    else if (ir->spriteRenderer)
      ir->spriteRenderer->sprite = m_sprite;
  }
  if (trail) {
    Ref<GameObject> t = trail;
    Wait(&owner_, BoosterTiming::kWandTrailFade, [t] {
      if (t) Destroy(t.get());
    });
  }
  // An item in a frame has its frame checked after each repaint, so the match can be found as soon
  // as the last item needed has changed.
  if (ItemReferance* ir = item.get(); ir && ir->dragAndDrop && ir->dragAndDrop->itemPlacedSlot)
    if (auto* slot = ir->dragAndDrop->itemPlacedSlot->GetComponent<ItemDropSlot>())
      if (FrameMatch3* f = slot->frame()) f->CheckForMatch();
  co_await Seconds{BoosterTiming::kWandMatchCheck};
}

void MagicBooster::OnComplete() {
  StopPulse();
  charged = false;
  SetFill(0);
  ReleaseInput(InputHolder::kMagic);
  running = false;
  owner_.EnablePowerUPBtn();
}

static GameObject* DefaultMagicObject(Transform* parent) {
  auto* go = GameObject::Create("MagicObject", parent);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Emoji("wand", "\xF0\x9F\xAA\x84", 200);
  r->sortingOrder = SortingOrder::kBoosterFlight;
  return go;
}

// Unlocks the booster and, after a short wait, hands over a full first charge without any matches.
// The teaching part at the end does not wait for that: it runs at once.
void MagicBooster::Reveal() {
  if (Prefs::GetInt(row_.lockKey) == 0) {
    UnlockLook();
    Prefs::SetInt(row_.lockKey, 1);
  }
  // The delayed steps hold a reference to the controller and reach the booster through it, so they
  // do nothing if the controller is gone by then.
  Ref<PowerUpManager> self = &owner_;
  Wait(&owner_, BoosterTiming::kMagicUnlock, [self] {
    if (!self) return;
    MagicBooster* p = &self->magic();
    GameObject* go = p->magicObject ? p->magicObject(nullptr) : DefaultMagicObject(nullptr);
    auto finish = [self] {
      if (!self) return;
      MagicBooster& m = self->magic();
      m.SetFill(1);
      m.charged = true;
      m.StartPulse();
    };
    if (!go) return finish();
    go->transform().SetPosition({0, 0, 0});
    go->transform().SetLocalScale({0, 0, 1});
    Transform* t = &go->transform();
    Vector3 to = p->meter ? WorldOf(p->meter.get()) : Vector3{};
    Ref<GameObject> g = go;
    auto seq = Tween::Sequence();
    // The wand pops up, rests, then shrinks while flying to the meter: 0.3 + 0.15 + 0.3 + 0.3 =
    // 1.05 s. The charge is given only when this ends.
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
  if (Prefs::GetInt(kMagicMsgKey) == 0) {
    // The board waits for the player to read the charge message and press the wand.
    InputLock::Take(InputHolder::kMagicTutorial);
    if (meter)
      if (auto* focus = meter->GetComponent<ObjectFocus>())
        focus->EnableFocus("Create 5 sets of 3 combos to charge the booster and activate it.", true);
  } else {
    // With the teaching already done, Click will not start the timer, so it is started here.
    if (GameManager* gm = owner_.Level()) gm->startTimer = true;
  }
}

}  // namespace sw
