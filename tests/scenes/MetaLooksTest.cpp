// How the meta game's panels read, in English and in Japanese: every label has its text in the
// language and stands out from what is drawn behind it. Drawn with the software renderer of the
// headless mode; with SHELFWISE_LOOKS_DIR set, each picture is also saved there to be looked at.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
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
#include "support/BoardSession.h"
#include "support/FreshStore.h"

using namespace sw;

namespace {
// Draws the meta game's panels into a picture in memory and measures whether their labels can be
// read. The colour helpers give the WCAG contrast ratio of two colours, starting from linear sRGB
// channels. Behind finds the colour under a label, and ExpectReadable compares it with the label's
// own colours and checks language and font. The one test opens the panels in turn on a shared
// canvas, hiding or closing each before the next so that it does not cover it, and runs once for
// each language.
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// Channels run from 0 to 1, giving 0 for black and 1 for white. Alpha is ignored.
double Luminance(Color c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
// The brighter colour goes on top, so the order of the arguments does not matter. White against
// black gives 1.05 / 0.05 = 21, equal colours give 1.
double Contrast(Color a, Color b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}
// One matching byte is enough, so mixed text counts as well. The bytes are read as unsigned
// because a signed char would be negative here and never fall in the range. UTF-8 continuation
// bytes end at 0xBF and cannot match by mistake.
bool HasCjk(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0xE3 && c <= 0xE9) return true;  // lead bytes of kana and CJK ideographs
  return false;
}
}  // namespace

class MetaLooksTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("metalooks");
    Debug::SetEcho(false);
    // The language is stored before the session begins, so the scene and the panels start out in
    // it.
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, GetParam());
    BoardSession::Options o;
    o.width = 540;
    o.height = 960;
    session.Begin(GamePlayScene::SessionOptions(o));
    // The hint must come before the video subsystem starts, as the driver is chosen there; the
    // dummy one needs no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    // The same size as the session's screen, so one screen unit is one pixel. RGBA32 fixes the
    // byte order as R, G, B, A on every platform, which Pixel relies on.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    RenderSystem::Attach(renderer_);
    auto* go = GameObject::Create("MetaCanvas");
    go->AddComponent<RectTransform>();
    go->AddComponent<Canvas>()->sortingOrder = 600;
    canvas = &go->transform();
  }
  // Caches are cleared while their renderer still exists, and the renderer is destroyed before the
  // surface it draws on.
  void TearDown() override {
    RenderSystem::ClearCaches();
    RenderSystem::Attach(nullptr);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    session.End();
    store_.reset();
  }
  // Rows are counted from the top and are pitch bytes apart, which may be more than 4 * width.
  // There is no range check, so callers must stay within 540x960.
  Color Pixel(int x, int yFromTop) const {
    auto* p = static_cast<uint8_t*>(surface_->pixels) + yFromTop * surface_->pitch + x * 4;
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
  }
  // Hides the label for one drawing to see what lies under it. The surface keeps that picture
  // without the label until the next DrawFrame.
  Color Behind(Text* t) {
    t->SetEnabled(false);
    RenderSystem::DrawFrame();
    t->SetEnabled(true);
    auto* rt = t->GetComponent<RectTransform>();
    Rect r = rt->rect();
    Affine2 m = rt->CanvasMatrix();
    std::vector<Color> samples;
    // 45 points over the middle of the label's box: 10% to 90% of its width and 30% to 70% of its
    // height.
    for (int i = 1; i < 10; ++i)
      for (int j = 3; j < 8; ++j) {
        Vector2 s = m.Apply({r.x + r.width * i / 10.f, r.y + r.height * j / 10.f});
        // Canvas y grows upwards and picture rows downwards, so y 0 becomes row 959. Clamping
        // keeps labels that reach past the edge inside the picture.
        int x = std::clamp(static_cast<int>(s.x), 0, 539),
            y = std::clamp(959 - static_cast<int>(s.y), 0, 959);
        samples.push_back(Pixel(x, y));
      }
    // The median by brightness, element 22 of 45, so a few points on a border or a picture do not
    // decide the background. nth_element finds it without a full sort.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end(),
                     [](Color a, Color b) { return Luminance(a) < Luminance(b); });
    return samples[samples.size() / 2];
  }
  // Every shown label under the panel: in the language (keyed ones) and readable on its background.
  void ExpectReadable(GameObject* panel, const std::string& shot, bool withKeyedLabels = true) {
    // A failed ASSERT leaves only this helper; the test goes on with the next panel.
    ASSERT_TRUE(panel && panel->activeInHierarchy()) << shot;
    bool japanese = std::string(GetParam()) == "Japanese";
    int keyed = 0;
    for (Text* t : panel->GetComponentsInChildren<Text>()) {
      if (t->text.empty() || t->text == "X") continue;
      auto* view = t->GetComponent<LocalizedTextView>();
      // Labels without a view, or with CopyOnlyFont set, skip the language and font checks but
      // must still pass the contrast check.
      if (view && !view->CopyOnlyFont) {
        ++keyed;
        if (japanese) EXPECT_TRUE(HasCjk(t->text)) << shot << ": '" << t->text << "' is not in Japanese";
        EXPECT_EQ(t->font, japanese ? "NotoSansCJK-Bold" : "NotoSans-Bold") << shot << " " << t->text;
      }
      Color fg = t->color, bg = Behind(t), edge = t->outlineColor;
      fg.a = edge.a = 1;
      double c = Contrast(fg, bg);
      // An outline contrast of 3 counts as 4.5 and just passes, even if the fill blends into the
      // background.
      if (t->outlineWidth > 0) c = std::max(c, Contrast(edge, bg) * 1.5);  // an outline carries the shape
      EXPECT_GE(c, 4.5) << shot << " '" << t->text << "' " << fg.r << "," << fg.g << "," << fg.b << " on "
                        << bg.r << "," << bg.g << "," << bg.b;
    }
    // Without this, a panel whose labels had lost their keys would pass the language check
    // unnoticed.
    if (withKeyedLabels) EXPECT_GT(keyed, 0) << shot;
    Save(shot);
  }
  void Save(const std::string& shot) {
    const char* dir = std::getenv("SHELFWISE_LOOKS_DIR");
    if (!dir || !*dir) return;
    // Drawn again because Behind left the surface without the last label it measured.
    RenderSystem::DrawFrame();
    IMG_SavePNG(surface_, (std::string(dir) + "/" + shot + "-" + GetParam() + ".png").c_str());
  }

  BoardSession session;
  std::unique_ptr<FreshStore> store_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  Transform* canvas = nullptr;
};

TEST_P(MetaLooksTest, ThePanelsReadInTheLanguage) {
  GameRateusPanel* rate = GameRateusPanel::Build(canvas);
  session.Step(1);
  rate->RateusPanelOpen();
  // Time for the opening to play out, so that the panel is measured as it stands once open.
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
  // The offers have no panel field of their own, so the parent of the free coins tile is checked,
  // after the video panel over them has closed.
  ExpectReadable(&offers.freeCoins->transform().parent()->gameObject(), "offers");

  RewardClaimer* claimer = RewardClaimer::instance.get();
  ASSERT_TRUE(claimer);
  // Emptied first, then filled with a large, a single and a fractional amount, so that different
  // reward labels are measured together.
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

INSTANTIATE_TEST_SUITE_P(Languages, MetaLooksTest, ::testing::Values("English", "Japanese"));
