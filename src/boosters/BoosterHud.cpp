/*
 * Builds the boosters' on-screen objects in code and hands them to the boosters and panels that
 * drive them. Build makes the freeze look, buttons, magic meter, lock notices and reveal panel on
 * one canvas, then calls the controller's Start once they are wired. Presses run the other way:
 * button listeners call Press or PowerUpLockClick on the controller. The wand's tile is tied to
 * the meter, whose lock picture it watches every frame. The purchase panel has its own canvas and
 * is reused by later builds, while revealPanel points to the latest reveal panel built.
 */
#include "boosters/BoosterHud.h"

#include <algorithm>
#include <cmath>

#include "board/DefaultItemPack.h"
#include "board/Palette.h"
#include "board/SortingOrders.h"
#include "boosters/FrostEffect.h"
#include "boosters/NewItemCollectAnimation.h"
#include "boosters/PowerUpManager.h"
#include "boosters/PowerupPurchasePanel.h"
#include "platform/Animator.h"
#include "platform/Render.h"
#include "platform/Tween.h"
#include "play/BoosterTable.h"
#include "play/ObjectFocus.h"
#include "services/LocalizationManager.h"
#include "services/ToastManager.h"

namespace sw {

namespace {

// Positions are offsets from the anchor, which is the parent's centre unless another is given.
// {0.5, 0} places an object from the bottom edge and {0.5, 1} from the top.
GameObject* Ui(const std::string& name, Transform* parent, Vector2 at, Vector2 size,
               Vector2 anchor = {0.5f, 0.5f}) {
  return CreateUiObject(name, parent, at, size, anchor);
}
Image* Pic(GameObject* go, SpritePtr s, Color c = Color::white()) { return AddUiImage(go, std::move(s), c); }
Text* Label(GameObject* go, const std::string& text, int size, Color color = Color::white(),
            Color outline = Palette::kInk) {
  return AddUiText(go, text, size, color, TextAnchor::MiddleCenter, outline, 3);
}
// The hint animation of a button: "start" pulses it, "stop" puts it back.
Animator* Hint(GameObject* button) {
  auto* a = button->AddComponent<Animator>();
  // Unscaled time keeps the hint moving when the game's time scale is lowered or set to zero.
  a->updateMode = AnimatorUpdateMode::UnscaledTime;
  // As t goes from 0 to 1 the scale makes one full wave and the tilt two, so the loop joins
  // without a jump. At t = 0.25 the scale is at its peak of 1.12 and the tilt is back at 0; at t =
  // 0.125 the tilt is at its peak of 8.
  a->AddState("start", 0.9f, true, [](GameObject& g, float t) {
    float s = 1 + 0.12f * std::sin(t * 6.2831853f);
    g.transform().SetLocalScale({s, s, 1});
    g.transform().SetLocalRotation(8 * std::sin(t * 12.566f));
  });
  // "start" can be left at any point of its wave, so this state writes the resting scale and
  // rotation back. Without it the button would stay enlarged or tilted.
  a->AddState("stop", 0.05f, false, [](GameObject& g, float) {
    g.transform().SetLocalScale({1, 1, 1});
    g.transform().SetLocalRotation(0);
  });
  return a;
}
// The notice starts inactive and with alpha 0, so showing it takes both activating it and raising
// the alpha. It blocks no raycasts, which leaves the buttons beneath it usable while it is up.
CanvasGroup* LockToast(Transform* parent, const std::string& name, const std::string& text) {
  auto* go = Ui(name, parent, {0, 0}, {760, 130});
  Pic(go, Sprite::RoundedRect("toastBg", 96, 64, 28, {0.2f, 0.12f, 0.06f, 0.9f}))->type = ImageType::Sliced;
  auto* g = go->AddComponent<CanvasGroup>();
  g->alpha = 0;
  g->blocksRaycasts = false;
  Label(Ui("Text", &go->transform(), {0, 0}, {740, 120}), text, 46);
  go->SetActive(false);
  return g;
}

struct Made {
  Button* button;
  GameObject* lock;
  Text* count;
  GameObject* freeTag;
  Animator* hint;
};

// The button and its lock are siblings under one root, so the lock can show while the button is
// hidden. Scaling the root resizes both. Without a badge the count, free tag and lock stay null
// because Made is value-initialised, and callers must not use them.
Made BoosterButton(Transform* slot, const std::string& key, const std::string& emoji, bool withBadge) {
  Made m{};
  auto* root = Ui(key + "Booster", slot, {0, 0}, {210, 210});
  auto* btnGo = Ui(key + "Btn", &root->transform(), {0, 0}, {210, 210});
  Pic(btnGo,
      Sprite::RoundedRect("boosterBg", 96, 96, 30, Palette::kButtonWood, Palette::kButtonWoodDark, 5, true))
      ->type = ImageType::Sliced;
  // Pictures on top of the button give up their raycasts so that a press lands on the button
  // itself.
  Pic(Ui("Icon", &btnGo->transform(), {0, 8}, {140, 140}), Sprite::Emoji(key + "Icon", emoji, 128))
      ->raycastTarget = false;
  m.button = btnGo->AddComponent<Button>();
  btnGo->AddComponent<ObjectFocus>();
  m.hint = Hint(btnGo);
  if (withBadge) {
    auto* badge = Ui("CountBadge", &btnGo->transform(), {78, 78}, {84, 84});
    Pic(badge, Sprite::Circle("badge", 84, {0.85f, 0.18f, 0.15f, 1}))->raycastTarget = false;
    m.count = Label(Ui("Count", &badge->transform(), {0, 2}, {84, 84}), "0", 44);
    auto* tag = Ui("FreeTag", &btnGo->transform(), {0, -92}, {150, 56});
    Pic(tag, Sprite::RoundedRect("freeTag", 64, 32, 14, {0.2f, 0.65f, 0.25f, 1}))->type = ImageType::Sliced;
    LocalizationManager::UseLanguageFont(Label(Ui("Text", &tag->transform(), {0, 0}, {150, 56}),
                                               LocalizationManager::TextOr("free", "Free"), 34));
    tag->SetActive(false);
    m.freeTag = tag;
    auto* lock = Ui(key + "UnlockObject", &root->transform(), {0, 0}, {210, 210});
    Pic(lock,
        Sprite::RoundedRect("lockBg", 96, 96, 30, Palette::kLockGrey, {0.35f, 0.35f, 0.38f, 1}, 5, true))
        ->type = ImageType::Sliced;
    Pic(Ui("Icon", &lock->transform(), {0, 8}, {140, 140}), Sprite::Emoji(key + "Icon", emoji, 128),
        {0.5f, 0.5f, 0.5f, 0.6f})
        ->raycastTarget = false;
    Pic(Ui("Padlock", &lock->transform(), {62, 62}, {90, 90}),
        Sprite::Emoji("padlock", "\xF0\x9F\x94\x92", 96))
        ->raycastTarget = false;
    // The lock is a button of its own, so a press on a locked booster can be answered with a
    // notice instead of using the booster.
    lock->AddComponent<Button>();
    lock->SetActive(false);
    m.lock = lock;
  }
  return m;
}

// The magic wand's tile follows the magic meter's lock: while the meter is locked the tile is grey with
// a padlock, like the other locked boosters, so it does not look ready to use.
class WandLockLook : public Component {
 public:
  Ref<GameObject> meterLock;  // the meter's lock picture, shown while magic is locked
  Ref<Image> tile, icon;
  Ref<GameObject> padlock;
  SpritePtr openSprite, lockedSprite;
  void LateUpdate() override {
    bool locked = meterLock && meterLock->activeSelf();
    // applied_ forces the first pass. The padlock is created visible and shownLocked_ starts as
    // false, so with an unlocked meter a plain comparison would see no change and leave the
    // padlock on the tile. After that, work is done only when the lock changes.
    if (locked == shownLocked_ && applied_) return;
    applied_ = true;
    shownLocked_ = locked;
    if (tile) tile->sprite = locked ? lockedSprite : openSprite;
    if (icon) icon->color = locked ? Color{0.5f, 0.5f, 0.5f, 0.6f} : Color::white();
    if (padlock) padlock->SetActive(locked);
  }

 private:
  bool shownLocked_ = false, applied_ = false;
};

Transform* SlotOrMake(Transform* canvas, const std::string& name, Vector2 at, Vector2 size) {
  // A scene may bring its own slot, either directly under the canvas or inside one of the canvas's
  // children. Only when neither search finds the name is a slot made, anchored at the bottom
  // centre, so a second build on the same canvas finds the first one's slot.
  if (Transform* t = canvas->Find(name)) return t;
  for (Transform* ch : canvas->children())
    if (Transform* t = ch->Find(name)) return t;
  return &Ui(name, canvas, at, size, {0.5f, 0})->transform();
}
// A look designed at `design` size, shrunk uniformly (never enlarged) to fit its slot.
void FitToSlot(GameObject* look, Transform* slot, Vector2 design) {
  auto* rt = slot->gameObject().GetComponent<RectTransform>();
  // A slot without a usable size leaves the look at its own scale; dividing a zero width through
  // would shrink it to nothing.
  if (!rt || rt->sizeDelta.x <= 0 || rt->sizeDelta.y <= 0) return;
  // The tighter side decides and 1 is the ceiling. A 210 by 210 look in a 105 by 210 slot gets
  // min(1, 0.5, 1) = 0.5, while in a 300 by 300 slot it stays at 1.
  float k = std::min({1.f, rt->sizeDelta.x / design.x, rt->sizeDelta.y / design.y});
  look->transform().SetLocalScale({k, k, 1});
}
}  // namespace

void BoosterHud::InstallToast() { ToastManager::CreateGameToast(); }

void BoosterHud::OpenRevealPanel(const std::string& title, SpritePtr pic, GameObject* target,
                                 std::function<void()> cb, const std::string& name, const std::string& what) {
  // With no reveal panel the callback runs at once, so whatever waits for the reveal to finish
  // still goes on. When there is a panel, the callback is handed over to it and is not called
  // here.
  if (NewItemCollectAnimation* r = revealPanel.get())
    r->NewItemCollectPanelOpen(title, std::move(pic), target, std::move(cb), name, what);
  else if (cb)
    cb();
}

namespace {
// How each booster's button looks: its picture, the name its objects take, its title without a
// translation.
struct BoosterLook {
  const char* emoji;
  const char* objectName;
  const char* title;
};
// AddTime has no button look and gets empty strings. It is listed as its own case instead of under
// a default, so a compiler that warns about unhandled enum values can still point out a new kind.
BoosterLook LookOf(BoosterKind kind) {
  switch (kind) {
    case BoosterKind::Magnet:
      return {"\xF0\x9F\xA7\xB2", "Magnet", "Magnet"};
    case BoosterKind::Shuffle:
      return {"\xF0\x9F\x94\x80", "Shuffle", "Shuffle"};
    case BoosterKind::TimeFreeze:
      return {"\xE2\x9D\x84\xEF\xB8\x8F", "Freeze", "Time Freeze"};
    case BoosterKind::Magic:
      return {"\xF0\x9F\xAA\x84", "Magic", "Magic Wand"};
    case BoosterKind::AddTime:
      break;
  }
  return {"", "", ""};
}

// The wand's tile: grey with a padlock while the meter is locked.
WandLockLook* WandLook(GameObject* tileGo) {
  auto* look = tileGo->AddComponent<WandLockLook>();
  look->tile = tileGo->GetComponent<Image>();
  // The open look is whatever picture the tile carries now, so this must run after BoosterButton
  // has given the tile its sprite and before anything greys it.
  look->openSprite = look->tile ? look->tile->sprite : nullptr;
  look->lockedSprite =
      Sprite::RoundedRect("lockBg", 96, 96, 30, Palette::kLockGrey, {0.35f, 0.35f, 0.38f, 1}, 5, true);
  // Found by the name "Icon" that BoosterButton gives the picture. Renaming it there would leave
  // the icon coloured while the tile is grey.
  if (Transform* icon = tileGo->transform().Find("Icon"))
    look->icon = icon->gameObject().GetComponent<Image>();
  auto* padlock = Ui("WandLock", &tileGo->transform(), {62, 62}, {90, 90});
  Pic(padlock, Sprite::Emoji("padlock", "\xF0\x9F\x94\x92", 96))->raycastTarget = false;
  look->padlock = padlock;
  return look;
}

// The frozen look and the countdown, behind the buttons.
void BuildFreezeLook(PowerUpManager* pm, Transform* canvas) {
  // The frozen look and the countdown sit behind the buttons.
  auto* frozen = Ui("FreezeBaseImage", canvas, {0, 0}, {1080, 1920});
  frozen->GetComponent<RectTransform>()->Stretch();
  // A frosty rim over a light tint: the board stays readable while it is frozen.
  auto* frozenImg = Pic(
      frozen, Sprite::RoundedRect("frost", 96, 96, 8, {0.7f, 0.88f, 1, 0.22f}, {0.85f, 0.95f, 1, 0.95f}, 18),
      {1, 1, 1, 0});
  // The image is built with alpha 0, so the frost stays invisible until its colour is changed,
  // although the object is active from the start.
  frozenImg->type = ImageType::Sliced;
  // This image covers the whole screen; as a raycast target it could take presses meant for the
  // board, even while invisible.
  frozenImg->raycastTarget = false;
  TimeFreezeBooster& freeze = pm->freeze();
  freeze.baseImage = frozenImg;
  auto* ring = Ui("CounterOverlay", canvas, {0, -300}, {190, 190}, {0.5f, 1});
  Pic(Ui("RingBack", &ring->transform(), {0, 0}, {190, 190}),
      Sprite::Circle("ringBack", 190, {0.1f, 0.3f, 0.5f, 0.5f}))
      ->raycastTarget = false;
  auto* ringImg = Pic(ring, Sprite::Circle("ring", 190, {0.35f, 0.75f, 1, 1}));
  // A radial fill lets the ring be drawn as a share of the full circle, which suits a countdown.
  // The hole drawn over its middle leaves only the rim visible behind the number.
  ringImg->type = ImageType::Filled;
  ringImg->fillMethod = FillMethod::Radial360;
  ringImg->fillOrigin = 2;
  ringImg->raycastTarget = false;
  Pic(Ui("RingHole", &ring->transform(), {0, 0}, {140, 140}),
      Sprite::Circle("ringHole", 140, {0.12f, 0.35f, 0.6f, 1}))
      ->raycastTarget = false;
  freeze.counterTimeLeft = Label(Ui("CounterTimeLeft", &ring->transform(), {0, 0}, {150, 150}), "10", 72);
  ring->SetActive(false);
  freeze.counterOverlay = ring;
  freeze.particleParent = &frozen->transform().gameObject();
  // An effect that the booster already has is kept, so building again does not make a second one.
  if (!freeze.particle) freeze.particle = MakeFrostEffect();
}

// The boosters' buttons in their slots, in the controller's order, their teachings, and the wand's
// locked look (returned). Each press goes to the booster it shows.
WandLockLook* BuildButtons(PowerUpManager* pm, Transform* canvas) {
  // The listeners keep this Ref and test it at the moment of the press, so a press does nothing
  // when the controller is no longer there.
  Ref<PowerUpManager> self = pm;
  WandLockLook* wandLook = nullptr;
  // Collected here and given their messages in a second pass, once all the buttons exist.
  std::vector<std::pair<Booster*, Button*>> taught;
  int i = 0;
  for (auto& owned : pm->Boosters()) {
    Booster& b = *owned;
    const BoosterInfo& row = b.Row();
    BoosterLook look = LookOf(row.kind);
    const char* emoji = look.emoji;
    // Slots that have to be made stand 260 apart: i = 0, 1, 2, 3 gives x = -390, -130, 130, 390.
    // With a width of 220 that leaves a gap of 40 between neighbours.
    Transform* slot =
        SlotOrMake(canvas, "BoosterSlot" + std::to_string(i), {-390.f + 260.f * i, 150}, {220, 220});
    ++i;
    Made made = BoosterButton(slot, row.key, emoji, b.Counted());
    // The fit is written to the root and not to the button, because the hint animation sets the
    // button's own scale and would overwrite it. The lock, also under the root, shrinks along with
    // the button.
    FitToSlot(&made.button->transform().parent()->gameObject(), slot, {210, 210});  // the button's root
    b.view.button = made.button;
    BoosterKind kind = row.kind;
    made.button->AddListener([self, kind] {
      if (self) self->Press(kind, true);
    });
    // An uncounted booster is the wand: it has no badge, free tag or lock of its own and gets no
    // teaching. Its lock state comes from the meter, so the look is returned for BuildMagicMeter
    // to connect.
    if (!b.Counted()) {
      wandLook = WandLook(&made.button->gameObject());
      continue;
    }
    b.view.unlockObject = made.lock;
    b.view.countText = made.count;
    b.view.freeTag = made.freeTag;
    b.view.hint = made.hint;
    b.view.picture = Sprite::Emoji(std::string(row.key) + "Icon", emoji, 256);
    std::string key = row.key;
    // A press on the lock reports the booster's key and never reaches Press, so it cannot use the
    // booster.
    made.lock->GetComponent<Button>()->AddListener([self, key] {
      if (self) self->PowerUpLockClick(key);
    });
    taught.emplace_back(&b, made.button);
  }
  // Each teaching says what the booster does and asks for a tap: a message over the bar, above the
  // teaching's dimming (its own layer, which takes no presses, so the lifted button still does).
  for (auto [b, button] : taught) {
    const BoosterInfo& row = b->Row();
    BoosterLook look = LookOf(row.kind);
    auto* msg = Ui(std::string(look.objectName) + "Teaching", canvas, {0, 400}, {940, 190}, {0.5f, 0});
    auto* layer = msg->AddComponent<Canvas>();
    layer->overrideSorting = true;
    layer->sortingOrder = ObjectFocus::kFocusOrder + 1;
    layer->receivesPresses = false;
    Pic(msg,
        SlicedBorders(
            Sprite::RoundedRect("teachBack", 128, 96, 30, Palette::kCream, Palette::kPanelWoodDark, 4), 34))
        ->raycastTarget = false;
    // The line is composed once, in the language set at build time: what the booster does, then
    // the invitation to tap.
    Text* line = Label(Ui("Text", &msg->transform(), {0, 0}, {880, 160}),
                       LocalizationManager::TextOr(row.msgKey, "") + "\n" +
                           LocalizationManager::TextOr("tap_to_try", "Tap it to try it!"),
                       46, Palette::kInk, Color::clear());
    LocalizationManager::UseLanguageFont(line);
    auto* group = msg->AddComponent<CanvasGroup>();
    group->alpha = 0;
    group->blocksRaycasts = false;
    // The button's ObjectFocus receives the message group, which starts transparent and takes no
    // raycasts. The teaching can then show its message together with the lifted button.
    if (auto* focus = button->gameObject().GetComponent<ObjectFocus>()) focus->objectMsg = group;
  }
  return wandLook;
}

// The magic meter: frame, fill, icon and lock.
void BuildMagicMeter(PowerUpManager* pm, Transform* canvas, WandLockLook* wandLook) {
  Ref<PowerUpManager> self = pm;
  Transform* meterSlot = SlotOrMake(canvas, "MagicMeterSlot", {0, 330}, {720, 80});
  auto* meter = Ui("MagicSliderMain", meterSlot, {0, 0}, {720, 80});
  FitToSlot(meter, meterSlot, {720, 80});
  auto* frameImg = Pic(meter, Sprite::RoundedRect("meterFrame", 96, 40, 18, {0.3f, 0.18f, 0.35f, 1},
                                                  Palette::kButtonWoodDark, 4));
  frameImg->type = ImageType::Sliced;
  // The meter can be lifted above the dimming like a booster's button, since it has an ObjectFocus
  // too.
  meter->AddComponent<ObjectFocus>();
  // The meter fires the wand like the wand's tile does; while the meter is taught it is the only thing
  // above the dim, so a press on it is the player's way on.
  meter->AddComponent<Button>()->AddListener([self] {
    if (self) self->Press(BoosterKind::Magic, true);
  });
  auto* fill = Ui("MagicSliderFill", &meter->transform(), {30, 0}, {620, 48});
  auto* fillImg = Pic(fill, Sprite::RoundedRect("meterFill", 96, 40, 18, {0.75f, 0.35f, 0.95f, 1}));
  fillImg->type = ImageType::Filled;
  fillImg->fillMethod = FillMethod::Horizontal;
  fillImg->fillAmount = 0;
  // The fill and the icon lie over the meter, which holds the button, so they must let presses
  // through to it.
  fillImg->raycastTarget = false;
  auto* icon = Pic(Ui("MagicIcon", &meter->transform(), {-330, 0}, {100, 100}),
                   Sprite::Emoji("wandIcon", LookOf(BoosterKind::Magic).emoji, 128));
  icon->raycastTarget = false;
  // Unlike the locks on the booster buttons, this one is left active. The meter therefore starts
  // out locked, and the wand's tile with it, until the lock is hidden.
  auto* lock = Ui("LockItem", &meter->transform(), {330, 0}, {90, 90});
  Pic(lock, Sprite::Emoji("padlock", "\xF0\x9F\x94\x92", 96))->raycastTarget = false;
  // Greyed out until the meter is unlocked.
  for (Image* img : {frameImg, fillImg, icon}) img->color = {0.55f, 0.55f, 0.55f, img->color.a};
  MagicBooster& magic = pm->magic();
  magic.meter = meter;
  magic.meterFill = fillImg;
  magic.icon = icon;
  magic.frame = frameImg;
  magic.lockItem = lock;
  // This connection makes the wand's tile follow the meter. Without a wand button there is no look
  // to connect, and the meter works alone.
  if (wandLook) wandLook->meterLock = lock;
}

// The notices of locked boosters.
void BuildLockToasts(PowerUpManager* pm, Transform* canvas) {
  // Every booster gets a notice, the wand included, because the view's lockMsg is filled for
  // counted and uncounted boosters alike.
  for (auto& owned : pm->Boosters()) {
    Booster& b = *owned;
    const BoosterInfo& row = b.Row();
    BoosterLook look = LookOf(row.kind);
    // In the player's language: "Magnet: Unlocks at level 20"; the wand unlocks from the start panel.
    std::string text =
        b.Counted() ? LocalizationManager::TextOr(row.titleKey, look.title) + ": " +
                          LocalizationManager::TextOr("unlocks_at_level", "Unlocks at level") + " " +
                          std::to_string(b.unlockLevel)
                    : LocalizationManager::TextOr("magic_lock_msg", "Keep playing to unlock the Magic Wand!");
    // The text is fixed at this point. The unlock level and the language must be settled before
    // the build, since a later change to either does not reach the notice.
    b.view.lockMsg = LockToast(canvas, std::string(look.objectName) + "LockMsg", text);
  }
}

// The reveal of a newly unlocked booster.
void BuildRevealPanel(PowerUpManager* pm, Transform* canvas) {
  auto* reveal = Ui("NewItemUnlockPanel", canvas, {0, 0}, {1080, 1920});
  reveal->GetComponent<RectTransform>()->Stretch();
  Pic(reveal, Sprite::White(), {0, 0, 0, 0.6f});
  auto* card = Ui("Card", &reveal->transform(), {0, 0}, {820, 820});
  Pic(card, Sprite::RoundedRect("card", 96, 96, 36, {1, 0.95f, 0.85f, 1}, Palette::kButtonWoodDark, 6, true))
      ->type = ImageType::Sliced;
  auto* rv = reveal->AddComponent<NewItemCollectAnimation>();
  rv->title = Label(Ui("Title", &card->transform(), {0, 330}, {760, 100}),
                    LocalizationManager::TextOr("new_booster", "New booster!"), 56, Palette::kPanelTitle,
                    Color::white());
  LocalizationManager::UseLanguageFont(rv->title.get());
  rv->boosterName =
      Label(Ui("Name", &card->transform(), {0, 235}, {760, 90}), "", 60, Palette::kInk, Color::clear());
  LocalizationManager::UseLanguageFont(rv->boosterName.get());
  // The picture, name and description start empty; OpenRevealPanel passes the values for the
  // booster being revealed.
  rv->itemImg = Pic(Ui("ItemImg", &card->transform(), {0, 60}, {220, 220}), nullptr);
  rv->description =
      Label(Ui("What", &card->transform(), {0, -130}, {740, 110}), "", 42, Palette::kInk, Color::clear());
  LocalizationManager::UseLanguageFont(rv->description.get());
  auto* claim = Ui("ClaimButton", &card->transform(), {0, -290}, {360, 130});
  Pic(claim,
      Sprite::RoundedRect("claim", 96, 96, 40, {0.36f, 0.72f, 0.32f, 1}, {0.2f, 0.45f, 0.18f, 1}, 5, true))
      ->type = ImageType::Sliced;
  LocalizationManager::UseLanguageFont(Label(Ui("Text", &claim->transform(), {0, 0}, {360, 130}),
                                             LocalizationManager::TextOr("claim", "Claim"), 56));
  rv->claimButton = claim->AddComponent<Button>();
  auto* anim = reveal->AddComponent<Animator>();
  // Unscaled time lets the panel open and close even if the game's time is stopped behind it.
  anim->updateMode = AnimatorUpdateMode::UnscaledTime;
  // A plain pointer is enough for the two states below, as the card is a child of the object that
  // carries the animator. Moving the card out from under the panel would break that.
  Transform* cardT = &card->transform();
  anim->AddState("NewItemPanelOpen", 0.4f, false, [cardT](GameObject&, float t) {
    float s = 1 + 1.70158f * std::pow(t - 1, 3.f) + 0.70158f * std::pow(t - 1, 2.f) * 0;  // out-back-ish
    // The card grows a little past its size and then settles. The scale is 0.5 at t = 0.4, reaches
    // 1.1 at t = 0.88, is held there by the min, and becomes exactly 1 at t = 1.
    s = t < 1 ? std::min(1.1f, t * 1.25f) : 1;
    cardT->SetLocalScale({s, s, 1});
  });
  Ref<NewItemCollectAnimation> rvRef = rv;
  // Closing shrinks the card only slightly, from 1 to 0.9. The event at mark 1.0 ties MoveItems to
  // the end of the shrink, so the items set off after the card has finished moving.
  anim->AddState("NewItemPanelClose", 0.2f, false,
                 [cardT](GameObject&, float t) {
                   float s = 1 - 0.1f * t;
                   cardT->SetLocalScale({s, s, 1});
                 })
      .AddEvent(1.0f, "MoveItems", [rvRef] {
        if (rvRef) rvRef->MoveItems();
      });
  rv->panelAnimator = anim;
  // Hidden last, when the card, button and animator are in place; the panel is shown again by
  // opening it.
  reveal->SetActive(false);
  // The latest panel replaces the earlier one here, so OpenRevealPanel works on the most recently
  // built canvas.
  BoosterHud::revealPanel = rv;
  pm->newItemUnlockPanel = reveal;
}
}  // namespace

GameObject* BoosterHud::Build(PowerUpManager* pm, Transform* hudCanvas) {
  if (!pm) return nullptr;
  Transform* canvas = hudCanvas;
  GameObject* root = nullptr;
  // With no canvas given, the boosters get one of their own, with its own sorting order.
  if (!canvas) {
    root = GameObject::Create("BoosterCanvas");
    auto* c = root->AddComponent<Canvas>();
    c->sortingOrder = SortingOrder::kBoosterCanvas;
    canvas = &root->transform();
  }
  // The order matters. The freeze look comes first so that the buttons, added later to the same
  // canvas, draw over it, and the buttons come before the meter because the meter needs the wand's
  // look.
  BuildFreezeLook(pm, canvas);
  WandLockLook* wandLook = BuildButtons(pm, canvas);
  BuildMagicMeter(pm, canvas, wandLook);
  BuildLockToasts(pm, canvas);
  BuildRevealPanel(pm, canvas);
  // Purchase panel (one for the run; a later Build reuses it).
  BuildPurchasePanel();
  InstallToast();
  // Start comes after all the building, so the views, meter and panels it may touch already exist.
  pm->Start();
  // The caller gets the object that holds the canvas. If it passed a canvas in, this is its own
  // object, so destroying the result would take everything else on that canvas too.
  return root ? root : &canvas->gameObject();
}

PowerupPurchasePanel* BoosterHud::BuildPurchasePanel() {
  // The check relies on PowerupPurchasePanel::instance, which is not set in this function. While
  // it is null, each call builds another panel.
  if (PowerupPurchasePanel* existing = PowerupPurchasePanel::instance.get()) return existing;
  // The component sits on this host and the visible panel is a child. Hiding the panel therefore
  // leaves the component's own object active and able to open it again.
  auto* host = GameObject::Create("PowerupPurchasePanel");
  auto* pc = host->AddComponent<Canvas>();
  pc->sortingOrder = SortingOrder::kPurchaseCanvas;
  auto* panel = Ui("P_PurchasePanel", &host->transform(), {0, 0}, {1080, 1920});
  panel->GetComponent<RectTransform>()->Stretch();
  Pic(panel, Sprite::White(), {0, 0, 0, 0.6f});
  auto* box = Ui("Box", &panel->transform(), {0, 0}, {860, 1000});
  Pic(box, Sprite::RoundedRect("card", 96, 96, 36, {1, 0.95f, 0.85f, 1}, Palette::kButtonWoodDark, 6, true))
      ->type = ImageType::Sliced;
  auto* pp = host->AddComponent<PowerupPurchasePanel>();
  pp->P_PurchasePanel = panel;
  pp->panel_title = Label(Ui("Title", &box->transform(), {0, 400}, {800, 110}), "", 64, Palette::kPanelTitle,
                          Color::white());
  pp->panel_PowerUp_img = Pic(Ui("Picture", &box->transform(), {0, 170}, {260, 260}), nullptr);
  pp->Panel_msg =
      Label(Ui("Msg", &box->transform(), {0, -20}, {780, 110}), "", 44, Palette::kInk, Color::clear());
  // The wallet: a pill with its label, the coin and the balance, so the number reads as coins.
  auto* wallet = Ui("Wallet", &box->transform(), {0, -115}, {460, 90});
  Pic(wallet, Sprite::RoundedRect("walletPill", 96, 48, 24, {0.98f, 0.88f, 0.66f, 1},
                                  Palette::kButtonWoodDark, 3, true))
      ->type = ImageType::Sliced;
  auto* walletLabel = Label(Ui("Label", &wallet->transform(), {-120, 0}, {200, 80}),
                            LocalizationManager::TextOr("coins", "Coins"), 40, Palette::kInk, Color::clear());
  // The label is aligned to the right and the balance to the left, so both stay close to the coin
  // between them however long the word or the number is.
  walletLabel->alignment = TextAnchor::MiddleRight;
  LocalizationManager::UseLanguageFont(walletLabel);
  Pic(Ui("Coin", &wallet->transform(), {30, 0}, {70, 70}), DefaultItemPack::Get("coin"))->raycastTarget =
      false;
  pp->gameCoin =
      Label(Ui("Coins", &wallet->transform(), {145, 0}, {150, 80}), "0", 44, Palette::kInk, Color::clear());
  pp->gameCoin->alignment = TextAnchor::MiddleLeft;
  // The two purchase buttons mirror each other at x = -190 and 190. At 340 wide they leave a gap
  // of 40 in the middle of the box.
  auto* coinBtn = Ui("PurchaseByCoinBtn", &box->transform(), {-190, -300}, {340, 150});
  Pic(coinBtn,
      Sprite::RoundedRect("buy", 96, 96, 40, {0.95f, 0.7f, 0.15f, 1}, Palette::kButtonWoodDark, 5, true))
      ->type = ImageType::Sliced;
  pp->purchasePriceText = Label(Ui("Price", &coinBtn->transform(), {40, 0}, {220, 130}), "0", 56);
  Pic(Ui("Coin", &coinBtn->transform(), {-110, 0}, {80, 80}), DefaultItemPack::Get("coin"))->raycastTarget =
      false;
  // The buttons are only handed to the panel here; no listeners are attached in this function.
  pp->purchaseByCoinBtn = coinBtn->AddComponent<Button>();
  auto* adBtn = Ui("PurchaseByAdsBtn", &box->transform(), {190, -300}, {340, 150});
  Pic(adBtn,
      Sprite::RoundedRect("ad", 96, 96, 40, {0.36f, 0.72f, 0.32f, 1}, {0.2f, 0.45f, 0.18f, 1}, 5, true))
      ->type = ImageType::Sliced;
  LocalizationManager::UseLanguageFont(
      Label(Ui("Text", &adBtn->transform(), {0, 0}, {320, 150}),
            "\xF0\x9F\x8E\xAC " + LocalizationManager::TextOr("free", "Free"), 52));
  pp->purchaseByAdsBtn = adBtn->AddComponent<Button>();
  auto* close = Ui("PurchaseCloseBtn", &box->transform(), {390, 470}, {110, 110});
  Pic(close, Sprite::Circle("close", 110, {0.85f, 0.2f, 0.15f, 1}));
  Label(Ui("X", &close->transform(), {0, 0}, {110, 110}), "X", 60);
  pp->closeBtn = close->AddComponent<Button>();
  // The panel starts closed. Its active flag is also what BoosterDriver reads to tell whether a
  // purchase can be pressed.
  panel->SetActive(false);
  return pp;
}

}  // namespace sw
