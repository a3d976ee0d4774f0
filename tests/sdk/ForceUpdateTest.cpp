// The forced-update gate: the version comparison, which popup the configuration asks for, its texts
// by system language and the store link.
#include <gtest/gtest.h>

#include "content/CorePopupForceUpdate.h"
#include "platform/device/Device.h"
#include "platform/device/Locale.h"
#include "platform/device/Shell.h"
#include "sdk/QConfig.h"
#include "sdk/QGameObj.h"
#include "sdk/SdkFixture.h"

using namespace sw;

// Follows the forced-update gate from comparing two versions to the link its button opens. The
// comparison is a plain function and is checked from a table. The popup tests go through Gate,
// which stores the settings and a configuration, creates the SDK host, completes the start-up by
// hand and returns the popup found after a few frames. That popup sits in a static pointer, so it
// has to be cleared between runs. Links are recorded, so a test can read back what would have
// opened.
TEST(CompareVersionTest, PartsCompareAsWholeNumbersFromTheLeft) {
  struct Case {
    const char *a, *b;
    // 1 when a is the newer, -1 when it is the older, 0 for a tie. An empty version on either side
    // also gives 0.
    int want;
  };
  // "1.10" against "1.9" ties on 1, then 10 beats 9, where a text comparison would say the
  // opposite. A part that is not a number gives -1 on whichever side it stands: "1.a" against
  // "1.4.0", and also "1.2" against "1.2.x".
  const Case cases[] = {
      {"1.5", "1.4.0", 1},
      {"1.4.0", "1.5", -1},
      {"1.10", "1.9", 1},
      {"2", "10", -1},
      {"1.6", "1.6", 0},
      {"1.a", "1.4.0", -1},
      {"", "1.0", 0},
      {"1.0", "", 0},
      {"x", "1", -1},
      {"1..2", "1.0.2", -1},
      {"01.2", "1.2", 0},
      // A part one side does not have counts as 0.
      {"1.2", "1.2.5", -1},
      {"1.2.5", "1.2", 1},
      {"1.2", "1.2.0", 0},
      {"1.2.0.0", "1.2", 0},
      {"2", "1.9.9", 1},
      {"1", "1.0.1", -1},
      {"1.2", "1.2.x", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CorePopupForceUpdate::CompareVersion(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

class ForceUpdateTest : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    Device::SetMode(DeviceMode::Recording);
    Browser::ClearRecorded();
    CorePopupForceUpdate::shownPopup = nullptr;
  }
  void TearDown() override {
    // Replaces the culture the language test sets, so German does not carry over into the next
    // test.
    DeviceLocale::SetCulture("");
    CorePopupForceUpdate::shownPopup = nullptr;
    SdkTest::TearDown();
  }
  // Runs the gate for an app version against a configuration; the popup it showed, if any.
  QuorvelPopupForceUpdate* Gate(const std::string& appVersion, const std::string& min,
                                const std::string& target, const std::string& store = "") {
    QuorvelSettings s;
    s.appVersion = appVersion;
    s.packageName = "com.example.shelves";
    QuorvelSettings::Set(s);
    Json configs = {{"f_core_popupUpdate_minVersion_android", min},
                    {"f_core_popupUpdate_targetVersion_android", target},
                    {"f_core_popupUpdate_url_store_android", store}};
    // The configuration goes through text and back, so the gate reads what the parser made of it.
    QConfigRepo::Store(*ConfigResponse::Parse(Json{{"configs", configs}}.dump()));
    QGameObj::Create();
    // The gate becomes a component of the host, so the host and the stored configuration must both
    // be there before this call.
    CorePopupForceUpdate::OnInitComplete();
    CorePopupForceUpdate::OnInitComplete();  // a second completion adds no second gate
    Step(4);
    return CorePopupForceUpdate::shownPopup.get();
  }
};

TEST_F(ForceUpdateTest, BelowTheMinimumOnlyUpdateBelowTheTargetUpdateAndCancel) {
  struct Case {
    const char *app, *min, *target;
    int form;  // 0 none, 1 update only, 2 update and cancel
  };
  // "1.5.0" ties with the minimum "1.5", so it is not forced, but it is below "1.6" and gets form
  // 2. An unreadable minimum such as "1.b" forces nothing, and the target alone decides.
  const Case cases[] = {
      {"1.4.0", "1.5", "1.6", 1}, {"1.5.0", "1.5", "1.6", 2}, {"1.6", "1.5", "1.6", 0},
      {"1.4.0", "1.b", "1.6", 2}, {"1.4.0", "", "", 0},       {"1.4.0", "1.b", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.app) + " min " + c.min + " target " + c.target);
    QuorvelPopupForceUpdate* popup = Gate(c.app, c.min, c.target);
    if (c.form == 0) {
      EXPECT_EQ(popup, nullptr);
    } else {
      ASSERT_NE(popup, nullptr);
      EXPECT_EQ(popup->groupOk->activeSelf(), c.form == 1);
      EXPECT_EQ(popup->groupOkCancel->activeSelf(), c.form == 2);
      Destroy(&popup->gameObject());
    }
    // Counted while the host still lives; this is what shows that Gate's second completion was
    // ignored.
    ASSERT_EQ(QGameObj::instance->gameObject().GetComponents<CorePopupForceUpdate>().size(), 1u);
    DestroyImmediate(&QGameObj::instance->gameObject());  // the next case starts a new run
    // Without this, a case that expects no popup could be handed the one from the case before.
    CorePopupForceUpdate::shownPopup = nullptr;
    Step(1);
  }
}

TEST_F(ForceUpdateTest, TextsFollowTheSystemLanguageAndAnUnknownOneKeepsTheTemplate) {
  // Set before Gate runs, because the popup takes its texts when it is shown.
  DeviceLocale::SetCulture("de-DE");
  QuorvelPopupForceUpdate* popup = Gate("1.4.0", "1.5", "1.6");
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->textTitle->text, "Eine neue Version ist verfügbar");
  EXPECT_EQ(popup->textUpdate1->text, "Aktualisieren");
  QuorvelPopupForceUpdateLanguage list = QuorvelPopupForceUpdateLanguage::Parse(
      R"({"localizeInfos":[{"Language":"English","Title":"T","Update":"U","Cancel":"C"}]})");
  std::string before = popup->textTitle->text;
  popup->UpdateUI("Klingon", list);
  EXPECT_EQ(popup->textTitle->text, before) << "no entry: the texts stay";
  popup->UpdateUI("English", list);
  EXPECT_EQ(popup->textCancel->text, "C");
}

TEST_F(ForceUpdateTest, UpdateOpensTheStoreAndStaysCancelHides) {
  QuorvelPopupForceUpdate* popup = Gate("1.5.0", "1.5", "1.6");
  ASSERT_TRUE(popup);
  popup->ButtonUpdate();
  EXPECT_EQ(Browser::Recorded(), std::vector<std::string>{"market://details?id=com.example.shelves"});
  EXPECT_TRUE(popup->gameObject().activeSelf()) << "the popup stays";
  // The address is read at each press, so changing it on an open popup takes effect at once.
  popup->storeUrl = "https://store.example/app";
  popup->ButtonUpdate();
  EXPECT_EQ(Browser::Recorded().back(), "https://store.example/app");
  popup->ButtonCancel();
  EXPECT_FALSE(popup->gameObject().activeSelf());
}

TEST(StoreLinkTest, OnlyWebAndStoreAddressesOpen) {
  Device::SetMode(DeviceMode::Recording);
  Browser::ClearRecorded();
  EXPECT_TRUE(Browser::OpenStoreUrl("market://details?id=a.b"));
  EXPECT_FALSE(Browser::OpenStoreUrl("mailto:x@example.com"));
  EXPECT_FALSE(Browser::OpenStoreUrl("file:///etc/passwd"));
  EXPECT_FALSE(Browser::OpenStoreUrl("javascript:alert(1)"));
  EXPECT_FALSE(Browser::OpenUrl("market://details?id=a.b")) << "the store scheme is for the store link only";
  // The whole list is compared, so a refused link that was recorded anyway would fail here.
  EXPECT_EQ(Browser::Recorded(), std::vector<std::string>{"market://details?id=a.b"});
}
