// The game's local notifications on a set device clock: the 30-day reminder batch, when it is
// renewed, and the single life notice (scheduled once, replaced once past, withdrawn).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/device/CultureDateTime.h"
#include "platform/device/Notifications.h"
#include "platform/store/Prefs.h"
#include "progression/NotificationManager.h"
#include "support/FreshStore.h"
#include "support/LocalTime.h"

using namespace sw;
using namespace std::chrono_literals;

namespace {

using sw::testing::LocalTime;

// Turns a clock time into milliseconds since the epoch, the unit of `fireTimeMs`, so that expected
// times can be compared exactly. The test times are whole seconds, so the cast drops nothing.
int64_t Ms(DeviceClock::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Filters by channel and keeps the order of `Notifications::Scheduled()`. The tests that index the
// result or take its front and back rely on that order being the order of fire times.
std::vector<LocalNotification> On(const std::string& channel) {
  std::vector<LocalNotification> out;
  for (auto& n : Notifications::Scheduled())
    if (n.channel == channel) out.push_back(n);
  return out;
}

}  // namespace

// Runs each test on its own store and notification file, with a device clock set by hand. `Start`
// can be called more than once in a test: the schedule and the prefs outlive an `Engine::Reset`,
// so a second start sees what the first one left.
class NotificationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store comes first because the notification file opened below lives in its directory.
    store_ = std::make_unique<FreshStore>("notifications");
    Debug::SetEcho(false);
    Engine::Reset();
    Notifications::Open(store_->dir() / "notifications.json");
  }
  // Undoes the set-up in an order that matters: the engine's objects go first, then the
  // notification file is closed, and the store that holds its directory goes last. The launch
  // intent and the clock are static state, so they are put back for the next test.
  void TearDown() override {
    Engine::Reset();
    Notifications::Close();
    Notifications::SetLaunchIntent(std::nullopt);
    DeviceClock::UseSystem();
    store_.reset();
  }
  // The manager with one 9:00:00 PM slot, started at `now`.
  NotificationManager* Start(DeviceClock::TimePoint now) {
    DeviceClock::Set(now);
    auto* go = GameObject::Create("NotificationManager");
    // The object stays inactive while its slot and message lists are replaced, so that activation
    // and the step after it work with one known slot and one known text instead of the component's
    // own lists.
    go->SetActive(false);
    auto* nm = go->AddComponent<NotificationManager>();
    nm->sheduleTime = {NTime{"Evening", 9, 0, 0, TimeType::PM, {"notif_daily_1"}}};
    nm->restoreLifeMessages = {"notif_life_1"};
    go->SetActive(true);
    // One frame lets the manager do its start work; callers read the schedule as soon as this
    // returns.
    Engine::Step(1.f / 60);
    return nm;
  }
  std::unique_ptr<FreshStore> store_;
};

// At 14:00 the 21:00 slot is still ahead, so the batch begins the same evening: k = 0 is 10 June
// and k = 29 is 9 July, both at 21:00.
TEST_F(NotificationManagerTest, AnAfternoonStartSchedulesThirtyEveningsAndKeepsTheLast) {
  auto now = LocalTime(2026, 6, 10, 14, 0);
  Start(now);
  auto daily = On(NotificationManager::kDefaultChannel);
  ASSERT_EQ(daily.size(), 30u);
  for (int k = 0; k < 30; ++k) {
    // Adds whole 24-hour spans to an absolute time, which equals 21:00 local time each evening as
    // long as the time zone does not shift its clocks between 10 June and 9 July.
    EXPECT_EQ(daily[k].fireTimeMs, Ms(LocalTime(2026, 6, 10, 21, 0) + std::chrono::hours(24 * k))) << k;
    EXPECT_EQ(daily[k].intentData, "Evening");
    EXPECT_EQ(daily[k].title, "Shelfwise");
    EXPECT_FALSE(daily[k].text.empty());
  }
  // The renewal time is stored as text. Reading it back must give the exact moment of the last
  // reminder, because later starts compare the clock with it.
  auto next = CultureDateTime::TryParse(Prefs::GetString(NotificationManager::kNextBatchKey));
  ASSERT_TRUE(next);
  EXPECT_EQ(Ms(*next), daily.back().fireTimeMs);
}

TEST_F(NotificationManagerTest, ALateStartSkipsTodaysPassedReminder) {
  Start(LocalTime(2026, 6, 10, 22, 0));
  auto daily = On(NotificationManager::kDefaultChannel);
  // The passed slot is left out and not made up for at the end: 30 days minus today gives 29
  // reminders, the first on 11 June.
  ASSERT_EQ(daily.size(), 29u);
  EXPECT_EQ(daily.front().fireTimeMs, Ms(LocalTime(2026, 6, 11, 21, 0)));
}

TEST_F(NotificationManagerTest, TheBatchIsRenewedOnlyOnceItHasRunOut) {
  auto now = LocalTime(2026, 6, 10, 14, 0);
  Start(now);
  // Removes the first manager but leaves the notifications and the stored renewal time, as a
  // restart of the game would.
  Engine::Reset();
  // On 20 June at 14:00 the reminders of 10 to 19 June are past and those of 20 June to 9 July
  // remain, so 20 are listed. A wrongly renewed batch would raise that number.
  Start(now + 24h * 10);
  // Ten evenings have come and gone; a start before the stored time adds none.
  EXPECT_EQ(On(NotificationManager::kDefaultChannel).size(), 20u);
  Engine::Reset();
  // The stored renewal time is 9 July 21:00:00, so one second later a new batch is due. That
  // evening's own slot has already passed, which again gives 29 reminders instead of 30.
  Start(LocalTime(2026, 7, 9, 21, 0, 1));  // just after the 30th reminder
  auto daily = On(NotificationManager::kDefaultChannel);
  // The old ones came due and were shown or dropped; a fresh batch from the next evening on.
  ASSERT_EQ(daily.size(), 29u);
  EXPECT_EQ(daily.front().fireTimeMs, Ms(LocalTime(2026, 7, 10, 21, 0)));
}

// Checks the two odd cases of the 12-hour clock: 12 AM maps to hour 0 and 12:30:05 PM stays at
// hour 12, both on the date of the given day. An hour of 13 or a minute of 60 yields an empty
// result, not a time rolled over into the next hour.
TEST_F(NotificationManagerTest, TwelveOClockIsMidnightInTheMorningAndNoonInTheAfternoon) {
  auto day = LocalTime(2026, 6, 10, 8, 0);
  auto am = NotificationManager::SlotTime(NTime{"", 12, 0, 0, TimeType::AM, {}}, day);
  auto pm = NotificationManager::SlotTime(NTime{"", 12, 30, 5, TimeType::PM, {}}, day);
  ASSERT_TRUE(am && pm);
  EXPECT_EQ(*am, LocalTime(2026, 6, 10, 0, 0));
  EXPECT_EQ(*pm, LocalTime(2026, 6, 10, 12, 30, 5));
  EXPECT_FALSE(NotificationManager::SlotTime(NTime{"", 13, 0, 0, TimeType::PM, {}}, day));
  EXPECT_FALSE(NotificationManager::SlotTime(NTime{"", 9, 60, 0, TimeType::PM, {}}, day));
}

TEST_F(NotificationManagerTest, TheLifeNoticeIsScheduledOnceReplacedWhenPastAndWithdrawn) {
  auto now = LocalTime(2026, 6, 10, 14, 0);
  NotificationManager* nm = Start(now);
  // The argument is in minutes: asked at 14:00, the notice is due at 14:30.
  nm->SheduleAnNotificationForLifeRestored(30);
  auto life = On(NotificationManager::kLifeChannel);
  ASSERT_EQ(life.size(), 1u);
  EXPECT_EQ(life[0].title, "A life is restored !!!");
  EXPECT_EQ(life[0].intentData, "LifeRestored");
  EXPECT_EQ(life[0].fireTimeMs, Ms(now + 30min));
  // The flag is needed because the checks inside the loop run only for a matching channel; without
  // it a channel that was not registered would go unnoticed.
  bool channel = false;
  for (auto& c : Notifications::Channels())
    if (c.id == "restore_life") {
      channel = true;
      EXPECT_EQ(c.name, "Restore Life");
      EXPECT_EQ(c.description, "Notify users about life is restored.");
    }
  EXPECT_TRUE(channel);

  DeviceClock::Advance(10min);
  // At 14:10 the notice for 14:30 is still pending, so the call changes nothing: there is no
  // second notice, and the first is not moved to 14:40.
  nm->SheduleAnNotificationForLifeRestored(30);
  life = On(NotificationManager::kLifeChannel);
  ASSERT_EQ(life.size(), 1u) << "one is pending: nothing more";
  EXPECT_EQ(life[0].fireTimeMs, Ms(now + 30min));

  // The clock now stands at 14:35, five minutes after the first notice, so the next call schedules
  // one for 15:05.
  DeviceClock::Advance(25min);  // the first one is past
  nm->SheduleAnNotificationForLifeRestored(30);
  life = On(NotificationManager::kLifeChannel);
  ASSERT_EQ(life.size(), 1u);
  EXPECT_EQ(life[0].fireTimeMs, Ms(now + 35min + 30min));

  // Withdrawing must also remove the stored key, which belongs to the life notice, and must leave
  // the other channel alone. At 14:35 none of the 30 evening reminders has come due, so the full
  // count still holds.
  nm->CancelAllNotificationForLifeRestored();
  EXPECT_TRUE(On(NotificationManager::kLifeChannel).empty());
  EXPECT_FALSE(Prefs::HasKey(NotificationManager::kLifeKey));
  EXPECT_EQ(On(NotificationManager::kDefaultChannel).size(), 30u) << "the reminders stay";
}

TEST_F(NotificationManagerTest, AnUnreadableNextBatchTimeSchedulesABatchRatherThanNoneEver) {
  // Stored before the start, since that is when the manager reads it. Text that does not parse has
  // to count as "batch due"; otherwise no later start would schedule reminders again.
  Prefs::SetString(NotificationManager::kNextBatchKey, "garbage");
  Start(LocalTime(2026, 6, 10, 14, 0));
  EXPECT_EQ(On(NotificationManager::kDefaultChannel).size(), 30u);
}

// Does not use `Start`, which would replace the lists: the slots and texts checked here are those
// the component has by itself right after it is added. Each slot must have a text to show and
// convert to a valid time of day.
TEST_F(NotificationManagerTest, TheShippedSlotsAreRead) {
  DeviceClock::Set(LocalTime(2026, 6, 10, 14, 0));
  auto* nm = GameObject::Create("NotificationManager")->AddComponent<NotificationManager>();
  ASSERT_FALSE(nm->sheduleTime.empty());
  EXPECT_FALSE(nm->restoreLifeMessages.empty());
  for (const NTime& t : nm->sheduleTime) {
    EXPECT_FALSE(t.messages.empty());
    EXPECT_TRUE(NotificationManager::SlotTime(t, DeviceClock::Now()));
  }
}
