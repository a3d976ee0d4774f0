/*
 * Checks the coin wallet through what it leaves behind: the stored balance, the app-analytics
 * events and the publisher's log list. It then covers the preference accessors and the analytics
 * facade. The wallet reads its state from the shared preferences and may grant starting coins on
 * construction, so tests set the balance and the granted flag before creating one. The preferences
 * and both records are shared by everything in a test, so looped wallet cases reset what they
 * compare.
 */
#include <stdexcept>

#include "ServicesFixture.h"
#include "services/GamePreferences.h"
#include "services/InGameCurrency.h"
#include "services/Toast.h"

using namespace sw;

namespace {

class WalletTest : public ServicesTest {
 protected:
  // The base setup resets the engine and opens the settings file, so the manager can be created
  // only after it.
  void SetUp() override {
    ServicesTest::SetUp();
    quorvel = GameObject::Create("QuorvelManager")->AddComponent<QuorvelManager>();
  }
  // Points into an engine object and owns nothing. The test that destroys that object must not use
  // the pointer afterwards.
  QuorvelManager* quorvel = nullptr;
};

// The toast line, as the game's toast manager would show it.
struct ToastLines final : Toast {
  std::vector<std::string> lines;
  // Toasts arrive here for as long as this object lives, so one declared inside a loop starts each
  // case with no lines.
  ToastLines() { Service<Toast>::Register(this); }
  ~ToastLines() override { Service<Toast>::Unregister(this); }
  void ShowToast(const std::string& text) override { lines.push_back(text); }
};

// Earning and spending share this shape. Only the event name tells them apart, and the amount is
// positive for both.
AnalyticsEvent CurrencyEvent(const std::string& name, int amount, const std::string& source) {
  return {
      name,
      {Parameter("virtual_currency_name", "Coin"), Parameter("value", amount), Parameter("source", source)}};
}

}  // namespace

TEST_F(WalletTest, FirstWalletGrantsOnceWithItsEvent) {
  struct Case {
    bool developer;
    // Holds the stored flag itself: 0 means the starting coins are still due, 1 that they were
    // given.
    int alreadyGranted;
    int expectedBalance;
    std::vector<AnalyticsEvent> events;
  };
  const Case cases[] = {
      {false, 0, 500, {CurrencyEvent("earn_virtual_currency", 500, "First_Open")}},
      {true, 0, 100000, {CurrencyEvent("earn_virtual_currency", 100000, "")}},
      {false, 1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "developer " << c.developer << " granted " << c.alreadyGranted);
    // Clears the balance left by the previous case. Without it the third case would start from the
    // developer's 100000 instead of 0.
    Prefs::DeleteAll();
    AppAnalytics::Reset();
    quorvel->logs.clear();
    DeveloperMode::isDeveloperMode = c.developer;
    // Must come before the wallets, since their construction decides on the grant from this flag.
    GamePreferences::SetAddcurrencyfirsttime(c.alreadyGranted);
    // Both wallets exist before anything is checked, so a second grant would show as 1000 instead
    // of 500 in the stored balance and as an extra event.
    InGameCurrency first;
    InGameCurrency second;  // a later wallet gives nothing
    EXPECT_EQ(first.CurrentCurrencyAmount(), c.expectedBalance);
    EXPECT_EQ(Prefs::GetInt("Ingamecurrency"), c.expectedBalance);
    EXPECT_EQ(GamePreferences::Addcurrencyfirsttime(), 1);
    EXPECT_EQ(AppAnalytics::Recorded(), c.events);
    // Each grant also leaves one publisher log, so the counts match: one, one and none.
    EXPECT_EQ(quorvel->logs.size(), c.events.size());
  }
}

TEST_F(WalletTest, AddReportsToBothSinksAndCallsBack) {
  // Marks the starting coins as given, otherwise the wallet would add 500 to the 40 set below.
  GamePreferences::SetAddcurrencyfirsttime(1);
  Prefs::SetInt("Ingamecurrency", 40);
  InGameCurrency wallet;
  int32_t seen = -1;
  // The callback receives the new balance, 40 + 25 = 65. The second call brings it to 70 but has
  // no callback, so seen stays at 65.
  wallet.AddCurrency(25, "On_Level_Complete", "On_Level_Complete", 7, [&](int32_t b) { seen = b; });
  wallet.AddCurrency(5, "Magic_Tool_Reward", "Magic_Tool_Reward", 0, nullptr);  // no callback is fine
  EXPECT_EQ(seen, 65);
  EXPECT_EQ(wallet.CurrentCurrencyAmount(), 70);
  EXPECT_EQ(AppAnalytics::Recorded(),
            (std::vector{CurrencyEvent("earn_virtual_currency", 25, "On_Level_Complete"),
                         CurrencyEvent("earn_virtual_currency", 5, "Magic_Tool_Reward")}));
  ASSERT_EQ(quorvel->logs.size(), 2u);
  // Amounts are logged as text, the coin name is in itemId, and the currency field carries the
  // reason passed by the caller.
  const std::vector<std::pair<std::string, std::string>> expected = {{"flowType", "Source"},
                                                                     {"itemType", "On_Level_Complete"},
                                                                     {"currency", "On_Level_Complete"},
                                                                     {"itemId", "Coins"},
                                                                     {"amount", "25"}};
  EXPECT_EQ(quorvel->logs[0].kind, "resource");
  EXPECT_EQ(quorvel->logs[0].fields, expected);
}

TEST_F(WalletTest, DeductOnlyWhatTheBalanceCovers) {
  struct Case {
    int balance, amount;
    bool succeeds;
    int after;
  };
  // The first two rows mark the boundary: 900 of 900 succeeds and leaves 0, while 901 is refused
  // and the balance stays whole.
  const Case cases[] = {
      {900, 900, true, 0}, {900, 901, false, 900}, {1000, 900, true, 100}, {0, 1, false, 0}};
  GamePreferences::SetAddcurrencyfirsttime(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.balance << " - " << c.amount);
    AppAnalytics::Reset();
    quorvel->logs.clear();
    // The balance is stored before the wallet is created, so each case begins with its own amount.
    Prefs::SetInt("Ingamecurrency", c.balance);
    InGameCurrency wallet;
    ToastLines toast;
    int successes = 0, failures = 0;
    // No balance here is negative, so -1 would show that the success callback never delivered one.
    int32_t seen = -1;
    wallet.DeductCurrency(
        c.amount, "Life_Purchase", "Full_Life_Refill", 3,
        [&](int32_t b) {
          ++successes;
          seen = b;
        },
        [&] { ++failures; });
    // Exactly one of the two callbacks runs, and it runs once.
    EXPECT_EQ(successes, c.succeeds ? 1 : 0);
    EXPECT_EQ(failures, c.succeeds ? 0 : 1);
    EXPECT_EQ(wallet.CurrentCurrencyAmount(), c.after);
    // Every coin offer goes through here: one the player cannot afford says why (the keyed line).
    EXPECT_EQ(toast.lines,
              c.succeeds ? std::vector<std::string>{} : std::vector<std::string>{"not_enough_coins"});
    if (c.succeeds) {
      EXPECT_EQ(seen, c.after);
      EXPECT_EQ(AppAnalytics::Recorded(),
                std::vector{CurrencyEvent("spend_virtual_currency", c.amount, "Full_Life_Refill")});
      // Stops the test here if the log is missing, since the next lines index into it.
      ASSERT_EQ(quorvel->logs.size(), 1u);
      EXPECT_EQ(quorvel->logs[0].fields[0].second, "Sink");
      // The two text arguments part ways: the first becomes the publisher log's itemType, the
      // second the source of the analytics event.
      EXPECT_EQ(quorvel->logs[0].fields[1].second, "Life_Purchase");
    } else {
      // A refused purchase leaves no trace in either record, only the toast and the failure
      // callback.
      EXPECT_TRUE(AppAnalytics::Recorded().empty());
      EXPECT_TRUE(quorvel->logs.empty());
    }
  }
}

TEST_F(WalletTest, ACallbackThatThrowsIsLoggedAndTheCoinsStayCounted) {
  GamePreferences::SetAddcurrencyfirsttime(1);
  LogCapture log;
  InGameCurrency wallet;
  // The exception must not escape AddCurrency. The coins are counted regardless, from 0 to 10, and
  // the message ends up in the error log.
  wallet.AddCurrency(10, "Magic_Tool_Reward", "Magic_Tool_Reward", 0,
                     [](int32_t) { throw std::runtime_error("panel gone"); });
  EXPECT_EQ(wallet.CurrentCurrencyAmount(), 10);
  EXPECT_TRUE(log.ContainsError("panel gone"));
}

TEST_F(WalletTest, PublisherLogsStopWhenTheSdkIsOffOrMissing) {
  GamePreferences::SetAddcurrencyfirsttime(1);
  // Switching the SDK off silences the publisher's log only. The coins and the app-analytics event
  // go through as usual.
  quorvel->isOn = false;
  InGameCurrency wallet;
  wallet.AddCurrency(10, "On_Level_Complete", "On_Level_Complete", 0, nullptr);
  EXPECT_TRUE(quorvel->logs.empty());
  // The object is gone at once, so the next call really meets a missing manager. Both additions
  // still count, giving 20 coins and two events.
  DestroyImmediate(&quorvel->gameObject());
  wallet.AddCurrency(10, "On_Level_Complete", "On_Level_Complete", 0, nullptr);  // no publisher SDK at all
  EXPECT_EQ(wallet.CurrentCurrencyAmount(), 20);
  EXPECT_EQ(AppAnalytics::Recorded().size(), 2u);
}

TEST_F(ServicesTest, GamePreferencesReadAndWriteTheirOwnKeysUncached) {
  struct Accessor {
    const char* key;
    int32_t (*get)();
    void (*set)(int32_t);
  };
  const Accessor accessors[] = {
      {"Sound", GamePreferences::Sound, GamePreferences::SetSound},
      {"Music", GamePreferences::Music, GamePreferences::SetMusic},
      {"Vibrate", GamePreferences::Vibrate, GamePreferences::SetVibrate},
      {"WinStreak", GamePreferences::WinStreak, GamePreferences::SetWinStreak},
      {"CurrentLevel", GamePreferences::CurrentLevel, GamePreferences::SetCurrentLevel},
      {"Ingamecurrency", GamePreferences::Ingamecurrency, GamePreferences::SetIngamecurrency},
      {"Addcurrencyfirsttime", GamePreferences::Addcurrencyfirsttime,
       GamePreferences::SetAddcurrencyfirsttime},
      {"MagnetPowerUp", GamePreferences::MagnetPowerUp, GamePreferences::SetMagnetPowerUp},
      {"ShufflePowerUp", GamePreferences::ShufflePowerUp, GamePreferences::SetShufflePowerUp},
      {"FreezePowerUp", GamePreferences::FreezePowerUp, GamePreferences::SetFreezePowerUp},
      {"MagicPowerUp", GamePreferences::MagicPowerUp, GamePreferences::SetMagicPowerUp},
      {"AddTimePowerUp", GamePreferences::AddTimePowerUp, GamePreferences::SetAddTimePowerUp},
  };
  // The value grows by one per accessor, from 3 for the first to 14 for the last, so a pair
  // sharing a wrong key would not go unnoticed.
  int32_t value = 3;
  for (const auto& a : accessors) {
    SCOPED_TRACE(a.key);
    // Has to run before the first write, while the fresh settings file still lacks the key.
    EXPECT_EQ(a.get(), 0);  // never written
    a.set(value);
    EXPECT_EQ(Prefs::GetInt(a.key), value);
    // Changes the stored value without the setter. For the first accessor 3 becomes 103, and a
    // getter that remembered 3 would fail.
    Prefs::SetInt(a.key, value + 100);  // written behind its back
    EXPECT_EQ(a.get(), value + 100);
    ++value;
  }
  // One key per accessor in the whole store means that no setter wrote a second key on the side.
  EXPECT_EQ(Prefs::Current().Keys().size(), std::size(accessors));  // each wrote only its own key
}

TEST_F(ServicesTest, FacadeDropsBlanksAndClosesInTestingMode) {
  // Blanks are removed from the event name wherever they stand, so " coins  spent " becomes
  // "coinsspent". Parameter values keep theirs, as "Magnet Power" shows.
  GameAnalyzer::LogTheEvent("level start");
  GameAnalyzer::LogTheEvent("booster used", "name", "Magnet Power");
  GameAnalyzer::LogTheEvent(" coins  spent ", {Parameter("value", 3), Parameter("rate", 0.5)});
  // Taking the events also empties the record, so the check at the end sees only what was logged
  // in testing mode.
  EXPECT_EQ(AppAnalytics::TakeRecorded(),
            (std::vector<AnalyticsEvent>{{"levelstart", {}},
                                         {"boosterused", {Parameter("name", "Magnet Power")}},
                                         {"coinsspent", {Parameter("value", 3), Parameter("rate", 0.5)}}}));
  // Registered until the end of the test, and it has to silence all three forms of the call.
  FixedTestingMode testing(true);
  GameAnalyzer::LogTheEvent("level start");
  GameAnalyzer::LogTheEvent("a", "b", "c");
  GameAnalyzer::LogTheEvent("a", {Parameter("value", 1)});
  EXPECT_TRUE(AppAnalytics::Recorded().empty());
}

// Callers that pass parameters must expect a delivery failure to reach them as an exception, while
// the form with only a name absorbs it.
TEST_F(ServicesTest, OnlyTheNameOnlyEventSwallowsAServiceError) {
  FailingDelivery failing;
  EXPECT_NO_THROW(GameAnalyzer::LogTheEvent("tap"));
  EXPECT_THROW(GameAnalyzer::LogTheEvent("tap", "k", "v"), std::runtime_error);
  EXPECT_THROW(GameAnalyzer::LogTheEvent("tap", {Parameter("k", 1)}), std::runtime_error);
}
