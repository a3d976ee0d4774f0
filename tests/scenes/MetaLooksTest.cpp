// How the meta game's panels read, in English, Japanese and Russian: every label has its text in the
// language and stands out from what is drawn behind it. Drawn with the software renderer of the
// headless mode; with SHELFWISE_LOOKS_DIR set, each picture is also saved there to be looked at.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/store/Prefs.h"
#include "progression/GameRateusPanel.h"
#include "progression/MegicToolReword.h"
#include "progression/RewardClaimer.h"
#include "progression/VideoMania.h"
#include "scenes/GamePlayScene.h"
#include "services/LocalizationManager.h"
#include "services/LocalizedTextView.h"
#include "services/ToastManager.h"
#include "support/LooksFixture.h"

using namespace sw;

namespace {
bool HasCjk(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0xE3 && c <= 0xE9) return true;  // lead bytes of kana and CJK ideographs
  return false;
}
bool HasCyrillic(const std::string& s) {
  for (unsigned char c : s)
    if (c == 0xD0 || c == 0xD1) return true;  // lead bytes of the Cyrillic letters
  return false;
}
}  // namespace

class MetaLooksTest : public LooksFixtureOf<::testing::TestWithParam<const char*>> {
 protected:
  void BeforeBegin() override { Prefs::SetString(LocalizationManager::kSelectedLanguageKey, GetParam()); }
  void SetUp() override {
    LooksFixtureOf::SetUp();
    auto* go = GameObject::Create("MetaCanvas");
    go->AddComponent<RectTransform>();
    go->AddComponent<Canvas>()->sortingOrder = 600;
    canvas = &go->transform();
  }
  // Every shown label under the panel: in the language (keyed ones) and readable on its background.
  void ExpectReadable(GameObject* panel, const std::string& shot, bool withKeyedLabels = true) {
    ASSERT_TRUE(panel && panel->activeInHierarchy()) << shot;
    bool japanese = std::string(GetParam()) == "Japanese", russian = std::string(GetParam()) == "Russian";
    int keyed = 0;
    for (Text* t : panel->GetComponentsInChildren<Text>()) {
      if (t->text.empty() || t->text == "X") continue;
      auto* view = t->GetComponent<LocalizedTextView>();
      if (view && !view->CopyOnlyFont) {
        ++keyed;
        if (japanese) EXPECT_TRUE(HasCjk(t->text)) << shot << ": '" << t->text << "' is not in Japanese";
        if (russian) EXPECT_TRUE(HasCyrillic(t->text)) << shot << ": '" << t->text << "' is not in Russian";
        EXPECT_EQ(t->font, japanese ? "NotoSansCJK-Bold" : "NotoSans-Bold") << shot << " " << t->text;
      }
      Color fg = t->color, bg = Behind(t), edge = t->outlineColor;
      fg.a = edge.a = 1;
      double c = Contrast(fg, bg);
      if (t->outlineWidth > 0) c = std::max(c, Contrast(edge, bg) * 1.5);  // an outline carries the shape
      EXPECT_GE(c, 4.5) << shot << " '" << t->text << "' " << fg.r << "," << fg.g << "," << fg.b << " on "
                        << bg.r << "," << bg.g << "," << bg.b;
    }
    if (withKeyedLabels) EXPECT_GT(keyed, 0) << shot;
    Save(shot);
  }
  void Save(const std::string& shot) { SaveShot(shot + "-" + GetParam() + ".png"); }

  Transform* canvas = nullptr;
};

TEST_P(MetaLooksTest, ThePanelsReadInTheLanguage) {
  GameRateusPanel* rate = GameRateusPanel::Build(canvas);
  session.Step(1);
  rate->RateusPanelOpen();
  session.Advance(0.7f);
  ExpectReadable(rate->removeAdsPanel.get(), "rateus");
  rate->removeAdsPanel->SetActive(false);

  MegicToolReword* chest = MegicToolReword::Build(canvas);
  chest->rewardPanel->SetActive(true);
  session.Step(1);
  chest->OpenReward();
  session.Advance(0.7f);
  ExpectReadable(chest->rewardPanel.get(), "chest");
  chest->rewardPanel->SetActive(false);

  HomeOffers offers = HomeOffers::Build(canvas, {0, -300});
  session.Step(2);
  offers.videoMania->OpenVideoManiaPanel();
  session.Advance(0.7f);
  ExpectReadable(offers.videoMania->VideoManiaPanel.get(), "videomania");
  offers.videoMania->CloseVideoManiaPanel();
  ExpectReadable(&offers.freeCoins->transform().parent()->gameObject(), "offers");

  RewardClaimer* claimer = Service<RewardClaimer>::Get();
  ASSERT_TRUE(claimer);
  claimer->ResetPanel();
  claimer->SetRewardInContain("coin", 100);
  claimer->SetRewardInContain("magnet", 1);
  claimer->SetRewardInContain("infiniteLife", 0.25f);
  claimer->OpenPanel();
  session.Advance(0.7f);
  ExpectReadable(claimer->rewordedPanel.get(), "claim");
  claimer->rewordedPanel->SetActive(false);

  ToastManager::instance->ShowToast("No video available..!!");
  session.Advance(0.4f);
  ExpectReadable(ToastManager::instance->toastLine.get(), "toast", false);
  // The toast's keyed message in the language, in its font.
  if (std::string(GetParam()) == "Japanese")
    EXPECT_TRUE(HasCjk(ToastManager::instance->messagePrinter->text));
}

INSTANTIATE_TEST_SUITE_P(Languages, MetaLooksTest, ::testing::Values("English", "Japanese", "Russian"));
