// The home screen's path of coming levels: which levels it shows, which one is marked, and the
// colour and label of each stop by what the level sequence knows of its difficulty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/levels/BuiltInLevels.h"
#include "home/HomeScene.h"
#include "home/LevelPath.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/store/Prefs.h"
#include "progression/LevelManager.h"
#include "scenes/GamePlayRuntime.h"
#include "services/GamePreferences.h"
#include "services/LocalizationManager.h"
#include "support/FreshStore.h"

using namespace sw;

namespace {

constexpr LevelType N = LevelType::Easy, H = LevelType::Hard, S = LevelType::Super_Hard;

TEST(LevelPathStops, StartAtTheCurrentLevelAndCarryTheKnownLabels) {
  // Level 8 is left out while level 10 is listed as easy. Both stops come back with type N, and
  // only the last field tells them apart: false where the source knows nothing, true where it says
  // easy.
  std::map<int, LevelType> labels = {{7, H}, {9, S}, {10, N}};
  auto label = [&](int n) -> std::optional<LevelType> {
    auto it = labels.find(n);
    return it == labels.end() ? std::nullopt : std::optional<LevelType>(it->second);
  };
  auto stops = LevelPathStops(7, 4, label);
  std::vector<LevelPathStop> want = {
      {7, true, H, true}, {8, false, N, false}, {9, false, S, true}, {10, false, N, true}};
  EXPECT_EQ(stops, want);
  // A stored level below 1 is level 1; no label source leaves every stop unknown.
  auto first = LevelPathStops(0, 2, nullptr);
  std::vector<LevelPathStop> firstWant = {{1, true, N, false}, {2, false, N, false}};
  EXPECT_EQ(first, firstWant);
}

class LevelPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<FreshStore>("levelpath");
    Debug::SetEcho(false);
    Prefs::SetString(LocalizationManager::kSelectedLanguageKey, "English");
    Prefs::SetInt("homePlayInfo", 1);
  }
  // The session ends while the store still exists. Left to the destructors, the order would be the
  // reverse, since store_ is declared after session and so is destroyed first.
  void TearDown() override {
    session.End();
    store_.reset();
  }

  struct Record {
    int level;
    LevelType type;
  };
  // The home screen of a player at `current` with no backend: the built-in levels (labelled as
  // `builtIn` says, normal otherwise), and optionally a prepared level and a look-ahead whose labels
  // stand over the built-in ones.
  void Visit(int current, std::map<int, LevelType> builtIn, std::optional<Record> prepared,
             std::optional<Record> lookAhead) {
    // Ending the previous session first lets one test call Visit repeatedly, as the table-driven
    // test does for each of its cases.
    session.End();
    GamePreferences::SetCurrentLevel(current);
    GamePlayRuntime::Options o;
    // Capturing by value gives the builder its own copies of the map and the two records, so it
    // does not lean on this call's parameters.
    o.buildScene = [=](GamePlayRuntime&) {
      auto* lm = GameObject::Create("LevelManager")->AddComponent<LevelManager>();
      lm->DefaultLevelList = BuiltInLevels::DefaultLevelList();
      for (size_t i = 0; i < lm->DefaultLevelList.size(); ++i) {
        // The list counts from 0 and levels from 1, so {8, H} lands on index 7. Every entry is
        // written, which replaces whatever types the built-in list came with.
        auto it = builtIn.find(static_cast<int>(i) + 1);
        lm->DefaultLevelList[i].Level_Type = it == builtIn.end() ? 0 : static_cast<int>(it->second);
      }
      // Both assets start from the first built-in level. What sets them apart here is the type
      // written below and the level number stored beside each.
      auto asset = [&](const Record& r) {
        LevelAsset a{lm->DefaultLevelList.front(), {}};
        a.level.Level_Type = static_cast<int>(r.type);
        return a;
      };
      if (prepared) {
        lm->assetLevelObject = asset(*prepared);
        lm->assetLevelNumber = prepared->level;
      }
      if (lookAhead) {
        lm->nextLevelObject = asset(*lookAhead);
        lm->nextLevelNumber = lookAhead->level;
      }
      // The labels and level numbers are all in place before the home screen is built.
      HomeScene::Build(HomeTemplate::Load());
    };
    session.Begin(o);
    session.Advance(1.f);
  }

  GamePlayRuntime session;
  std::unique_ptr<FreshStore> store_;
};

TEST_F(LevelPathTest, TheStopsShowTheComingLevelsWithTheCurrentMarkedAndHardOnesInTheirColours) {
  // In the third case the player is at 4: the prepared record turns level 4 from N to S, the
  // look-ahead turns 5 from N to H, 6 keeps its built-in H, and 7 is unlisted and so normal,
  // giving {S, H, H, N}. In the second case {11, N} lies just past the four stops 7 to 10.
  struct Case {
    const char* what;
    int current;
    std::map<int, LevelType> builtIn;
    std::optional<Record> prepared, lookAhead;
    std::vector<LevelType> want;  // the stops from the current level on
  } cases[] = {
      {"a new player", 1, {{2, H}, {4, S}}, std::nullopt, std::nullopt, {N, H, N, S}},
      {"before a peak", 7, {{8, H}, {10, S}, {11, N}}, std::nullopt, std::nullopt, {N, H, N, S}},
      {"the prepared level and the look-ahead tell their own labels",
       4,
       {{4, N}, {5, N}, {6, H}},
       Record{4, S},
       Record{5, H},
       {S, H, H, N}},
      {"a prepared level of another number tells nothing of these",
       12,
       {{13, S}},
       Record{3, H},
       std::nullopt,
       {N, S, N, N}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Visit(c.current, c.builtIn, c.prepared, c.lookAhead);
    LevelPath* path = LevelPath::Current();
    ASSERT_NE(path, nullptr);
    // This must be fatal, because the loop below indexes stops by the length of want.
    ASSERT_EQ(path->stops.size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) {
      SCOPED_TRACE("stop " + std::to_string(i));
      const LevelPath::StopView& v = path->stops[i];
      ASSERT_TRUE(v.number && v.token && v.ring && v.hardLabel && v.superHardLabel);
      EXPECT_EQ(v.number->text, std::to_string(c.current + static_cast<int>(i)));
      EXPECT_EQ(v.ring->gameObject().activeInHierarchy(), i == 0) << "only the current level is ringed";
      // The r, g and b values are compared exactly, with no tolerance, so the token has to carry
      // the value of TokenColor unchanged.
      Color want = LevelPath::TokenColor(c.want[i]), got = v.token->color;
      EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b);
      EXPECT_EQ(v.hardLabel->activeInHierarchy(), c.want[i] == H);
      EXPECT_EQ(v.superHardLabel->activeInHierarchy(), c.want[i] == S);
    }
  }
}

TEST_F(LevelPathTest, TheThreeLooksAreApartAndTheLabelsReadInThePlayersLanguage) {
  Color n = LevelPath::TokenColor(N), h = LevelPath::TokenColor(H), s = LevelPath::TokenColor(S);
  // The distance is the sum of the channel differences: 0.1 in each of the three gives 0.3 and
  // fails, 0.2 in each gives 0.6 and passes.
  auto apart = [](Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.4f;
  };
  EXPECT_TRUE(apart(n, h));
  EXPECT_TRUE(apart(n, s));
  EXPECT_TRUE(apart(h, s));
  // This replaces the English chosen in SetUp, and comes before Visit so that the scene is built
  // with Russian already selected.
  Prefs::SetString(LocalizationManager::kSelectedLanguageKey, "Russian");
  Visit(1, {{2, H}, {3, S}}, std::nullopt, std::nullopt);
  LevelPath* path = LevelPath::Current();
  ASSERT_NE(path, nullptr);
  // A missing object or Text yields an empty string, so the comparison fails with a readable
  // message instead of dereferencing null.
  auto text = [](const Ref<GameObject>& g) {
    Text* t = g ? g->GetComponent<Text>() : nullptr;
    return t ? t->text : std::string();
  };
  EXPECT_EQ(text(path->stops[1].hardLabel), "Сложно");
  EXPECT_EQ(text(path->stops[2].superHardLabel), "Очень сложно");
}

TEST_F(LevelPathTest, ThePathKeepsClearOfThePlayButtonTheCaptionAndTheHeaderOnEveryScreen) {
  // The box of an object on the screen (its corners through its canvas matrix).
  auto box = [](const char* name) {
    GameObject* g = SceneManager::GetActiveScene().Find(name);
    EXPECT_NE(g, nullptr) << name;
    auto* rt = g ? g->GetComponent<RectTransform>() : nullptr;
    if (!rt) return Rect{};
    Rect r = rt->rect();
    Affine2 m = rt->CanvasMatrix();
    Vector2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y + r.height});
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  };
  // All three sizes are 9:16, so they vary the scale of the layout and not its proportions.
  struct Size {
    int width, height;
  } sizes[] = {{540, 960}, {1080, 1920}, {720, 1280}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    session.End();
    GamePreferences::SetCurrentLevel(3);
    GamePlayRuntime::Options o;
    o.width = size.width;
    o.height = size.height;
    o.buildScene = [](GamePlayRuntime&) { HomeScene::Build(HomeTemplate::Load()); };
    session.Begin(o);
    session.Advance(1.f);
    Rect path = box("LevelPath"),
         screen{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    // At a width of 540 the path has to be wider than 324.
    EXPECT_GT(path.width, size.width * 0.6f) << "the path is wide enough to read";
    EXPECT_TRUE(path.x >= 0 && path.y >= 0 && path.x + path.width <= screen.width &&
                path.y + path.height <= screen.height)
        << "on the screen";
    for (const char* other : {"PlayButton", "LevelCaption", "SettingsButton", "HeaderSlot", "Footer"}) {
      SCOPED_TRACE(other);
      Rect r = box(other);
      // Two boxes are apart when one lies wholly to one side of the other on either axis. Edges
      // that just touch count as apart, because the comparisons are <=.
      bool apart = path.x + path.width <= r.x || r.x + r.width <= path.x || path.y + path.height <= r.y ||
                   r.y + r.height <= path.y;
      EXPECT_TRUE(apart) << "the path's box overlaps " << other;
    }
  }
}

}  // namespace
