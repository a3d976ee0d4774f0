/*
 * Assembles the in-level popups from nested UI objects and wires them to controllers.
 * LevelPanelsView::Build runs one builder after another; each makes a card, fills its inner area,
 * stores the pieces in controller fields, binds presses and leaves the popup's root hidden. The
 * level complete and failed controllers are created here, while the pause and quit pieces go
 * straight into gm->pause. Data flows one way at build time, from builder into fields; later the
 * controllers change texts, pictures and active flags, and two small components here follow those
 * changes in LateUpdate. Presses travel back through listeners that hold a Ref and test it before
 * calling.
 */
#include "progression/LevelPanelsView.h"

#include <cmath>

#include "board/DefaultItemPack.h"
#include "platform/Animator.h"
#include "platform/Render.h"
#include "play/GameManager.h"
#include "play/PanelAnimation.h"
#include "progression/LevelCompletePanel.h"
#include "progression/LevelFailedPanel.h"
#include "progression/PanelLooks.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"

namespace sw {

namespace {

using namespace PanelLooks;

// ---------------------------------------------------------------- looks of the pause panel

SpritePtr SwitchOn() {
  // Made on the first call and shared from then on. SwitchKnob tells on from off by comparing
  // sprite pointers, so the pause controller's fields and the knobs must hold this same object; an
  // equal-looking copy would read as off.
  static SpritePtr s = SlicedBorders(Sprite::RoundedRect("switchOn", 96, 64, 30, kGreen, kGreenDark, 4), 31);
  return s;
}
SpritePtr SwitchOff() {
  static SpritePtr s = SlicedBorders(
      Sprite::RoundedRect("switchOff", 96, 64, 30, {0.62f, 0.6f, 0.58f, 1}, {0.4f, 0.38f, 0.36f, 1}, 4), 31);
  return s;
}
constexpr const char* kMusic = "\xF0\x9F\x8E\xB5";
constexpr const char* kSpeaker = "\xF0\x9F\x94\x8A";
constexpr const char* kVibrate = "\xF0\x9F\x93\xB3";

// A switch's knob sits right while the switch shows its "on" picture and left otherwise.
class SwitchKnob : public Component {
 public:
  Ref<RectTransform> knob;
  SpritePtr onPicture;
  void LateUpdate() override {
    auto* img = GetComponent<Image>();
    // The picture on the switch is the only state read, so whatever swaps the sprite needs no call
    // to the knob. On a 180 wide switch a 70 wide knob at 40 reaches 75, which leaves 15 to the
    // edge at 90.
    if (img && knob) knob->anchoredPosition.x = img->sprite == onPicture ? 40.f : -40.f;
  }
};

// The life a warning costs (heart and "-1") sits beside the coins lost, or in the middle when no
// coin is lost (that row is hidden).
class LifeCostRow : public Component {
 public:
  Ref<RectTransform> group;
  Ref<GameObject> coins;
  float beside = 0, alone = 0;
  void LateUpdate() override {
    // Checked each frame because the controller hides the coin row whenever the amounts are known,
    // with no notice to this row. With no coins object at all the group takes the alone position.
    if (group) group->anchoredPosition.x = coins && coins->activeSelf() ? beside : alone;
  }
};

// Heart and "-1" in a group of their own at height y of `parent`, kept centred by LifeCostRow.
void LifeCost(Transform* parent, float y, float heartSize, GameObject* coinRow) {
  auto* cost = Ui("LifeCost", parent, {0, y}, {360, heartSize});
  Pic(Ui("Heart", T(cost), {-150, 0}, {heartSize, heartSize}), Emoji("heart", kHeart));
  Label(Ui("Minus", T(cost), {-20, 0}, {100, 120}), "-1", 80, kRed, Color::white(), 4);
  // `beside` keeps its 0, so the group stands where it was built while coins show: its label box
  // ends at x = -20 + 50 = 30, left of the coin row that both callers centre at 200.
  auto* keep = cost->AddComponent<LifeCostRow>();
  keep->group = cost->GetComponent<RectTransform>();
  keep->coins = coinRow;
  keep->alone = 65;  // the middle of the heart and the "-1"
}

// ---------------------------------------------------------------- level complete

void BuildCompletePanel(GameManager* gm, Transform* canvas, Vector3 scale, bool variant) {
  // Both variants exist side by side under the canvas, so the button and group names need the
  // suffix to be told apart when something looks them up by name.
  std::string suffix = variant ? "Variant" : "";
  Vector2 size{940, 1240};
  Card c = MakeCard(variant ? "LevelComplatePanelVariant" : "LevelComplatePanel", canvas, nullptr, size,
                    scale, "level_complete");
  auto* p = c.root->AddComponent<LevelCompletePanel>();
  p->context = gm->context;
  // Sits on the root and not on the card; the slider code below fetches it from there as the relay
  // for its events. The variant gets one too, though it builds no slider that would call it.
  c.root->AddComponent<RewordSliderAnimation>();
  p->levelComplatePanel = c.card;
  Transform* in = T(c.inner);

  // The wallet above the card: the flying coins land on its coin.
  auto* wallet = Ui("WalletPill", T(c.root), {0, size.y / 2 + 35}, {380, 120});
  Pic(wallet, PillPicture());
  GameObject* walletCoin = nullptr;
  p->GameCoinText = IconAmount("WalletCoins", T(wallet), {0, 0}, kCoin, 56, 340, &walletCoin);
  // Mind the names: the From target is the coin in the wallet and the To target further down is
  // the big coin in the level's row. Swapping them to match the words would turn round what the
  // controller is given.
  p->gameCoinTarget_From = walletCoin;

  // The level's coins.
  auto* coinRow = Ui("RewordCoin", in, {0, 370}, {700, 200});
  GameObject* bigCoin = nullptr;
  Text* coins = IconAmount("LevelCoins", T(coinRow), {0, 0}, kCoin, 96, 560, &bigCoin);
  coins->color = kGold;
  p->LevelCompletePanelCoinText = coins;
  p->rewordCoin = coinRow;
  p->gameCoinTarget_To = bigCoin;

  // The win-streak row.
  StreakBar streak = MakeStreakBar("RewordObject", in, {0, 180}, 560);
  p->rewordObject = streak.root;
  p->levelCompleteEventSliderFill = streak.fill;
  p->levelCompletewinStreakCount = streak.count;
  // The full width of the streak bar. The controller needs it beside the fill object to turn a win
  // count into a fill length, so the two must come from the same StreakBar.
  p->FillSize_x = streak.width;

  // The offer: the slider of multipliers, or three times.
  if (!variant) {
    // The length is written twice, here and in n, so both must change together. The row reads the
    // same from either end, and the colour formula below expects values from 2 to 5.
    static constexpr int kMarks[] = {2, 3, 4, 5, 4, 3, 2};
    constexpr int n = 7;
    float barW = 770, zone = barW / n;
    auto* slider = Ui("RewordSlider", in, {0, 0}, {barW, 110});
    for (int i = 0; i < n; ++i) {
      // Maps a mark to a place between the two colours: 2 gives 0, 3 gives 1/3, 4 gives 2/3 and 5
      // gives 1, so higher multipliers look hotter.
      float k = (kMarks[i] - 2) / 3.f;
      Color fill = Color::Lerp({0.98f, 0.78f, 0.36f, 1}, {0.92f, 0.34f, 0.12f, 1}, k);
      // Seven zones of 110 fill the 770 wide bar. The centre of zone 0 is -385 + 55 = -330 and
      // that of zone 3 is 0; drawing each zone 6 narrower leaves the gap between neighbours.
      auto* z = Ui("Mark" + std::to_string(i), T(slider), {-barW / 2 + zone * (i + 0.5f), 0}, {zone - 6, 90});
      Pic(z, SlicedBorders(Sprite::RoundedRect("sliderZone", 64, 64, 14, fill), 16));
      Label(Ui("Text", T(z), {0, 0}, {zone - 10, 80}), "x" + std::to_string(kMarks[i]), 44, Color::white(),
            kWoodDark, 3);
    }
    auto* needle = Ui("SliderNeedle", T(slider), {-barW / 2, 0}, {26, 140});
    Pic(needle, SlicedBorders(Sprite::RoundedRect("needle", 26, 64, 12, Color::white(), kWoodDark, 4), 12));
    auto* anim = c.card->AddComponent<Animator>();
    auto* needleRt = needle->GetComponent<RectTransform>();
    Ref<RewordSliderAnimation> relay = c.root->GetComponent<RewordSliderAnimation>();
    // 385 - 14 = 371 is how far the needle's centre travels to each side. Half its width of 26
    // brings its edge to 384, just inside the end of the bar.
    float half = barW / 2 - 14;
    // t is the fraction of the state that has passed. At 0.25 u is 0.5 and the needle is in the
    // middle, at 0.5 it is at the right end, and at 1 it is back at the start, so a repeat shows
    // no jump.
    AnimationState& open = anim->AddState("open", 4.2f, true, [needleRt, half](GameObject&, float t) {
      // Across and back along the marks.
      float u = t < 0.5f ? t * 2 : (1 - t) * 2;
      needleRt->anchoredPosition.x = -half + 2 * half * u;
    });
    // Each pass is cut into n equal steps, and an event reports a mark as the needle enters it.
    // Mark 3 is reported at t = 3/14, where the needle is at -371 + 742 * 3/7 = -53, close to that
    // zone's left edge at -55. If the needle's path changes, these times must change with it, or
    // the multiplier paid would differ from the mark pointed at.
    for (int i = 0; i < n; ++i) {
      int forward = kMarks[i], back = kMarks[n - 1 - i];
      open.AddEvent(0.5f * i / n, "RewordMultiplier", [relay, forward] {
        if (relay) relay->RewordMultiplier(forward);
      });
      // On the way back the needle meets the marks from the right, so step i belongs to mark n - 1
      // - i. With a symmetric row the numbers are the same, but the mirrored index keeps an uneven
      // row correct.
      open.AddEvent(0.5f + 0.5f * i / n, "RewordMultiplier", [relay, back] {
        if (relay) relay->RewordMultiplier(back);
      });
    }
  } else {
    auto* badge = Ui("TripleBadge", in, {0, 0}, {260, 140});
    Pic(badge,
        SlicedBorders(Sprite::RoundedRect("tripleBadge", 96, 64, 30, {0.92f, 0.34f, 0.12f, 1}, kWoodDark, 5),
                      30));
    Label(Ui("Text", T(badge), {0, 0}, {240, 130}), "x3", 84, Color::white(), kWoodDark, 5);
  }
  // The slider branch has already put an Animator on the card, the badge branch has not. The test
  // keeps it to one per card, and then both variants get the "close" state, which has a length of
  // 0.3 but moves nothing itself.
  if (!c.card->GetComponent<Animator>()) c.card->AddComponent<Animator>();
  c.card->GetComponent<Animator>()->AddState("close", 0.3f, false);

  // The video offer: a video, then the coins it gives.
  auto* watch = Ui("CompleteVideoButton" + suffix, in, {0, -190}, {640, 170});
  Pic(watch, GreenButton());
  Pic(Ui("VideoIcon", T(watch), {-230, 0}, {110, 110}), Emoji("video", kVideo));
  auto* offer = Ui("Offer", T(watch), {5, 4}, {340, 150});
  p->RewordMultiplierCoinText = Label(offer, "0", 80, Color::white(), kGreenDark, 5);
  Pic(Ui("CoinIcon", T(watch), {235, 0}, {100, 100}), Emoji("coin", kCoin));
  p->watchAds = MakeButton(watch);
  Ref<LevelCompletePanel> ref = p;
  // Taken by value, since the listener runs long after this function has returned. It decides
  // between the fixed triple reward and the multiplier last reported by the slider.
  bool is3X = variant;
  p->watchAds->AddListener([ref, is3X] {
    if (!ref) return;
    if (is3X)
      ref->WatchAdTo_3x_Reward();
    else
      ref->WatchAdsToMultiplierCoin();
  });

  // Collect and home, faded in after a moment so the offer is seen first.
  auto* group = Ui("CollectGroup" + suffix, in, {0, -400}, {800, 160});
  // Despite its name, collectBtn is the CanvasGroup around both lower buttons, there for fading
  // them together; the button that collects is nextLevel.
  p->collectBtn = group->AddComponent<CanvasGroup>();
  p->nextLevel =
      WideButton("CollectButton" + suffix, T(group), {90, 0}, {520, 150}, OrangeButton(), "collect");
  p->nextLevel->AddListener([ref] {
    if (ref) ref->CollectClick();
  });
  p->homeBtn =
      RoundIconButton("CompleteHomeButton" + suffix, T(group), {-290, 0}, 150, OrangeButton(), kHome);
  p->homeBtn->AddListener([ref] {
    if (ref) ref->LevelCompleteToHome();
  });
  group->SetActive(false);
  // The listed buttons wait for the card's pop-in before they take presses. Collect and home are
  // listed although their group is still inactive, because the list is fixed here and the group is
  // shown later.
  Clickable(c.card, {p->watchAds.get(), p->nextLevel.get(), p->homeBtn.get()});

  // Ten coins that fly to the wallet, over the panel.
  auto* flyers = Ui("FlyingCoins", T(c.root), {0, 0}, {0, 0});
  flyers->GetComponent<RectTransform>()->Stretch();
  // The coins are made once and kept hidden for reuse, so a flight creates nothing. The count
  // comes from the controller's own constant, which keeps the list and the code that walks it the
  // same length.
  for (int i = 0; i < LevelCompletePanel::kFlyingCoins; ++i) {
    auto* coin = Ui("FlyingCoin", T(flyers), {0, 0}, {84, 84});
    Pic(coin, Emoji("coin", kCoin));
    coin->SetActive(false);
    p->coinPictures.push_back(coin);
  }
  c.root->SetActive(false);
  // The controller and its root are handed over as a pair. Mixing the variants here would open one
  // panel while driving the other.
  if (variant) {
    gm->result->levelComplatePanelVariant = c.root;
    gm->result->completePanelVariant = p;
  } else {
    gm->result->levelComplatePanel = c.root;
    gm->result->completePanel = p;
  }
}

// ---------------------------------------------------------------- continue offer and failed panel

GameObject* OfferPicture(const std::string& name, Transform* parent, const char* emoji,
                         const std::string& key) {
  // The three offer pictures, the life loss and the streak loss are all placed at (0, 230) and
  // start hidden. The controller has to show them one at a time, or they overlap. `name` also
  // serves as the name of the emoji picture.
  auto* g = Ui(name, parent, {0, 230}, {700, 330});
  Pic(Ui("Icon", T(g), {0, 50}, {220, 220}), Emoji(name.c_str(), emoji));
  Keyed(Ui("Text", T(g), {0, -120}, {680, 90}), key, 60, kGold, kWoodDark, 5);
  g->SetActive(false);
  return g;
}

// Carries the parts of a freshly built tile back to the builder, which spreads them over the
// controller's fields. It is not kept afterwards.
struct Tile {
  Button* button;
  Image* frame;
  GameObject *selector, *lock, *unlocked, *badge;
  Text* count;
  SpritePtr picture;
};
// Builds both looks of a tile, locked and unlocked, and starts in the locked one. The count badge
// and the check mark share the corner at (80, -80), so the controller is expected to swap them
// when the booster is chosen.
Tile BoosterTile(const std::string& name, Transform* parent, Vector2 pos, const char* emoji) {
  Tile t{};
  auto* go = Ui(name, parent, pos, {230, 230});
  t.frame = Pic(go, TileUnselected());
  t.button = MakeButton(go);
  t.picture = Emoji(name.c_str(), emoji);
  auto* unlocked = Ui("Unlocked", T(go), {0, 6}, {150, 150});
  Pic(unlocked, t.picture);
  unlocked->SetActive(false);
  t.unlocked = unlocked;
  auto* lock = Ui("Locked", T(go), {0, 0}, {230, 230});
  // The same picture as in the unlocked look, tinted to half brightness and 60% opacity, with the
  // padlock added after it.
  Pic(Ui("Icon", T(lock), {0, 6}, {150, 150}), t.picture, {0.5f, 0.5f, 0.5f, 0.6f});
  Pic(Ui("Padlock", T(lock), {70, 70}, {90, 90}), Emoji("padlock", kLock));
  t.lock = lock;
  auto* badge = Ui("CountBadge", T(go), {80, -80}, {90, 90});
  Pic(badge, Sprite::Circle("tileBadge", 90, kRed));
  t.badge = badge;
  t.count = Label(Ui("Count", T(badge), {0, 2}, {84, 84}), "0", 46, Color::white(), kRedDark, 3);
  // Keeps the digits at their set size of 46 instead of fitting them to the badge, so the number
  // does not change size with its length.
  t.count->bestFit = false;
  auto* sel = Ui("Selector", T(go), {80, -80}, {90, 90});
  Pic(sel, Emoji("check", kCheck));
  sel->SetActive(false);
  t.selector = sel;
  return t;
}

// The continue offer and the failed panel share one controller, one dim backdrop and one parent,
// `main`. That lets the flow go from one card to the other without the backdrop dropping out in
// between.
void BuildFailedPanels(GameManager* gm, Transform* canvas, Vector3 scale) {
  auto* main = Ui("LevelFailedMain", canvas, {0, 0}, {0, 0});
  main->GetComponent<RectTransform>()->Stretch();
  Dim(main);
  auto* p = main->AddComponent<LevelFailedPanel>();
  p->context = gm->context;
  p->levelFailedMain = main;
  // It sits on the common parent, so one alpha value covers the backdrop and both cards together.
  p->panelCanvasGroup = main->AddComponent<CanvasGroup>();
  p->selectedFrame = TileSelected();
  p->unSelectedFrame = TileUnselected();
  Ref<LevelFailedPanel> ref = p;

  // The continue offer.
  Vector2 size{920, 1280};
  // No title key is passed, unlike for the complete and pause cards. This one card serves several
  // offers and warnings, so its title label goes to the controller, which writes the fitting text.
  Card c = MakeCard("LevelContinuePanel", canvas, T(main), size, scale);
  p->levelContinuePanel = c.root;
  p->panelTitle = c.title;
  Transform* in = T(c.inner);
  auto* wallet = Ui("WalletPill", T(c.root), {0, size.y / 2 + 35}, {380, 120});
  Pic(wallet, PillPicture());
  p->LevelContinuePanelGameCoinText = IconAmount("WalletCoins", T(wallet), {0, 0}, kCoin, 56, 340);
  p->addTimeWithContinue = OfferPicture("AddTimeWithContinue", in, kClock, "extra_time");
  p->shuffleWithContinue = OfferPicture("ShuffleWithContinue", in, kShuffle, "free_shuffle");
  p->magnetWithContinue = OfferPicture("MagnetWithContinue", in, kMagnet, "free_magnet");
  // What declining costs: a life and the level's coins, then the win streak.
  auto* life = Ui("LoseLife", in, {0, 230}, {760, 360});
  p->rewordedCoinLose = IconAmount("CoinLose", T(life), {200, 80}, kCoin, 70, 300);
  p->rewordedCoinLose->color = kRed;
  p->rewordedCoinLose->outlineColor = Color::white();
  // IconAmount returns just the text; its parent is the row that also holds the coin icon. Hiding
  // that row removes both, and LifeCostRow watches the same object to move the heart to the
  // middle.
  p->rewordedCoinLoseRow = &p->rewordedCoinLose->transform().parent()->gameObject();
  LifeCost(T(life), 80, 160, p->rewordedCoinLoseRow.get());
  Keyed(Ui("Msg", T(life), {0, -100}, {740, 150}), "lose_life_msg", 48, kInk, Color::clear());
  life->SetActive(false);
  p->loseLife = life;
  auto* loseStreak = Ui("LoseWinStreak", in, {0, 230}, {760, 360});
  StreakBar sb = MakeStreakBar("StreakBar", T(loseStreak), {0, 80}, 520);
  p->levelQuitEventSliderFill = sb.fill;
  p->winStreakCount = sb.count;
  p->winStreakFillWidth = sb.width;
  Keyed(Ui("Msg", T(loseStreak), {0, -100}, {740, 150}), "lose_streak_msg", 48, kInk, Color::clear());
  loseStreak->SetActive(false);
  p->loseWinStreak = loseStreak;
  Keyed(Ui("Question", in, {0, -20}, {760, 90}), "continue_msg", 56, kInk, Color::clear());

  auto* coinBtn = Ui("ContinueCoinButton", in, {-185, -230}, {340, 170});
  Pic(coinBtn, GoldButton());
  Pic(Ui("CoinIcon", T(coinBtn), {-105, 0}, {96, 96}), Emoji("coin", kCoin));
  p->levelRevivePriceText = Label(Ui("Price", T(coinBtn), {45, 4}, {200, 140}), "900", 66);
  p->purchaseByCoinBtn = MakeButton(coinBtn);
  // The word passed tells LevelContinue how the player pays. The video button below passes "ads"
  // to the same method, so these strings must match what the controller compares against.
  p->purchaseByCoinBtn->AddListener([ref] {
    if (ref) ref->LevelContinue("coin");
  });
  auto* adBtn = Ui("ContinueVideoButton", in, {185, -230}, {340, 170});
  Pic(adBtn, GreenButton());
  Pic(Ui("VideoIcon", T(adBtn), {-105, 0}, {96, 96}), Emoji("video", kVideo));
  Keyed(Ui("Text", T(adBtn), {45, 4}, {200, 140}), "free", 60, Color::white(), kGreenDark, 4);
  p->watchAdBtn = MakeButton(adBtn);
  p->watchAdBtn->AddListener([ref] {
    if (ref) ref->LevelContinue("ads");
  });
  // The cross is bound to the decline step and not to a plain close, because declining has a price
  // that the controller can show first.
  p->closeBtn = CloseButton("ContinueCloseButton", T(c.card), size);
  p->closeBtn->AddListener([ref] {
    if (ref) ref->OnDeclineClick();
  });
  auto* hold = Ui("HoldToShow", in, {0, -420}, {420, 110});
  Pic(hold, PillPicture());
  Pic(Ui("Eye", T(hold), {-150, 0}, {80, 80}), Emoji("eye", kEye));
  Keyed(Ui("Text", T(hold), {45, 2}, {300, 100}), "hold_to_peek", 40, Color::white(), kWoodDark, 3);
  // A scale of 1 switches off the shrink on press, as this button is meant to be held down. It has
  // no listener; the HoldToShow component added next does the work and gets the controller for it.
  MakeButton(hold)->pressedScale = 1;
  hold->AddComponent<HoldToShow>()->panel = ref;
  p->holdToShow = hold;
  auto* contAnim = c.card->GetComponent<PanelAnimation>();
  // The cross is given to the popup animation and left out of the Clickable list below, which
  // covers just the two ways to continue. The quit panel divides its buttons the same way.
  contAnim->closeBtn = &p->closeBtn->gameObject();
  Clickable(c.card, {p->purchaseByCoinBtn.get(), p->watchAdBtn.get()});
  c.root->SetActive(false);

  // The level failed panel.
  Vector2 fsize{920, 1280};
  Card f = MakeCard("LevelFailedPanel", canvas, T(main), fsize, scale);
  p->levelFailedPanel = f.root;
  p->levelFaildPaneltext = f.title;
  f.title->color = {1, 0.86f, 0.8f, 1};
  Transform* fin = T(f.inner);
  auto* timePill = Ui("LevelTime", fin, {0, 420}, {330, 110});
  Pic(timePill, PillPicture());
  Pic(Ui("Clock", T(timePill), {-110, 0}, {80, 80}), Emoji("clock", kClock));
  p->levelCompleteTime = Label(Ui("Time", T(timePill), {35, 2}, {220, 100}), "00:00", 56);
  Keyed(Ui("SelectBoosters", fin, {0, 290}, {760, 80}), "select_boosters", 50, kInk, Color::clear());
  Tile at = BoosterTile("AddTimeSelectButton", fin, {-150, 110}, kClock);
  Tile mg = BoosterTile("MagicSelectButton", fin, {150, 110}, kWand);
  p->p_TimerFrame = at.frame;
  p->t_Selector = at.selector;
  p->time_Powerup_Text = at.count;
  p->time_Powerup_Badge = at.badge;
  // The names mislead: p_TimerUnlock holds the locked look and addTime_unlock the unlocked one.
  // The magic fields follow the same pattern, and the start panel reads its own fields of these
  // names alike.
  p->p_TimerUnlock = at.lock;
  p->addTime_unlock = at.unlocked;
  p->addTime_img = at.picture;
  p->p_MagicFrame = mg.frame;
  p->m_Selector = mg.selector;
  p->magic_Powerup_Text = mg.count;
  p->magic_Powerup_Badge = mg.badge;
  p->p_MagicUnlock = mg.lock;
  p->magic_unlock = mg.unlocked;
  p->magic_img = mg.picture;
  at.button->AddListener([ref] {
    if (ref) ref->AddTimerPowerUp();
  });
  mg.button->AddListener([ref] {
    if (ref) ref->AddMagicPowerUp();
  });
  p->retryBtn = WideButton("RetryButton", fin, {80, -140}, {520, 160}, OrangeButton(), "retry", 68);
  p->retryBtn->AddListener([ref] {
    if (ref) ref->LevelFailedRetryClick();
  });
  auto* pwp = Ui("PlayWithBoostersButton", fin, {0, -335}, {700, 150});
  Pic(pwp, GreenButton());
  Pic(Ui("VideoIcon", T(pwp), {-280, 0}, {96, 96}), Emoji("video", kVideo));
  Keyed(Ui("Text", T(pwp), {50, 4}, {540, 130}), "play_with_boosters", 52, Color::white(), kGreenDark, 4);
  p->playeWithPowerUpBtn = MakeButton(pwp);
  p->playeWithPowerUpBtn->AddListener([ref] {
    if (ref) ref->PlayWithPowerup();
  });
  pwp->SetActive(false);
  p->homeBtn = RoundIconButton("FailedHomeButton", fin, {-270, -140}, 150, OrangeButton(), kHome);
  p->homeBtn->AddListener([ref] {
    if (ref) ref->LevelFailedHomeClick();
  });
  // The booster tiles are in the list as well, so a press during the pop-in cannot change the
  // selection.
  Clickable(f.card,
            {p->retryBtn.get(), p->playeWithPowerUpBtn.get(), p->homeBtn.get(), at.button, mg.button});
  f.root->SetActive(false);

  // Both the parent and the cards inside it are now inactive, so showing one takes two steps:
  // activate main and then the wanted card.
  main->SetActive(false);
  gm->result->levelFailedMain = main;
  gm->result->continueOffer = p;
}

// ---------------------------------------------------------------- pause and quit

Image* SwitchRow(const std::string& name, Transform* parent, float y, const char* emoji,
                 const std::string& key, Button** out) {
  // Gives back two things: the image whose sprite shows the state, as the result, and the button
  // through `out`, which must not be null. The row starts with the on picture whatever the stored
  // setting is, so the controller has to set the real one.
  auto* row = Ui(name + "Row", parent, {0, y}, {720, 140});
  Pic(Ui("Icon", T(row), {-290, 0}, {100, 100}), Emoji(name.c_str(), emoji));
  auto* label = Keyed(Ui("Label", T(row), {-40, 0}, {360, 110}), key, 56, kInk, Color::clear());
  label->alignment = TextAnchor::MiddleLeft;
  auto* sw = Ui(name + "Button", T(row), {250, 0}, {180, 90});
  Image* img = Pic(sw, SwitchOn());
  *out = MakeButton(sw);
  return img;
}

void BuildPauseAndQuit(GameManager* gm, Transform* canvas, Vector3 scale) {
  // The listeners keep a Ref to the manager and read its `pause` member at the time of the press,
  // so they do not hold on to the pause controller themselves.
  Ref<GameManager> g = gm;
  // Tall enough that the home button stands off the box's bottom edge as far as off the resume button.
  Vector2 size{880, 1160};
  Card c = MakeCard("PausePanel", canvas, nullptr, size, scale, "pause");
  Transform* in = T(c.inner);
  Button *music, *sound, *vibration;
  gm->pause->music_img = SwitchRow("Music", in, 330, kMusic, "music", &music);
  gm->pause->sound_img = SwitchRow("Sound", in, 170, kSpeaker, "sound", &sound);
  gm->pause->vibration_img = SwitchRow("Vibration", in, 10, kVibrate, "vibrate", &vibration);
  gm->pause->musicOn = gm->pause->soundOn = gm->pause->vibrationOn = SwitchOn();
  gm->pause->musicOff = gm->pause->soundOff = gm->pause->vibrationOff = SwitchOff();
  // The knob of each switch sits right when on and left when off.
  for (Image* img :
       {gm->pause->music_img.get(), gm->pause->sound_img.get(), gm->pause->vibration_img.get()}) {
    auto* knob = Ui("Knob", T(&img->gameObject()), {40, 0}, {70, 70});
    Pic(knob, Sprite::Circle("switchKnob", 70, Color::white()));
    // Added to the switch's own object, because SwitchKnob looks for the Image beside itself; on
    // the knob's object it would find the white circle. The knob is a child of the switch, so its
    // 40 and -40 count from the switch's middle.
    auto* k = img->gameObject().AddComponent<SwitchKnob>();
    k->knob = knob->GetComponent<RectTransform>();
    k->onPicture = SwitchOn();
  }
  music->AddListener([g] {
    if (g) g->pause->Music();
  });
  sound->AddListener([g] {
    if (g) g->pause->Sound();
  });
  vibration->AddListener([g] {
    if (g) g->pause->Vibration();
  });
  Button* resume = WideButton("ResumeButton", in, {0, -190}, {560, 160}, GreenButton(), "resume", 66);
  resume->AddListener([g] {
    if (g) g->pause->PausePanelClose();
  });
  Button* home = WideButton("PauseHomeButton", in, {0, -370}, {560, 150}, OrangeButton(), "home", 60);
  home->AddListener([g] {
    if (g) g->pause->GotoHome();
  });
  // The switches take presses as soon as the panel shows (a switch pressed twice is only switched
  // back); resume and home wait for the pop-in.
  Clickable(c.card, {resume, home});
  c.root->SetActive(false);
  gm->pause->pausePanel = c.root;
  gm->pause->pauseAnimation = c.animation;

  Card q = MakeCard("LevelQuitPanel", canvas, nullptr, size, scale, "quit_title");
  Transform* qin = T(q.inner);
  // The life warning and the streak warning fill the same area. The life warning is left active
  // and the other is hidden below, so the panel first opens on the life unless the controller
  // changes it.
  auto* life = Ui("LifeLoseObject", qin, {0, 200}, {760, 460});
  gm->pause->levelQuitCoin = IconAmount("QuitCoin", T(life), {200, 110}, kCoin, 70, 300);
  gm->pause->levelQuitCoin->color = kRed;
  gm->pause->levelQuitCoin->outlineColor = Color::white();
  gm->pause->levelQuitCoinRow = &gm->pause->levelQuitCoin->transform().parent()->gameObject();
  LifeCost(T(life), 110, 170, gm->pause->levelQuitCoinRow.get());
  Keyed(Ui("Msg", T(life), {0, -100}, {740, 180}), "lose_life_msg", 50, kInk, Color::clear());
  gm->pause->lifeLoseObject = life;
  auto* ev = Ui("EventLoseObject", qin, {0, 200}, {760, 460});
  StreakBar sb = MakeStreakBar("StreakBar", T(ev), {0, 110}, 520);
  gm->pause->levelQuitEventSliderFill = sb.fill;
  gm->pause->winStreakCount = sb.count;
  gm->pause->levelQuitEventSliderWidth = sb.width;
  Keyed(Ui("Msg", T(ev), {0, -100}, {740, 180}), "lose_streak_msg", 50, kInk, Color::clear());
  ev->SetActive(false);
  gm->pause->eventLoseObject = ev;
  Button* quit = WideButton("QuitButton", qin, {0, -300}, {560, 160}, RedButton(), "quit", 66);
  quit->AddListener([g] {
    if (g) g->pause->QuitConfirmClick();
  });
  gm->pause->quitBtn = quit;
  Button* close = CloseButton("QuitCloseButton", T(q.card), size);
  close->AddListener([g] {
    if (g) g->pause->LevelQuitCloseClick();
  });
  // Gives the popup animation charge of the cross, while quit goes through Clickable on the next
  // line.
  q.animation->closeBtn = &close->gameObject();
  Clickable(q.card, {quit});
  q.root->SetActive(false);
  gm->pause->levelQuitPanel = q.root;
  gm->pause->quitAnimation = q.animation;
}

}  // namespace

void LevelPanelsView::Build(GameManager* gm, Transform* canvas, Vector3 panelScale) {
  // Does nothing without a manager or a canvas. Beyond that, gm->result and gm->pause are used
  // without a test, so they must be set before the call, and gm->context is read during it. A
  // second call would build a second set of panels and point the fields at the new ones.
  if (!gm || !canvas) return;
  BuildFailedPanels(gm, canvas, panelScale);
  BuildCompletePanel(gm, canvas, panelScale, false);
  BuildCompletePanel(gm, canvas, panelScale, true);
  BuildPauseAndQuit(gm, canvas, panelScale);
}

}  // namespace sw
