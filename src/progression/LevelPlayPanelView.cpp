// The level start panel's looks, built in code: the card, the time allowance, the two booster
// tiles, the win streak with its event info, the lock message and the play buttons.
#include "platform/Render.h"
#include "play/ObjectFocus.h"
#include "play/PanelAnimation.h"
#include "progression/LevelPlayPanel.h"
#include "progression/PanelLooks.h"

namespace sw {

using namespace PanelLooks;

namespace {

// The title ribbons, the skull mark, the close button and the info layer are placed or sized from
// this value and follow a change. What sits in the inner area uses plain numbers and must be moved
// by hand.
constexpr Vector2 kCardSize{940, 1380};
constexpr Color kRedWood{0.78f, 0.2f, 0.16f, 1};
constexpr Color kRedWoodDark{0.45f, 0.08f, 0.06f, 1};
constexpr const char* kPointer = "\xF0\x9F\x91\x86";  // a hand pointing up

SpritePtr RedCardPicture() {
  static SpritePtr s =
      SlicedBorders(Sprite::RoundedRect("panelCardRed", 128, 128, 40, kRedWood, kRedWoodDark, 7, true), 46);
  return s;
}
// The close X: a disc in the title ribbon's colour with a cream ring, so that it reads as the card's
// own control and not as one of the home screen's wooden round buttons behind the dim.
SpritePtr BlueCloseCircle() {
  static SpritePtr s =
      Sprite::RoundedRect("panelCloseBlue", 120, 120, 60, {0.25f, 0.55f, 0.9f, 1}, kCream, 8);
  return s;
}
SpritePtr RedCloseCircle() {
  static SpritePtr s = Sprite::RoundedRect("panelCloseRinged", 120, 120, 60, kRed, kCream, 8);
  return s;
}
SpritePtr Badge() {
  static SpritePtr s = Sprite::Circle("countBadge", 64, kRed);
  return s;
}

// Carries one tile's parts from MakeTile to Build, which copies them into the panel's own fields.
// It holds plain pointers and is not kept after Build.
struct Tile {
  Button* button;
  Image* frame;
  GameObject* selector;
  Text* count;
  GameObject* counter;
  GameObject* lockPicture;
  GameObject* unlockedPicture;
  GameObject* freeTag;
  SpritePtr picture;
};

// Builds one booster tile in a neutral state. The unlocked picture, the locked picture and the
// counter all start active, so ShowUnlocked and ShowCount have to settle the look before a player
// sees it; only the selector and the free tag start hidden.
Tile MakeTile(const std::string& name, Transform* parent, Vector2 pos, const char* emoji) {
  Tile t{};
  auto* go = Ui(name, parent, pos, {260, 260});
  t.frame = Pic(go, TileUnselected(), Color::white(), true);
  t.button = MakeButton(go);
  t.picture = Emoji(name.c_str(), emoji);
  auto* unlocked = Ui("Unlocked", T(go), {0, 0}, {170, 170});
  Pic(unlocked, t.picture);
  t.unlockedPicture = unlocked;
  auto* locked = Ui("Locked", T(go), {0, 0}, {240, 240});
  // The same picture as in the unlocked state, tinted dark and partly transparent, so no second
  // drawing is needed for the locked booster.
  Pic(Ui("Grey", T(locked), {0, 0}, {170, 170}), t.picture, {0.35f, 0.33f, 0.32f, 0.75f});
  Pic(Ui("Padlock", T(locked), {0, -10}, {110, 110}), Emoji("lock", kLock));
  t.lockPicture = locked;
  auto* counter = Ui("Counter", T(go), {100, 100}, {84, 84});
  Pic(counter, Badge());
  t.count = Label(Ui("Count", T(counter), {0, 2}, {70, 60}), "0", 44, Color::white(), kRedDark, 3);
  t.counter = counter;
  // Shares the counter's corner at {100, 100} and is slightly larger, 90 against 84, so the check
  // mark and the count compete for one spot.
  auto* sel = Ui("Selector", T(go), {100, 100}, {90, 90});
  Pic(sel, Emoji("check", kCheck));
  sel->SetActive(false);
  t.selector = sel;
  auto* freeTag = Ui("FreeTag", T(go), {0, -110}, {200, 70});
  Pic(freeTag, GreenButton());
  Keyed(Ui("Text", T(freeTag), {0, 2}, {180, 60}), "free", 40, Color::white(), kGreenDark, 3);
  freeTag->SetActive(false);
  t.freeTag = freeTag;
  return t;
}

}  // namespace

LevelPlayPanel* LevelPlayPanel::Build(Transform* canvas) {
  // The controller sits on a host that stays active, so its delayed actions outlive the hidden panel.
  auto* host = Ui("LevelPlayPanel", canvas, {0, 0}, {0, 0});
  host->GetComponent<RectTransform>()->Stretch();
  Card c = MakeCard("PlayPanel", T(host), nullptr, kCardSize, {1, 1, 1});
  // The panel stands between home's play and the level: it pops in quicker than the others.
  if (auto* pop = c.card->GetComponent<PanelAnimation>()) pop->openSeconds = 0.25f;
  auto* p = host->AddComponent<LevelPlayPanel>();
  p->PlayPanel = c.root;
  p->panelImage = c.card->GetComponent<Image>();
  p->bluePanel = CardPicture();
  p->redPanel = RedCardPicture();
  p->levelTitle = c.title;
  Transform* card = T(c.card);
  Transform* in = T(c.inner);

  // Title ribbons: blue for a normal level, red with "Super hard" for a Super_Hard one.
  auto* blue = Ui("BlueTitle", card, {0, kCardSize.y / 2 + 40}, {520, 90});
  Pic(blue, ButtonPicture("ribbonBlue", {0.25f, 0.55f, 0.9f, 1}, {0.1f, 0.28f, 0.55f, 1}));
  Keyed(Ui("Text", T(blue), {0, 2}, {480, 76}), "select_boosters", 44, Color::white(),
        {0.1f, 0.28f, 0.55f, 1}, 3);
  p->blueTitle = blue;
  auto* red = Ui("RedTitle", card, {0, kCardSize.y / 2 + 40}, {520, 90});
  Pic(red, RedButton());
  Keyed(Ui("Text", T(red), {0, 2}, {480, 76}), "super_hard", 48, Color::white(), kRedDark, 3);
  red->SetActive(false);
  p->redTitle = red;
  auto* hardMark = Ui("SuperHardLevelTitle", card, {-kCardSize.x / 2 + 70, kCardSize.y / 2 - 70}, {120, 120});
  Pic(hardMark, Emoji("skull", "\xF0\x9F\x92\x80"));
  hardMark->SetActive(false);
  p->superHardLevelTitle = hardMark;

  // The time allowance.
  auto* timeRow = Ui("LevelTime", in, {0, 470}, {600, 130});
  Pic(timeRow, PillPicture());
  Pic(Ui("Clock", T(timeRow), {-200, 0}, {100, 100}), Emoji("clock", kClock));
  p->levelCompleteTime = Label(Ui("Time", T(timeRow), {50, 0}, {360, 110}), "00:00", 72);

  // The boosters to choose.
  Keyed(Ui("BoostersLabel", in, {0, 330}, {780, 90}), "boosters", 52, kInk, Color::clear());
  Tile at = MakeTile("StartAddTimeButton", in, {-170, 160}, kClock);
  Tile mg = MakeTile("StartMagicButton", in, {170, 160}, kWand);
  p->addTimeBtn = at.button;
  p->p_TimerFrame = at.frame;
  p->t_Selector = at.selector;
  p->time_Powerup_Text = at.count;
  p->addTimeCounter = at.counter;
  p->p_TimerUnlock = at.lockPicture;
  p->addTime_unlock = at.unlockedPicture;
  p->addTimeFreeTag = at.freeTag;
  p->addTime_img = at.picture;
  p->magicBtn = mg.button;
  p->p_MagicFrame = mg.frame;
  p->m_Selector = mg.selector;
  p->magic_Powerup_Text = mg.count;
  p->magicCounter = mg.counter;
  p->p_MagicUnlock = mg.lockPicture;
  p->magic_unlock = mg.unlockedPicture;
  p->magicFreeTag = mg.freeTag;
  p->magic_img = mg.picture;
  p->selectedFrame = TileSelected();
  p->unSelectedFrame = TileUnselected();

  // The win streak and its event.
  StreakBar streak = MakeStreakBar("WinStreak", in, {-40, -60}, 520);
  p->winStreakRow = streak.root;
  p->winStreakCount = streak.count;
  p->winStreakImageFill = streak.fill;
  p->winStreakFillWidth = streak.width;
  auto* tool = Ui("StartMagicToolButton", in, {330, -70}, {150, 150});
  Pic(tool, Sprite::White(), {1, 1, 1, 0.01f}, true)->preserveAspect = false;
  p->magicToolBtn = MakeButton(tool);
  p->magicToolUnlock = tool;

  // Play and play with both boosters for a video.
  Button* play = WideButton("StartPlayButton", in, {0, -260}, {560, 170}, GreenButton(), "play", 72);
  p->playBtn = play;
  p->playBtnBase = play->GetComponent<Image>();
  Button* playWith = WideButton("StartPlayWithBoostersButton", in, {0, -440}, {660, 150}, OrangeButton(),
                                "play_with_boosters", 44);
  Pic(Ui("Video", T(&playWith->gameObject()), {-255, 0}, {100, 100}), Emoji("video", kVideo));
  playWith->gameObject().SetActive(false);
  p->playeWithPowerUpBtn = playWith;
  p->playWithBtnBase = playWith->GetComponent<Image>();
  p->blueButton = GreenButton();
  p->redButton = RedButton();

  Button* close = CloseButton("StartCloseButton", card, kCardSize);
  // Inside the card's corner: hanging over the edge it would sit on the home screen's settings button.
  close->GetComponent<RectTransform>()->anchoredPosition = {kCardSize.x / 2 - 84, kCardSize.y / 2 - 84};
  p->panelCloseBtn = close;
  p->close_ = close->GetComponent<Image>();
  p->blueClose = BlueCloseCircle();
  p->redClose = RedCloseCircle();

  // The lock message over the tiles.
  auto* msg = Ui("SameMsg", in, {0, 160}, {800, 150});
  Pic(msg, PillPicture());
  p->sameMsgText = Dynamic(Ui("Text", T(msg), {0, 2}, {760, 130}), 44);
  msg->AddComponent<CanvasGroup>();
  msg->SetActive(false);
  p->sameMsg = msg;

  // The win-streak event's info over the whole card; a tap anywhere closes it.
  auto* info = Ui("MagicToolInfo", card, {0, 0}, kCardSize);
  Pic(info, InnerPicture(), Color::white(), true);
  info->AddComponent<CanvasGroup>();
  Pic(Ui("Chest", T(info), {0, 320}, {300, 300}), Emoji("chest", kGift));
  Keyed(Ui("Title", T(info), {0, 100}, {820, 110}), "win_streak", 70, kInk, Color::clear());
  Keyed(Ui("Text", T(info), {0, -80}, {820, 260}), "magic_tool_info", 48, kInk, Color::clear());
  auto* tap = Ui("StartMagicToolInfoContinue", T(info), {0, 0}, kCardSize);
  Pic(tap, Sprite::White(), {1, 1, 1, 0.01f}, true)->preserveAspect = false;
  p->tapToContinue = MakeButton(tap);
  p->tapToContinue->pressedScale = 1;
  Keyed(Ui("Tap", T(info), {0, -500}, {820, 90}), "tap_to_continue", 44, kOrangeDark, Color::clear());
  info->SetActive(false);
  p->magicToolInfo = info;

  // The teaching highlight: a dimmed layer under the lifted control and a pointing hand over it.
  auto* dim = Ui("StartFocusDim", canvas, {0, 0}, {0, 0});
  dim->GetComponent<RectTransform>()->Stretch();
  Pic(dim, Sprite::White(), {0.1f, 0.05f, 0.02f, 0}, true)->preserveAspect = false;
  auto* dimLayer = dim->AddComponent<Canvas>();
  dimLayer->overrideSorting = true;
  dimLayer->sortingOrder = ObjectFocus::kFocusOrder - 1;
  dim->SetActive(false);
  auto* pointer = Ui("StartFocusPointer", card, {0, 0}, {140, 140});
  auto* pointerLayer = pointer->AddComponent<Canvas>();
  pointerLayer->overrideSorting = true;
  pointerLayer->sortingOrder = ObjectFocus::kFocusOrder + 1;
  pointerLayer->receivesPresses = false;
  Pic(Ui("Hand", T(pointer), {40, -120}, {130, 130}), Emoji("pointer", kPointer));
  pointer->SetActive(false);
  for (GameObject* target : {&play->gameObject(), &at.button->gameObject(), &mg.button->gameObject(), tool}) {
    auto* f = target->AddComponent<ObjectFocus>();
    f->animObject = pointer;
    f->animInstantiateParent = dim;
  }

  Clickable(c.card, {play, playWith, close, at.button, mg.button, p->magicToolBtn.get()});
  Ref<LevelPlayPanel> self = p;
  play->AddListener([self] {
    if (self) self->Play();
  });
  playWith->AddListener([self] {
    if (self) self->PlayWithPowerup();
  });
  at.button->AddListener([self] {
    if (self) self->AddTimerPowerUp();
  });
  mg.button->AddListener([self] {
    if (self) self->AddMagicPowerUp();
  });
  p->magicToolBtn->AddListener([self] {
    if (self) self->MagicToolInfoOpen();
  });
  c.root->SetActive(false);
  return p;
}

}  // namespace sw
