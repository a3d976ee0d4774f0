// The product-analytics and attribution wrappers and ad revenue: who sends in which mode, names as
// given, and what each desktop service writes to its log in the data folder.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/GameObject.h"
#include "sdk/QuorvelSdk.h"
#include "services/ServicesFixture.h"
#include "services/analytics/AdRevenue.h"
#include "services/analytics/AttributionManager.h"
#include "services/analytics/ProductAnalyticsManager.h"

using namespace sw;

namespace {
// Answers with a fixed mode, so a test picks live or testing without touching any real switch.
struct Mode final : TestingMode {
  bool testing;
  explicit Mode(bool t) : testing(t) {}
  bool IsTestingMode() const override { return testing; }
};

// Reads a log of one JSON value per line, in file order. A file that does not exist gives an empty
// vector, because the first getline fails.
std::vector<Json> Lines(const std::filesystem::path& file) {
  std::vector<Json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) out.push_back(*ParseJsonChecked(line));
  return out;
}
}  // namespace

class AnalyticsWrappersTest : public ServicesTest {
 protected:
  // The analytics services are reached through static accessors and outlive a test, so their
  // records are cleared on both sides of it; the exact counts below depend on that.
  void SetUp() override {
    ServicesTest::SetUp();
    ProductAnalyticsManager::Service().Reset();
    AttributionManager::Service().Reset();
  }
  void TearDown() override {
    ProductAnalyticsManager::Service().Reset();
    AttributionManager::Service().Reset();
    QuorvelSdk::ResetForTests();
    ServicesTest::TearDown();
  }
  // The three wrappers as the loading scene makes them, started in the given mode.
  void Make(bool testing) {
    // Registration takes a bare pointer, so the fixture owns the mode and keeps it alive while the
    // wrappers may ask for it. It is registered before the wrappers are created, so that they can
    // find it when they start.
    mode_ = std::make_unique<Mode>(testing);
    Service<TestingMode>::Register(mode_.get());
    GameObject::Create("ProductAnalyticsManager")->AddComponent<ProductAnalyticsManager>();
    GameObject::Create("AttributionManager")->AddComponent<AttributionManager>();
    auto* q = GameObject::Create("QuorvelManager")->AddComponent<QuorvelManager>();
    // Set before the step, so the manager meets the switch when it starts.
    q->startSdk = false;
    Step(1);
  }
  std::unique_ptr<Mode> mode_;
};

TEST_F(AnalyticsWrappersTest, LiveModeSendsNamesAsGivenToProductAnalyticsAndWithoutBlanksToTheFacade) {
  ProductAnalyticsManager::Service().SetFile(dir() / "product_analytics.log");
  Make(false);
  ASSERT_TRUE(ProductAnalyticsManager::instance->init);
  // The same event takes two routes: through the facade it arrives as "LevelStart", while product
  // analytics keeps "Level Start" with its blank.
  GameAnalyzer::LogTheEvent("Level Start", "Level_No", "3");
  ProductAnalyticsManager::Custom("Level Start", {{"Level_No", "3"}});
  ProductAnalyticsManager::Progression("completed", "3");
  // One facade event and two product-analytics lines show that neither route copies its events to
  // the other.
  ASSERT_EQ(AppAnalytics::Recorded().size(), 1u);
  EXPECT_EQ(AppAnalytics::Recorded()[0].name, "LevelStart");
  auto lines = Lines(dir() / "product_analytics.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            (Json{{"type", "custom"}, {"event", "Level Start"}, {"parameters", {{"Level_No", "3"}}}}));
  // The caller gives just the result and the level; the wrapper adds the environment "MainLevel"
  // itself.
  EXPECT_EQ(lines[1], (Json{{"type", "progression"},
                            {"event", "completed"},
                            {"parameters", {{"environment", "MainLevel"}, {"level", "3"}}}}));
}

TEST_F(AnalyticsWrappersTest,
       TestingModeSilencesTheFacadeAndProductAnalyticsButNotAttributionOrThePublisher) {
  Make(true);
  EXPECT_FALSE(ProductAnalyticsManager::instance->init) << "closed for the run";
  // Four sends, one per wrapper. The first two must leave nothing behind, while the attribution
  // event and the funnel log are still recorded in testing mode.
  GameAnalyzer::LogTheEvent("Level_Start");
  ProductAnalyticsManager::Custom("Level_Start");
  AttributionManager::Event("af_level_achieved", {{"af_level", "3"}, {"af_score", "40"}});
  QuorvelManager::instance->QuorvelFunnelLog("Level_Funnel", "LVL_1_TO_5", 0, 0);
  EXPECT_TRUE(AppAnalytics::Recorded().empty());
  EXPECT_TRUE(ProductAnalyticsManager::Service().Recorded().empty());
  ASSERT_EQ(AttributionManager::Service().Recorded().size(), 1u);
  EXPECT_EQ(AttributionManager::Service().Recorded()[0]["event"], "af_level_achieved");
  EXPECT_EQ(QuorvelManager::instance->logs.size(), 1u);
  // The attribution wrapper has a switch of its own, apart from the mode. The count stays at 1
  // from the earlier event.
  AttributionManager::instance->isOn = false;
  AttributionManager::Event("af_rewarded_show");
  EXPECT_EQ(AttributionManager::Service().Recorded().size(), 1u) << "off: dropped";
}

TEST_F(AnalyticsWrappersTest, AdRevenueReachesEverySinkAndOnlyRewardedVideosTheSdk) {
  Make(false);
  // Both impressions carry revenue and differ in format. The rewarded one also fills the last,
  // optional field, which the banner leaves empty.
  AdImpression rewarded{"netA", "rewarded_video", "inst1", "Revive", "estimated", "US", 0.02, 0.3};
  AdRevenue::Report(rewarded, 4);
  AdImpression banner{"netB", "banner", "inst2", "Home", "exact", "US", 0.001, std::nullopt};
  AdRevenue::Report(banner, 4);
  auto events = AppAnalytics::Recorded();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "ad_impression");
  // The whole vector is compared, so the order of the parameters counts as well, and the value
  // must stay the number 0.02 rather than become text.
  EXPECT_EQ(events[0].parameters, (std::vector<Parameter>{{"ad_platform", AdRevenue::kPlatformName},
                                                          {"ad_source", "netA"},
                                                          {"ad_unit_name", "inst1"},
                                                          {"ad_format", "rewarded_video"},
                                                          {"currency", "USD"},
                                                          {"value", 0.02}}));
  auto revenue = AttributionManager::Service().Recorded();
  ASSERT_EQ(revenue.size(), 2u);
  // Attribution gets the amount in a field of its own, beside the parameters and not among them.
  EXPECT_EQ(revenue[0]["eventRevenue"], 0.02);
  EXPECT_EQ(revenue[0]["parameters"], (Json{{"ad_unit_name", "inst1"}, {"ad_format", "rewarded_video"}}));
  auto& logs = QuorvelManager::instance->logs;
  ASSERT_EQ(logs.size(), 1u) << "only the rewarded video becomes a publisher ad log";
  EXPECT_EQ(logs[0].kind, "ad");
  // The rewarded video is written as type "2", as text and in first place.
  EXPECT_EQ(logs[0].fields[0], (std::pair<std::string, std::string>{"type", "2"}));
}
