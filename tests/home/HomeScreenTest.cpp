// The home scene on the real engine: the language switch on an open screen, packs unlocking at
// their level and across a restart, the settings switches, the tabs, the first-visit hint, the
// developer level entry and the reward feedback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "home/GoodsPackUnlockAnimation.h"
#include "home/HomeScene.h"
#include "home/HomeScreen.h"
#include "home/PacksManager.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "platform/device/Device.h"
#include "platform/device/Shell.h"
#include "platform/formats/JsonRecord.h"
#include "platform/store/Prefs.h"
#include "platform/testing/ServicesTestSupport.h"
#include "play/ObjectFocus.h"
#include "scenes/GamePlayRuntime.h"
#include "scenes/GamePlayScene.h"
#include "scenes/GameScenes.h"
#include "services/DeveloperMode.h"
#include "services/GamePreferences.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"
#include "services/RemoteValues.h"
#include "services/Toast.h"
#include "support/FreshStore.h"

using namespace sw;

namespace {

class HomeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("home");
    Debug::SetEcho(false);
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, "English");
  }
  void TearDown() override {
    session.End();
    DeveloperMode::isDeveloperMode = false;
    store_.reset();
  }
  // A visit of the home screen at a stored level; `seen` marks the first-visit hint as done.
  void Visit(int level, bool seen = true) {
    session.End();
    GamePreferences::SetCurrentLevel(level);
    if (seen) Prefs::SetInt("homePlayInfo", 1);
    GamePlayRuntime::Options o;
    o.buildScene = [](GamePlayRuntime&) { HomeScene::Build(HomeTemplate::Load()); };
    session.Begin(o);
    session.Advance(1.6f);  // past the pack check and the play button's moment
  }
  // The stored settings closed and opened again, as a restart of the program does.
  void Restart() {
    session.End();
    Prefs::Close();
    Prefs::Open(store_->dir() / "prefs.db");
  }
  GameObject* Find(const std::string& name) { return SceneManager::GetActiveScene().Find(name); }
  Text* Label(const std::string& path) {
    GameObject* go = nullptr;
    std::string rest = path;
    Transform* at = nullptr;
    while (!rest.empty()) {
      auto slash = rest.find('/');
      std::string part = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      if (!at) {
        go = Find(part);
      } else {
        Transform* t = at->Find(part);
        go = t ? &t->gameObject() : nullptr;
      }
      if (!go) return nullptr;
      at = &go->transform();
    }
    return go ? go->GetComponent<Text>() : nullptr;
  }
  static std::string Keyed(const std::string& key) {
    return LocalizationManager::instance ? LocalizationManager::instance->GetLocalizedText(key)
                                         : std::string();
  }
  bool Logged(const std::string& event) const {
    return std::any_of(session.events.begin(), session.events.end(),
                       [&](auto& e) { return e.first == event; });
  }
  int Clicks() const {
    return static_cast<int>(std::count(session.sounds.begin(), session.sounds.end(), "btnClick"));
  }
  HomeScreen* home() { return HomeScreen::Current(); }
  PacksManager* packs() { return SceneContext::Of<PacksManager>(SceneContext::Active()); }

  // Members are destroyed in reverse order, which would release the store before the session.
  // TearDown ends both explicitly in the right order.
  GamePlayRuntime session;
  std::unique_ptr<FreshStore> store_;
};

TEST_F(HomeScreenTest, ALanguageChosenInTheOpenPickerRelabelsTheWholeScreen) {
  struct Case {
    // The place in kLanguages, which is also the number in the picker button's name, such as
    // "Language10".
    int index;
    const char* font;
  } cases[] = {{1, "NotoSansCJK-Bold"}, {10, "NotoSans-Bold"}, {7, "NotoSans-Bold"}};  // ja, ru, vi
  for (const auto& c : cases) {
    SCOPED_TRACE(LocalizationManager::kLanguages[c.index]);
    // The round before left another language stored, and the "Level 12" check below needs English.
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, "English");
    Visit(12);
    ASSERT_EQ(home()->LvlText->text, "Level 12");
    ASSERT_TRUE(session.Press("SettingsButton"));
    session.Advance(0.8f);
    ASSERT_TRUE(session.Press("LanguageButton"));
    session.Advance(0.8f);
    ASSERT_TRUE(Find("LanguagePanel")->activeSelf());
    ASSERT_TRUE(session.Press("Language" + std::to_string(c.index)));
    ASSERT_TRUE(session.Press("LanguageApplyButton"));
    session.Advance(0.8f);
    EXPECT_EQ(Prefs::GetString(LocalizationManager::kSelectedLanguageKey),
              LocalizationManager::kLanguages[c.index]);
    EXPECT_FALSE(Find("LanguagePanel")->activeSelf()) << "applying closes the picker";
    EXPECT_TRUE(Find("SettingsPanel")->activeSelf()) << "and brings the settings back";
    // Every kind of label: the caption with its level number, the open panel, the footer, and the
    // hidden packs tab once it shows.
    EXPECT_EQ(home()->LvlText->text, Keyed("level") + " 12");
    // The font has to change with the text: index 1 expects the CJK font, the other two cases the
    // plain one.
    EXPECT_EQ(home()->LvlText->font, c.font);
    EXPECT_EQ(Label("SettingsPanel/Panel/Title")->text, Keyed("settings"));
    EXPECT_EQ(Label("MusicToggleRow/Label")->text, Keyed("music"));
    EXPECT_EQ(Label("HomeTabButton/Label")->text, Keyed("home"));
    ASSERT_TRUE(session.Press("SettingsCloseButton"));
    session.Advance(0.5f);
    ASSERT_TRUE(session.Press("PacksTabButton"));
    session.Advance(0.5f);
    EXPECT_EQ(Label("PacksTitle")->text, Keyed("packs"));
    EXPECT_EQ(Label("PackTile0/Unlocked/Name")->text, Keyed("pack_1"));
    // Keyed reads the same manager as the labels, so if the switch had failed, both sides would be
    // English and the checks above would still pass.
    EXPECT_NE(Keyed("settings"), "Settings") << "the texts really changed language";
  }
}

// A keyed label with a key the table lacks would show nothing (or the key) in some language.
TEST_F(HomeScreenTest, EveryKeyedLabelOfTheHomeAndLevelScreensHasATextInEveryLanguage) {
  struct Case {
    const char* what;
    std::function<void(GamePlayRuntime&)> build;
  } cases[] = {{"home", [](GamePlayRuntime&) { HomeScene::Build(HomeTemplate::Load()); }},
               {"level", GamePlayScene::SessionOptions().buildScene}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    session.End();
    // Only the build step is taken over from the level's options; everything else stays at its
    // default.
    GamePlayRuntime::Options o;
    o.buildScene = c.build;
    session.Begin(o);
    int keyed = 0;
    // The true argument includes inactive objects, so labels on closed panels are checked too.
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects())
      for (auto* view : root->GetComponentsInChildren<LocalizedTextView>(true)) {
        if (view->CopyOnlyFont) continue;
        ++keyed;
        // Covers indexes 0 to 10 of kLanguages. The bound is written out, so a language added to
        // the table needs it raised.
        for (int i = 0; i < 11; ++i)
          EXPECT_FALSE(view->TextFor(i).empty())
              << view->gameObject().name << " in " << LocalizationManager::kLanguages[i];
      }
    // Guards against a scene that came up nearly empty, where the loop would pass without checking
    // anything.
    EXPECT_GT(keyed, 10);
  }
}

TEST_F(HomeScreenTest, PacksUnlockAtTheirLevelAndStayUnlockedAcrossARestart) {
  // A fresh install: the two packs every player owns are marked one per visit, without a reveal.
  Visit(1);
  // Packs are counted from 0 here and from 1 in the stored keys: IsUnlocked(2) goes with "pack_3".
  EXPECT_TRUE(packs()->IsUnlocked(0));
  EXPECT_FALSE(packs()->IsUnlocked(1));
  EXPECT_FALSE(packs()->isPanelOpen);
  EXPECT_TRUE(Find("PackTile0")->transform().Find("Unlocked")->gameObject().activeSelf());
  Visit(2);
  EXPECT_TRUE(packs()->IsUnlocked(1));
  EXPECT_FALSE(packs()->IsUnlocked(2));

  // Level 7: pack 3 (level 8) is not due; level 8 reveals it.
  Visit(7);
  EXPECT_FALSE(packs()->isPanelOpen);
  EXPECT_FALSE(packs()->IsUnlocked(2));
  Visit(8);
  ASSERT_TRUE(packs()->isPanelOpen);
  EXPECT_TRUE(Find("NewPackUnlockPanel")->activeSelf());
  EXPECT_EQ(Prefs::GetInt("pack_3"), 1) << "stored at once, before the claim";
  // Gives the reveal panel time to open before its button is pressed.
  session.Advance(0.6f);
  ASSERT_TRUE(session.Press("PackClaimButton"));
  // The closing state (0.3 s), then the flight to the packs tab's button (0.5 s).
  GameObject* shown = packs()->unlockAnimation->shown.get();
  ASSERT_TRUE(shown);
  Vector2 start = shown->GetComponent<RectTransform>()->ScreenPosition();
  Vector2 target = Find("PacksTabButton")->GetComponent<RectTransform>()->ScreenPosition();
  // 0.3 s of closing plus 0.5 s of flight end at 0.8 s, so 0.85 s looks just after the landing.
  session.Advance(0.85f);
  // Checked before the raw pointer is used again, since the animation removes the copy itself.
  ASSERT_TRUE(packs()->unlockAnimation->shown) << "still shrinking at the target";
  Vector2 at = shown->GetComponent<RectTransform>()->ScreenPosition();
  // Proves that the pack had a real distance to cover; otherwise being within 3 of the target
  // would say nothing.
  EXPECT_GT(Vector2::Distance(start, target), 100);
  EXPECT_LT(Vector2::Distance(at, target), 3) << "the pack flies to the packs tab";
  // 1.5 s after the claim in all. The copy is gone by now, so shown must not be used from here on.
  session.Advance(0.65f);
  EXPECT_FALSE(packs()->unlockAnimation->shown) << "the copy is gone after the flight";
  EXPECT_FALSE(packs()->isPanelOpen);
  EXPECT_FALSE(Find("NewPackUnlockPanel")->activeSelf());
  EXPECT_EQ(home()->footer->current, 1) << "the claim switches to the packs tab";
  EXPECT_TRUE(Find("PacksTab")->activeSelf());

  // The same level is visited again, so a reveal could only come back if the unlock had not been
  // stored.
  Restart();
  Visit(8);
  EXPECT_FALSE(packs()->isPanelOpen) << "a second visit shows it unlocked without a reveal";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(packs()->IsUnlocked(i));
    auto& tile = Find("PackTile" + std::to_string(i))->transform();
    EXPECT_TRUE(tile.Find("Unlocked")->gameObject().activeSelf());
    EXPECT_FALSE(tile.Find("Locked")->gameObject().activeSelf());
  }
  EXPECT_FALSE(packs()->IsUnlocked(3));
  EXPECT_TRUE(Find("PackTile3")->transform().Find("Locked")->gameObject().activeSelf());

  // A level whose home visit never came (entered by number): its pack still unlocks, later.
  Visit(16);
  EXPECT_TRUE(packs()->isPanelOpen);
  // Index 3 was still locked at level 8; the jump straight to 16 unlocks it.
  EXPECT_TRUE(packs()->IsUnlocked(3));
}

TEST_F(HomeScreenTest, SwitchesStoreInvertedAndLogEachWay) {
  struct Case {
    const char* toggle;
    const char* key;
    // The name used in the logged event, which can differ from the key: vibration is stored as
    // "Vibrate" but logged as "Vibration".
    const char* what;
  } cases[] = {{"MusicToggle", "Music", "Music"},
               {"SoundToggle", "Sound", "Sound"},
               {"VibrationToggle", "Vibrate", "Vibration"}};
  Visit(3);
  // Opened and switched where a player's finger would press, through the hit test.
  ASSERT_TRUE(session.PressOnScreen("SettingsButton"));
  session.Advance(0.6f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toggle);
    auto* t = Find(c.toggle)->GetComponent<ToggleButton>();
    ASSERT_TRUE(t);
    // Nothing is stored yet in the fresh store, and a missing value counts as on.
    EXPECT_TRUE(t->isOn());
    ASSERT_TRUE(session.PressOnScreen(c.toggle));
    EXPECT_EQ(Prefs::GetInt(c.key), 1) << "off is stored as 1";
    EXPECT_FALSE(t->isOn());
    EXPECT_TRUE(t->offLook->activeSelf());
    EXPECT_TRUE(Logged(std::string("Home_Setting_") + c.what + "_Off"));
    // The second press must undo the first completely: the stored 1 goes back to 0 and the "_On"
    // event is logged.
    ASSERT_TRUE(session.PressOnScreen(c.toggle));
    EXPECT_EQ(Prefs::GetInt(c.key), 0);
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(Logged(std::string("Home_Setting_") + c.what + "_On"));
  }
  // A stored "off" shows as off on the next visit.
  Prefs::SetInt("Sound", 1);
  // The value was changed behind the screen's back, so the scene is built anew to read it.
  Visit(3);
  EXPECT_FALSE(Find("SoundToggle")->GetComponent<ToggleButton>()->isOn());
  // Music was last switched on, so the stored "off" for sound must not affect it.
  EXPECT_TRUE(Find("MusicToggle")->GetComponent<ToggleButton>()->isOn());
}

namespace {
struct Remote final : RemoteValues {
  std::map<std::string, std::string> values;
  std::string GetValue(const std::string& key) const override {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
};
// The toast line, as the game's toast manager shows it.
struct ToastLines final : Toast {
  std::vector<std::string> lines;
  ToastLines() { Service<Toast>::Register(this); }
  ~ToastLines() override { Service<Toast>::Unregister(this); }
  void ShowToast(const std::string& text) override { lines.push_back(text); }
};
}  // namespace

// The settings' links go through the device: the rate link and the share text come from remote
// configuration, the privacy page is a file shipped with the game; only web addresses and that page
// are opened, and a share says where the text went.
TEST_F(HomeScreenTest, LikeShareAndPrivacyGoThroughTheDevice) {
  Device::SetMode(DeviceMode::Recording);
  Browser::ClearRecorded();
  ShareSheet::ClearRecorded();
  ToastLines toast;
  Visit(3);
  auto* remote = GameObject::Create("Remote")->AddComponent<Remote>();
  RemoteValues::instance = remote;
  remote->values = {{"android_rateUsLink", "https://store.example/app/shelfwise"},
                    {"android_shareContent", "Sort the shelves with me!"}};
  LogCapture log;
  ASSERT_TRUE(session.Press("LikeButton"));
  ASSERT_TRUE(session.Press("ShareButton"));
  ASSERT_TRUE(session.Press("PrivacyButton"));
  ASSERT_TRUE(std::filesystem::is_regular_file(home()->privacyPage)) << home()->privacyPage;
  EXPECT_EQ(home()->privacyPage.filename(), "privacy.html");
  EXPECT_EQ(Browser::Recorded(),
            (std::vector<std::string>{"https://store.example/app/shelfwise",
                                      Browser::FileAddress(std::filesystem::absolute(home()->privacyPage))}));
  ASSERT_EQ(ShareSheet::Recorded().size(), 1u);
  EXPECT_EQ(ShareSheet::Recorded()[0].subject, "Download");
  EXPECT_NE(ShareSheet::Recorded()[0].text.find("Sort the shelves with me!"), std::string::npos);
  EXPECT_NE(ShareSheet::Recorded()[0].text.find("https://store.example/app/shelfwise"), std::string::npos);
  EXPECT_TRUE(log.Contains("Share result: Recorded, selected app: "));
  EXPECT_EQ(toast.lines, std::vector<std::string>{"share_copied"});
  for (const char* e :
       {"Home_Setting_RateUs_Click", "Home_Setting_Share_Click", "Home_Setting_PrivacyAndPolicy_Click"})
    EXPECT_TRUE(Logged(e)) << e;

  // A configured address that is not a web page is not handed to the desktop.
  remote->values["android_rateUsLink"] = "file:///etc/passwd";
  ASSERT_TRUE(session.Press("LikeButton"));
  EXPECT_EQ(Browser::Recorded().size(), 2u);
  RemoteValues::instance.reset();
}

// A settings button with nothing to open (or share) here is hidden when the panel opens, and the
// others close up in the grid.
TEST_F(HomeScreenTest, SettingsButtonsWithNothingToOpenAreHidden) {
  Device::SetMode(DeviceMode::Recording);
  struct Case {
    const char* what;
    std::map<std::string, std::string> remote;
    bool pageShipped;
    std::vector<std::string> shown;  // in grid order
  } cases[] = {
      {"everything configured",
       {{"android_rateUsLink", "https://store.example/app"}, {"android_shareContent", "Come and sort!"}},
       true,
       {"LanguageButton", "LikeButton", "ShareButton", "PrivacyButton"}},
      {"no rate link, a share text",
       {{"android_shareContent", "Come and sort!"}},
       true,
       {"LanguageButton", "ShareButton", "PrivacyButton"}},
      {"a rate link that is no web page",
       {{"android_rateUsLink", "file:///etc/passwd"}},
       true,
       {"LanguageButton", "PrivacyButton"}},
      {"nothing configured, no page", {}, false, {"LanguageButton"}},
  };
  const Vector2 places[] = {{-205, -120}, {205, -120}, {-205, -300}, {205, -300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit(3);
    auto* remote = GameObject::Create("Remote")->AddComponent<Remote>();
    remote->values = c.remote;
    RemoteValues::instance = remote;
    if (!c.pageShipped) home()->privacyPage = "/nonexistent/privacy.html";
    home()->SettingPanelOpen();
    session.Advance(0.6f);
    std::vector<std::string> shown;
    for (const char* name : {"LanguageButton", "LikeButton", "ShareButton", "PrivacyButton"})
      if (Find(name)->activeInHierarchy()) shown.push_back(name);
    EXPECT_EQ(shown, c.shown);
    for (size_t i = 0; i < shown.size(); ++i) {
      Vector2 at = Find(shown[i])->GetComponent<RectTransform>()->anchoredPosition;
      EXPECT_EQ(at.x, places[i].x) << shown[i];
      EXPECT_EQ(at.y, places[i].y) << shown[i];
      Vector2 centre;
      EXPECT_EQ(GamePlayRuntime::ScreenPress(Find(shown[i]), &centre), GamePlayRuntime::PressLands::Yes)
          << shown[i] << " takes a finger's press";
    }
    RemoteValues::instance.reset();
  }
}

// A swipe across the screen switches tabs as the footer does; one that starts on a panel, or goes up
// or down, does not.
// A pressed unlocked pack shows its goods (its name and one picture per good of the template); a
// locked one says, in a toast, the level that opens it, and opens nothing.
TEST_F(HomeScreenTest, APressedPackShowsItsGoodsAndALockedOneTheLevelThatOpensIt) {
  ToastLines toast;
  Visit(1);
  Visit(2);  // the two packs every player owns are marked one per visit
  ASSERT_TRUE(packs()->IsUnlocked(1));
  ASSERT_FALSE(packs()->IsUnlocked(2));
  packs()->PackClick(0);
  GameObject* panel = Find("PackGoodsPanel");
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->activeSelf());
  std::function<Transform*(Transform*, const std::string&)> below = [&](Transform* t,
                                                                        const std::string& name) {
    for (Transform* ch : t->children()) {
      if (ch->gameObject().name == name) return ch;
      if (Transform* f = below(ch, name)) return f;
    }
    return static_cast<Transform*>(nullptr);
  };
  ASSERT_TRUE(below(&panel->transform(), "Title"));
  auto* title = below(&panel->transform(), "Title")->gameObject().GetComponent<Text>();
  EXPECT_EQ(title->text, LocalizationManager::TextOr("pack_1", "?"));
  Transform* goods = below(&panel->transform(), "Goods");
  ASSERT_TRUE(goods);
  ASSERT_EQ(goods->children().size(), 6u) << "the six goods of the shipped kitchen pack";
  for (Transform* g : goods->children()) EXPECT_TRUE(g->gameObject().GetComponent<Image>()->sprite);
  EXPECT_TRUE(toast.lines.empty());
  session.Advance(0.6f);
  ASSERT_TRUE(session.Press("PackGoodsCloseButton"));
  EXPECT_FALSE(panel->activeSelf());

  packs()->PackClick(1);  // another pack: its own goods, not the first one's as well
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_EQ(title->text, LocalizationManager::TextOr("pack_2", "?"));
  EXPECT_EQ(goods->children().size(), 6u);
  panel->SetActive(false);

  packs()->PackClick(2);
  EXPECT_FALSE(panel->activeSelf()) << "a locked pack opens nothing";
  ASSERT_EQ(toast.lines.size(), 1u);
  EXPECT_EQ(toast.lines[0], LocalizationManager::TextOr("opens_at_level", "?") + " 8");
}

TEST_F(HomeScreenTest, ASwipeAcrossTheScreenSwitchesTabs) {
  Visit(3);
  auto swipe = [&](Vector2 from, Vector2 to) {
    Input::PointerDown(0, from);
    session.Step(1);
    for (int i = 1; i <= 6; ++i) {
      Input::PointerMove(0, from + (to - from) * (i / 6.f));
      session.Step(1);
    }
    Input::PointerUp(0, to);
    session.Step(1);
    session.Advance(0.6f);  // the tab's fade
    return home()->footer->current;
  };
  EXPECT_EQ(swipe({420, 600}, {120, 600}), 1) << "left: the packs come in";
  EXPECT_TRUE(Find("PacksTab")->activeSelf());
  EXPECT_TRUE(Logged("Home_PackList_Click"));
  EXPECT_EQ(swipe({270, 300}, {270, 700}), 1) << "up: no tab change";
  EXPECT_EQ(swipe({120, 600}, {420, 600}), 0) << "right: back home";
  EXPECT_TRUE(Find("HomeTab")->activeSelf());
  EXPECT_EQ(swipe({270, 600}, {250, 600}), 0) << "too short to be a swipe";
  home()->SettingPanelOpen();
  session.Advance(0.6f);
  EXPECT_EQ(swipe({420, 600}, {120, 600}), 0) << "a swipe over the settings panel";
}

// The packs list opens at its bottom, where the packs still to come are.
TEST_F(HomeScreenTest, ThePacksListOpensAtItsBottom) {
  std::stringstream text;
  text << std::ifstream(HomeTemplate::DefaultPath()).rdbuf();
  Json values = Json::parse(text.str());
  Json packs = values["Packs"];
  for (int i = 9; i <= 16; ++i)
    packs.push_back({{"packName", "pack_" + std::to_string(i)}, {"packUnlockLevel", 10 * i}});
  values["Packs"] = packs;
  sw::testing::TempDir dir;
  const std::string file = (dir / "home.json").string();
  std::ofstream(file) << values.dump();
  session.End();
  GamePreferences::SetCurrentLevel(3);
  Prefs::SetInt("homePlayInfo", 1);
  GamePlayRuntime::Options o;
  o.buildScene = [file](GamePlayRuntime&) { HomeScene::Build(HomeTemplate::Load(file)); };
  session.Begin(o);
  session.Advance(1.6f);
  auto* list = Find("PacksScroll")->GetComponent<ScrollRect>();
  ASSERT_TRUE(list);
  home()->PackScreenOpen();
  session.Advance(0.6f);
  ASSERT_GT(list->maxOffset().y, 0) << "sixteen packs do not fit";
  EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 0);
  // Scrolled by the player, it stays where it was left when the tab opens again.
  list->SetOffset({0, 0});
  home()->HomeScreenOpen();
  session.Advance(0.6f);
  home()->PackScreenOpen();
  session.Advance(0.6f);
  EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 1);
}

// The tabs are pressed where a player's finger would press them, through the hit test.
TEST_F(HomeScreenTest, TheOpenTabDoesNothingTheOtherSwitchesContentAndHeader) {
  Visit(3);
  // Clicks are compared with this starting count, so sounds made earlier in the session do not
  // matter.
  int clicks = Clicks();
  ASSERT_TRUE(session.PressOnScreen("HomeTabButton"));
  EXPECT_EQ(Clicks(), clicks) << "no sound for the tab that is open";
  EXPECT_TRUE(Find("HomeTab")->activeSelf());
  ASSERT_TRUE(session.PressOnScreen("PacksTabButton"));
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_TRUE(Logged("Home_PackList_Click"));
  EXPECT_TRUE(Find("PacksTab")->activeSelf());
  EXPECT_FALSE(Find("HomeTab")->activeSelf());
  EXPECT_FALSE(home()->livesHeader->activeSelf()) << "the header goes with the home tab";
  // The packs tab is now the open one, so pressing it again leaves the count at one above the
  // start.
  ASSERT_TRUE(session.PressOnScreen("PacksTabButton"));
  EXPECT_EQ(Clicks(), clicks + 1);
  ASSERT_TRUE(session.PressOnScreen("HomeTabButton"));
  EXPECT_TRUE(Find("HomeTab")->activeSelf());
  EXPECT_FALSE(Find("PacksTab")->activeSelf());
  EXPECT_TRUE(home()->livesHeader->activeSelf());
}

TEST_F(HomeScreenTest, AFirstVisitPointsAtPlayOnceAndLaterVisitsDoNot) {
  Visit(1, false);
  session.Advance(0.2f);  // the hint comes 1.5 s after the start
  ASSERT_TRUE(home()->playFocus);
  EXPECT_TRUE(home()->playFocus->isFocused());
  EXPECT_TRUE(home()->playBtn->IsInteractable());
  ASSERT_TRUE(session.Press("PlayButton"));
  EXPECT_EQ(Prefs::GetInt("homePlayInfo"), 1);
  EXPECT_FALSE(home()->playFocus->isFocused());
  EXPECT_TRUE(Logged("Home_Play_Level_Button_Click"));
  EXPECT_FALSE(home()->playBtn->IsInteractable()) << "one press opens the level start";

  session.End();
  GamePlayRuntime::Options o;
  o.buildScene = [](GamePlayRuntime&) { HomeScene::Build(HomeTemplate::Load()); };
  session.Begin(o);
  session.Advance(0.3f);
  EXPECT_FALSE(home()->playBtn->IsInteractable()) << "the button waits for the fade to go";
  session.Advance(0.4f);
  EXPECT_TRUE(home()->playBtn->IsInteractable());
  session.Advance(1);
  EXPECT_FALSE(home()->playFocus->isFocused());
}

// While the first-visit hint dims the screen, only Play takes a press: the dimmed buttons around it
// open nothing (a panel opened then would sit under the shade with Play drawn over it).
TEST_F(HomeScreenTest, TheFirstVisitHintLetsOnlyPlayBePressed) {
  for (const char* name :
       {"SettingsButton", "FreeCoinTile", "VideoManiaButton", "PacksTabButton", "LivesHeaderButton"}) {
    SCOPED_TRACE(name);
    Visit(1, false);
    session.Advance(0.2f);
    ASSERT_TRUE(home()->playFocus && home()->playFocus->isFocused());
    EXPECT_FALSE(session.PressOnScreen(name)) << "a press reaches it through the shade";
    session.Advance(1);
    for (const char* panel : {"SettingsPanel", "MoreLifePanel"})
      if (GameObject* p = Find(panel)) EXPECT_FALSE(p->activeInHierarchy()) << panel;
    EXPECT_TRUE(home()->playFocus->isFocused()) << "the hint stays on Play";
  }
  ASSERT_TRUE(session.PressOnScreen("PlayButton"));
  EXPECT_EQ(Prefs::GetInt("homePlayInfo"), 1);
}

TEST_F(HomeScreenTest, TheDeveloperLevelEntryTakesOnlyALevelNumber) {
  // With this flag on, the play button opens the level entry panel.
  DeveloperMode::isDeveloperMode = true;
  Visit(5);
  ASSERT_TRUE(session.Press("PlayButton"));
  session.Advance(0.8f);
  ASSERT_TRUE(Find("EnterLevelPanel")->activeSelf());
  // 40000 is above 32767, the largest signed 16-bit value, so the entry must be refused and the
  // stored level stay 5.
  for (const char* d : {"Digit4", "Digit0", "Digit0", "Digit0", "Digit0"}) ASSERT_TRUE(session.Press(d));
  EXPECT_EQ(home()->GetLevelNo->text, "40000");
  ASSERT_TRUE(session.Press("EnterLevelButton"));
  EXPECT_EQ(GamePreferences::CurrentLevel(), 5) << "40000 does not fit a 16-bit level number";
  EXPECT_TRUE(Find("EnterLevelPanel")->activeSelf());
  // Typing 1, 2, delete, 7 gives 17 only if the refused 40000 was cleared from the entry;
  // otherwise these digits would be added to it.
  for (const char* d : {"Digit1", "Digit2"}) ASSERT_TRUE(session.Press(d));
  ASSERT_TRUE(session.Press("DigitDelete"));
  ASSERT_TRUE(session.Press("Digit7"));
  ASSERT_TRUE(session.Press("EnterLevelButton"));
  EXPECT_EQ(GamePreferences::CurrentLevel(), 17);
  session.Advance(0.5f);
  EXPECT_FALSE(Find("EnterLevelPanel")->activeSelf());
}

TEST_F(HomeScreenTest, RewardFeedbackBurstsOnTheHeaderAndIsGoneTwoSecondsLater) {
  Visit(3);
  GameObject* coin = home()->coinImg.get();
  ASSERT_TRUE(coin);
  Transform* parent = coin->transform().parent();
  // The burst is added beside the coin, under the same parent, so the parent's child count shows
  // it come and go.
  size_t children = parent->children().size();
  home()->CoinAddEffect();
  session.Step(1);
  EXPECT_EQ(parent->children().size(), children + 1);
  // 0.06 s falls inside the squeeze; 0.3 s later the scale must be exactly 1 again.
  session.Advance(0.06f);
  EXPECT_LT(coin->transform().localScale().x, 1) << "the coin squeezes";
  session.Advance(0.3f);
  EXPECT_FLOAT_EQ(coin->transform().localScale().x, 1);
  // 0.06 + 0.3 + 1.8 makes 2.16 s, just past the burst's two seconds.
  session.Advance(1.8f);
  EXPECT_EQ(parent->children().size(), children);

  GamePreferences::SetIngamecurrency(777);
  // The amount was changed directly in the preferences, so the label is brought up to date by this
  // call.
  home()->CheckGameCurrencyUpdate();
  EXPECT_EQ(home()->gameCurrencyText->text, "777");

  // Here the burst hangs under the play button itself, not beside it as with the coin.
  Transform* play = &home()->playBtn->gameObject().transform();
  size_t playChildren = play->children().size();
  home()->PowerupAddEffect();
  session.Step(1);
  EXPECT_EQ(play->children().size(), playChildren + 1);
  // The button's own Canvas overrides sorting with order 10 while it is lifted. Afterwards it is
  // switched off but not removed, so the pointer can still be read.
  auto* lift = home()->playBtn->GetComponent<Canvas>();
  ASSERT_TRUE(lift);
  EXPECT_TRUE(lift->enabled() && lift->overrideSorting && lift->sortingOrder == 10);
  session.Advance(0.4f);
  EXPECT_FALSE(lift->enabled()) << "the lift ends with the squeeze";
  // 2.4 s after the effect began, the burst must be gone and the child count back at its starting
  // value.
  session.Advance(2);
  EXPECT_EQ(play->children().size(), playChildren);
}

}  // namespace

TEST_F(HomeScreenTest, TheSwitchesTakePressesAsSoonAsTheSettingsPanelShows) {
  for (float after : {0.1f, 0.3f, 1.3f, 2.5f}) {
    SCOPED_TRACE(after);
    Visit(3);
    ASSERT_TRUE(session.PressOnScreen("SettingsButton"));
    session.Advance(after);
    ASSERT_TRUE(Find("SettingsPanel")->activeInHierarchy());
    ASSERT_TRUE(session.PressOnScreen("SoundToggle"));
    EXPECT_EQ(Prefs::GetInt("Sound"), 1) << "the press was ignored";
    ASSERT_TRUE(session.PressOnScreen("SoundToggle"));
    EXPECT_EQ(Prefs::GetInt("Sound"), 0);
  }
}

TEST_F(HomeScreenTest, EachSwitchKeepsWhatThePlayerChoseAcrossVisitsAndRestarts) {
  // Switched off during the first levels (in the pause panel), before the home screen ever showed:
  // the home screen's defaults fill in only the switches never set.
  struct Case {
    const char* offKey;
    const char* toggle;
  } cases[] = {{"Music", "MusicToggle"}, {"Sound", "SoundToggle"}, {"Vibrate", "VibrationToggle"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offKey);
    for (const char* k : {"Music", "Sound", "Vibrate"}) Prefs::DeleteKey(k);
    Prefs::SetInt(c.offKey, 1);
    Visit(3);
    EXPECT_EQ(Prefs::GetInt(c.offKey), 1);
    EXPECT_FALSE(Find(c.toggle)->GetComponent<ToggleButton>()->isOn());
    for (const char* k : {"Music", "Sound", "Vibrate"}) {
      EXPECT_TRUE(Prefs::HasKey(k)) << k;
      if (std::string(k) != c.offKey) EXPECT_EQ(Prefs::GetInt(k), 0) << k << " defaults to on";
    }
    Restart();
    Visit(3);
    EXPECT_EQ(Prefs::GetInt(c.offKey), 1);
    EXPECT_FALSE(Find(c.toggle)->GetComponent<ToggleButton>()->isOn());
  }
}

TEST_F(HomeScreenTest, EachSwitchShowsTheStoredValueAfterEveryPress) {
  // Loaded as the game loads it (in the background, then switched to): the scene is built before it wakes, so
  // the settings panel's switches first wake when the panel first shows. The look follows the store all the
  // same.
  struct Case {
    const char* key;
    const char* toggle;
  } cases[] = {{"Music", "MusicToggle"}, {"Sound", "SoundToggle"}, {"Vibrate", "VibrationToggle"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Visit(3);
    GameScenes::Register();
    auto load = SceneManager::LoadSceneAsync(GameScenes::kHomeScreen);
    ASSERT_TRUE(session.AdvanceUntil([&] { return load->isDone; }, 2));
    session.Advance(1.6f);
    ASSERT_TRUE(session.PressOnScreen("SettingsButton"));
    session.Advance(1);
    GameObject* toggle = Find(c.toggle);
    ASSERT_TRUE(toggle && toggle->activeInHierarchy());
    for (int press = 1; press <= 3; ++press) {
      SCOPED_TRACE(press);
      ASSERT_TRUE(session.PressOnScreen(c.toggle));
      bool storedOn = Prefs::GetInt(c.key) != 1;
      EXPECT_EQ(storedOn, press % 2 == 0) << "each press switches the stored value";
      EXPECT_EQ(toggle->GetComponent<ToggleButton>()->isOn(), storedOn);
      EXPECT_EQ(toggle->transform().Find("ToggleOn")->gameObject().activeSelf(), storedOn);
      EXPECT_EQ(toggle->transform().Find("ToggleOff")->gameObject().activeSelf(), !storedOn);
    }
    Prefs::SetInt(c.key, 0);
  }
}
