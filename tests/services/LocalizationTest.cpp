/*
 * Checks how the chosen language travels from one stored preference to what the player sees. Tests
 * write SELECTED_LANGUAGE, then call OnApply() on the manager, which runs the callbacks labels
 * have registered and tells the language listeners; labels and lookups read the preference at that
 * moment. The same route is then driven from the picker panel, whose own OnApply() stores the
 * highlighted name. The remaining tests cover the string table itself: its completeness, and what
 * loading a damaged file leaves behind. State lives in the preferences and the engine's objects,
 * so set-up order matters: preference first, then manager, then labels.
 */
#include <fstream>
#include <set>
#include <stdexcept>

#include "ServicesFixture.h"
#include "platform/Render.h"
#include "services/GamePreferences.h"
#include "services/LanguageSelectionPanel.h"
#include "services/LocalizedTextView.h"

using namespace sw;

namespace {

class LocalizationTest : public ServicesTest {
 protected:
  LocalizationManager* MakeManager() {
    auto* m = GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    // "greeting" is there twice on purpose, so a lookup has to choose between "Hello" and "Hi".
    // The corrupt-table test also relies on there being three records.
    m->preLocalizeds = {Record("greeting", "Hello", "Bonjour", "Olá"),
                        Record("greeting", "Hi", "Salut", "Oi"), Record("bye", "Bye", "Au revoir", "Tchau")};
    return m;
  }
  // Korean, German and the other languages not set here stay empty, which lets the tests see what
  // a record without a translation gives.
  static PreLocalized Record(std::string key, std::string en, std::string fr, std::string pt) {
    PreLocalized p;
    p.key = std::move(key);
    p.English = std::move(en);
    p.French = std::move(fr);
    p.Portugese = std::move(pt);
    p.Japanese = "日本語";
    return p;
  }
  // A label with its view, started (as a scene builder would leave it).
  LocalizedTextView* MakeLabel(const std::string& text, bool levelText = false, bool copyOnlyFont = false) {
    auto* go = GameObject::Create("label");
    go->AddComponent<Text>()->text = text;
    auto* view = go->AddComponent<LocalizedTextView>();
    // Texts and flags go in before Step(), because the label fills itself in when it starts. Set
    // later, they would show up only at the next language change.
    view->SetTexts(Record("label", "Level", "Niveau", "Nível"));
    view->isLevelText = levelText;
    view->CopyOnlyFont = copyOnlyFont;
    Step();
    return view;
  }
  // Writes the preference and nothing more. Labels on screen keep their old text until OnApply()
  // runs or they are enabled again.
  static void Select(const std::string& language) { Prefs::SetString("SELECTED_LANGUAGE", language); }
};

}  // namespace

TEST_F(LocalizationTest, DefaultLanguageFollowsTheSystemLanguageOnce) {
  struct Case {
    const char* culture;
    const char* stored;
  };
  const Case cases[] = {{"fr-FR", "French"},   {"pt-BR", "Portugese"},  {"de-AT", "German"},
                        {"ja-JP", "Japanese"}, {"ko-KR", "Korean"},     {"ru-RU", "Russian"},
                        {"es-MX", "Spanish"},  {"vi-VN", "Vietnamese"}, {"it-IT", "Italian"},
                        {"zh-CN", "English"},  {"zh-TW", "English"},    {"nl-NL", "English"},
                        {"en-US", "English"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.culture);
    // Each row has to look like a first launch: a manager or a stored language left by the
    // previous row would stop the default from being chosen.
    Engine::Reset();
    Prefs::DeleteAll();
    AppAnalytics::Reset();
    // The culture is set before the component is added, since the default is picked and stored
    // while AddComponent runs; no Step() follows.
    DeviceLocale::SetCulture(c.culture);
    LogCapture log;
    GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    EXPECT_EQ(Prefs::GetString("SELECTED_LANGUAGE"), c.stored);
    EXPECT_TRUE(log.Contains("SYSTEM LANGUAGE === " + DeviceLocale::SystemLanguage()));
    // Taking the events also empties the record, so the check after the second manager sees just
    // what that one logged.
    EXPECT_EQ(
        AppAnalytics::TakeRecorded(),
        (std::vector<AnalyticsEvent>{{"Default_Selected_Language", {Parameter("Language", c.stored)}}}));
    // A second copy (next scene) and a later start keep the stored choice and log nothing.
    DeviceLocale::SetCulture("de-DE");
    GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    EXPECT_EQ(Prefs::GetString("SELECTED_LANGUAGE"), c.stored);
    EXPECT_TRUE(AppAnalytics::Recorded().empty());
  }
  // The generic Chinese value (which the platform names "Chinese") is the one that maps to Chinese.
  EXPECT_EQ(LocalizationManager::DefaultLanguageFor("Chinese"), "Chinese");
  EXPECT_EQ(LocalizationManager::DefaultLanguageFor("ChineseSimplified"), "English");
  // The platform's spelling "Portuguese" becomes the stored "Portugese". The stored form is a key
  // shared with the records and must be matched letter for letter, as the lookup test below shows.
  EXPECT_EQ(LocalizationManager::DefaultLanguageFor("Portuguese"), "Portugese");
}

TEST_F(LocalizationTest, KeyedTextsInTheStoredLanguageWithTheLastRecordWinning) {
  auto* m = MakeManager();
  struct Case {
    const char* language;
    const char* key;
    const char* text;
  };
  // Names and keys match exactly: "english" and "Portuguese" find nothing. An unknown language, an
  // unknown key and a missing translation (Korean) all give an empty string, with no fallback to
  // English or to the key.
  const Case cases[] = {{"English", "greeting", "Hi"}, {"French", "greeting", "Salut"},
                        {"Portugese", "bye", "Tchau"}, {"Portuguese", "greeting", ""},
                        {"english", "greeting", ""},   {"English", "missing", ""},
                        {"Korean", "greeting", ""},    {"", "bye", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.language << " " << c.key);
    Select(c.language);
    // The stored name comes back as it is, even when no language has that name.
    EXPECT_EQ(m->GetLanguage(), c.language);
    EXPECT_EQ(m->GetLocalizedText(c.key), c.text);
  }
}

TEST_F(LocalizationTest, LabelsFollowTheLanguageWithItsFontAndLevelNumber) {
  Select("English");
  MakeManager();
  // The level is stored before the label starts, because the number is read when the text is
  // built: "Level" and 12 give "Level 12".
  GamePreferences::SetCurrentLevel(12);
  auto* view = MakeLabel("placeholder", /*levelText=*/true);
  Text* label = view->Updater.get();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(view->isRegistered);
  EXPECT_EQ(label->text, "Level 12");
  EXPECT_EQ(label->font, "NotoSans-Bold");
  EXPECT_FALSE(view->alignByGeometry);
  struct Case {
    const char* language;
    const char* text;
    const char* font;
    const char* hint;
  };
  // The rows run in order on one label, so each starts from what the last one left. French after
  // Japanese shows that the "ja" hint is cleared. "Portuguese" then leaves "Niveau 12" from the
  // French row. The repeated "Portugese" shows that the text is rebuilt from the word, not
  // extended to "Nível 12 12".
  const Case cases[] = {{"Japanese", "日本語 12", "NotoSansCJK-Bold", "ja"},
                        {"French", "Niveau 12", "NotoSans-Bold", ""},
                        {"Portuguese", "Niveau 12", "NotoSans-Bold", ""},  // unknown: unchanged
                        {"Portugese", "Nível 12", "NotoSans-Bold", ""},
                        {"Portugese", "Nível 12", "NotoSans-Bold", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Select(c.language);
    LocalizationManager::instance->OnApply();
    EXPECT_EQ(label->text, c.text);
    EXPECT_EQ(label->font, c.font);
    EXPECT_EQ(label->language, c.hint);
  }
  EXPECT_TRUE(view->alignByGeometry);  // French switched it and it stays
}

TEST_F(LocalizationTest, FontOnlyLabelsKeepTheirTextAndGetTheNumberOnce) {
  Select("English");
  MakeManager();
  GamePreferences::SetCurrentLevel(7);
  auto* view = MakeLabel("LEVEL", /*levelText=*/true, /*copyOnlyFont=*/true);
  // Three changes after the start would give "LEVEL 7 7 7 7" if each one added the number. Ending
  // on Korean also proves that the font still follows the language while the wording does not.
  for (auto* language : {"Korean", "German", "Korean"}) {
    Select(language);
    LocalizationManager::instance->OnApply();
  }
  EXPECT_EQ(view->Updater->text, "LEVEL 7");
  EXPECT_EQ(view->Updater->font, "NotoSansCJK-Bold");
}

TEST_F(LocalizationTest, DisabledLabelsAreNotRelabelledAndAFailingCallbackDoesNotStopTheOthers) {
  Select("English");
  auto* m = MakeManager();
  auto* hidden = MakeLabel("x");
  auto* shown = MakeLabel("y");
  // Deactivating the object takes its callback out of changeLanguage, so the French change below
  // passes it by and it keeps "Level" from its start.
  hidden->gameObject().SetActive(false);
  EXPECT_FALSE(hidden->isRegistered);
  int lives = 0, panelClosed = 0;
  CountingLanguageListener listener(&lives, &panelClosed);
  // The throwing callback goes to the front, ahead of the labels. At the end it would run last and
  // prove nothing about the others being reached.
  m->changeLanguage.insert(m->changeLanguage.begin(),
                           {nullptr, [] { throw std::runtime_error("broken label"); }});
  LogCapture log;
  Select("French");
  m->OnApply();
  EXPECT_TRUE(log.ContainsError("broken label"));
  EXPECT_EQ(shown->Updater->text, "Niveau");
  EXPECT_EQ(hidden->Updater->text, "Level");
  EXPECT_EQ(lives, 1);
  EXPECT_EQ(panelClosed, 1);
  hidden->gameObject().SetActive(true);  // registers again
  Select("Portugese");
  m->OnApply();
  EXPECT_EQ(hidden->Updater->text, "Nível");
  // Destroying a label must remove its callback too. Otherwise the last OnApply() would call into
  // a destroyed object.
  DestroyImmediate(&shown->gameObject());
  EXPECT_EQ(m->changeLanguage.size(), 2u);  // the failing one and the hidden label
  EXPECT_NO_FATAL_FAILURE(m->OnApply());
}

TEST_F(LocalizationTest, ALabelShownAgainTakesTheLanguageChosenWhileItWasHidden) {
  Select("English");
  auto* m = MakeManager();
  // No level is stored yet, so the label starts as "Level 0". That makes a stale number easy to
  // tell from the 7 set while it is hidden.
  auto* hidden = MakeLabel("x", true);
  hidden->gameObject().SetActive(false);
  Select("Japanese");
  m->OnApply();
  GamePreferences::SetCurrentLevel(7);
  EXPECT_EQ(hidden->Updater->text, "Level 0") << "hidden labels are not touched";
  // Enabling alone refreshes the label, with no further OnApply(): it reads the current language
  // and level again and gives "日本語 7".
  hidden->gameObject().SetActive(true);
  EXPECT_EQ(hidden->Updater->text, "日本語 7") << "showing it again brings it up to date, the number once";
  EXPECT_EQ(hidden->Updater->font, m->japaneseFont);
  EXPECT_EQ(hidden->Updater->language, "ja");
}

// The lives controller registers as the service, the home screen adds itself beside it: a language
// change tells each of them once, and no one once it has gone.
TEST_F(LocalizationTest, EveryScreenListeningIsToldOfALanguageChangeOnce) {
  auto* m = MakeManager();
  int livesA = 0, closedA = 0, livesB = 0, closedB = 0;
  CountingLanguageListener service(&livesA, &closedA);
  {
    // Unlike the counting listener, this one does not register itself as the service, so it can be
    // reached only through AddLanguageListener.
    struct Plain final : LanguageListener {
      int *lives, *closed;
      void UpdateLocalizationString() override { ++*lives; }
      void LanguagePanelClose() override { ++*closed; }
    } home;
    home.lives = &livesB;
    home.closed = &closedB;
    LocalizationManager::AddLanguageListener(&home);
    LocalizationManager::AddLanguageListener(&home);     // twice: still told once
    LocalizationManager::AddLanguageListener(&service);  // registered both ways: once
    m->OnApply();
    EXPECT_EQ(livesA, 1);
    EXPECT_EQ(closedA, 1);
    EXPECT_EQ(livesB, 1);
    EXPECT_EQ(closedB, 1);
    // home is a local of this block and has to be removed before the block ends, or the manager
    // would keep a pointer to a dead object.
    LocalizationManager::RemoveLanguageListener(&home);
    LocalizationManager::RemoveLanguageListener(&service);
  }
  m->OnApply();
  // Removing the service from the added list does not undo its registration as the service, so it
  // is told a second time while home stays at one.
  EXPECT_EQ(livesA, 2);
  EXPECT_EQ(livesB, 1) << "a removed listener is not called";
}

TEST_F(LocalizationTest, PickerHighlightsStoresAndClicksOnlyOnChange) {
  Select("French");
  MakeManager();
  AudioManager* audio = GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  audio->AudioName = "btnClick";
  audio->audio = AudioClip::FromSamples("btnClick", std::vector<int16_t>(200, 0), 1000);
  // The sound is created after its name and clip are set, and the click checks below depend on it
  // being playable.
  audio->CreateSound();
  auto* root = GameObject::Create("languagePanel");
  // The panel is added to an inactive root so that its enabling waits until the markers are in
  // Selector. Activating the root then reads the stored language and shows the matching marker.
  root->SetActive(false);
  auto* panel = root->AddComponent<LanguageSelectionPanel>();
  for (int i = 0; i < 11; ++i) panel->Selector.push_back(GameObject::Create("marker", &root->transform()));
  auto shownMarkers = [&] {
    std::vector<int> out;
    for (int i = 0; i < 11; ++i)
      if (panel->Selector[i]->activeSelf()) out.push_back(i);
    return out;
  };
  root->SetActive(true);
  EXPECT_EQ(panel->index_, 4);
  EXPECT_EQ(shownMarkers(), std::vector<int>{4});
  // Drops clips played so far, so the next check counts only what SelectLanguage plays.
  TakePlayedClips();
  panel->SelectLanguage(4);  // already highlighted: not even a click
  EXPECT_TRUE(TakePlayedClips().empty());
  panel->SelectLanguage(8);
  EXPECT_EQ(TakePlayedClips(), std::vector<std::string>{"btnClick"});
  EXPECT_EQ(shownMarkers(), std::vector<int>{8});
  int closed = 0, livesRefreshed = 0;
  CountingLanguageListener listener(&livesRefreshed, &closed);
  // Until here index 8 was just a highlight. Applying writes its name, "Chinese", and tells the
  // listeners.
  panel->OnApply();
  EXPECT_EQ(Prefs::GetString("SELECTED_LANGUAGE"), "Chinese");
  EXPECT_EQ(closed, 1);

  // A stored name outside the eleven shows no marker and keeps the highlight.
  root->SetActive(false);
  Select("Portuguese");
  root->SetActive(true);
  EXPECT_TRUE(shownMarkers().empty());
  EXPECT_EQ(panel->index_, 8);
  // Index 42 differs from the highlighted 8, so it is accepted as a highlight, but it has no name
  // to store and "Portuguese" stays.
  panel->SelectLanguage(42);  // out of range: highlighted, but nothing is stored on apply
  panel->OnApply();
  EXPECT_EQ(Prefs::GetString("SELECTED_LANGUAGE"), "Portuguese");
  EXPECT_TRUE(shownMarkers().empty());
}

TEST_F(LocalizationTest, ShippedStringsHaveEveryKeyInEveryLanguage) {
  Select("English");
  auto* m = LocalizationManager::CreateGameLocalization();
  ASSERT_NE(m, nullptr);
  std::vector<std::string> keys = {"time_up",
                                   "no_more_space",
                                   "level",
                                   "is_failed",
                                   "full",
                                   "loading",
                                   "Hour",
                                   "Min",
                                   "No video available..!!",
                                   "All objects are same!"};
  for (auto* booster : {"magnet", "shuffle", "freeze", "magic", "addTime"})
    for (auto* suffix : {"_title", "_msg", "_lock_msg"}) keys.push_back(std::string(booster) + suffix);
  for (int i = 1; i <= 8; ++i) keys.push_back("pack_" + std::to_string(i));
  // Collects the table's keys while looking for duplicates. A duplicate would not fail at run
  // time: the later record would quietly win.
  std::set<std::string> seen;
  for (auto& record : m->preLocalizeds) {
    EXPECT_TRUE(seen.insert(record.key).second) << "twice: " << record.key;
    for (int i = 0; i < 11; ++i) EXPECT_FALSE(record.ForLanguage(i).empty()) << record.key << " " << i;
  }
  // The check goes one way: each key listed above must be in the table, while the table may hold
  // more.
  for (auto& key : keys) EXPECT_TRUE(seen.count(key)) << key;
  Select("Russian");
  EXPECT_EQ(m->GetLocalizedText("time_up"), "Время вышло!");
  Select("Chinese");
  EXPECT_EQ(m->GetLocalizedText("loading"), "加载中");
}

TEST_F(LocalizationTest, ACorruptTableIsLoggedAndTheTextsStay) {
  auto* m = MakeManager();
  LogCapture log;
  { std::ofstream(dir() / "bad.json") << "{\"texts\": [ {\"key\": "; }
  EXPECT_FALSE(m->LoadStrings(dir() / "bad.json"));
  EXPECT_FALSE(m->LoadStrings(dir() / "missing.json"));
  // Neither failed load touched the table, so the three records from MakeManager() are still
  // there.
  EXPECT_EQ(m->preLocalizeds.size(), 3u);
  {
    std::ofstream(dir() / "partial.json")
        << R"({"texts": [{"key": "a", "English": "A", "French": 5}, {"English": "no key"}, 7]})";
  }
  EXPECT_TRUE(m->LoadStrings(dir() / "partial.json"));
  // A load that succeeds replaces the table instead of adding to it: one record, not four. The
  // entry without a key and the bare 7 are skipped, while the wrong type for French costs that
  // field alone.
  ASSERT_EQ(m->preLocalizeds.size(), 1u);
  EXPECT_EQ(m->preLocalizeds[0].English, "A");
  EXPECT_EQ(m->preLocalizeds[0].French, "");
  // Five problems were fed in, each expected to leave an entry: the broken file, the missing file,
  // the numeric French, the record without a key and the 7.
  EXPECT_GE(log.Take().size(), 5u);
}
