/*
 * Loads daily reminder slots from a JSON file and hands the platform a 30-day batch of them, plus
 * a separate single notice for a restored life. Awake claims the service, sets the clock and reads
 * the slots; Start then schedules them if the stored batch time has passed. Two stored times carry
 * the state between runs: the latest reminder of the batch and the life notice still pending.
 */
#include "progression/NotificationManager.h"

#include <ctime>

#include "platform/AssetRoot.h"
#include "platform/GameRandom.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/device/CultureDateTime.h"
#include "platform/device/Notifications.h"
#include "platform/formats/JsonParse.h"
#include "platform/store/Prefs.h"
#include "progression/PanelSupport.h"

namespace sw {

namespace {

constexpr size_t kMaxSlots = 24;     // reminders a day at most, from the template file
constexpr size_t kMaxMessages = 50;  // texts per slot
constexpr size_t kMaxTextBytes = 512;

std::string PickText(const std::vector<std::string>& texts) {
  if (texts.empty()) return {};
  int i = Random::Range(0, static_cast<int>(texts.size()));
  // Texts are keys of the strings table, shown in the player's language (a plain text stays as it is).
  return PanelSupport::Localized(texts[static_cast<size_t>(i)]);
}

// Anything but an array gives an empty list. Entries that are not strings or exceed 512 bytes are
// skipped and do not count towards the cap of 50.
std::vector<std::string> ReadTexts(const Json& j) {
  std::vector<std::string> out;
  if (!j.is_array()) return out;
  for (const Json& t : j) {
    if (out.size() >= kMaxMessages) break;
    if (t.is_string() && t.get<std::string>().size() <= kMaxTextBytes) out.push_back(t.get<std::string>());
  }
  return out;
}

// Returns -1 for a missing, non-integer or out-of-range field, which SlotTime rejects, so one bad
// field drops the whole slot. Hours shares the limit of 59 here: 30 passes and fails later in
// SlotTime, which stops at 12.
int IntField(const Json& j, const char* key) {
  if (!j.contains(key) || !j[key].is_number_integer()) return -1;
  auto v = j[key].get<int64_t>();
  return v < 0 || v > 59 ? -1 : static_cast<int>(v);
}

}  // namespace

void NotificationManager::Awake() {
  // A copy that lost the claim stops here, before it can touch the shared clock.
  if (!ClaimSingleService(this)) return;
  // The platform service fires by the same device clock the game reads.
  Notifications::SetClock([] { return DeviceClock::Now(); });
  if (!sheduleTime.empty() || !restoreLifeMessages.empty()) return;  // set by whoever made it
  std::string error;
  auto j = ReadJsonFile(AssetRoot::Path("scenes/notifications.json"), &error);
  if (!j || !j->is_object()) {
    Debug::LogError("notifications: " + (error.empty() ? std::string("not a JSON object") : error));
    return;
  }
  if (j->contains("appDisplayName") && (*j)["appDisplayName"].is_string())
    appDisplayName = (*j)["appDisplayName"].get<std::string>();
  if (j->contains("restoreLifeMessages")) restoreLifeMessages = ReadTexts((*j)["restoreLifeMessages"]);
  if (j->contains("sheduleTime") && (*j)["sheduleTime"].is_array()) {
    for (const Json& s : (*j)["sheduleTime"]) {
      if (sheduleTime.size() >= kMaxSlots) break;
      if (!s.is_object()) continue;
      NTime t;
      if (s.contains("notificationName") && s["notificationName"].is_string())
        t.notificationName = s["notificationName"].get<std::string>();
      t.Hours = IntField(s, "Hours");
      t.Minute = IntField(s, "Minute");
      t.Second = IntField(s, "Second");
      t.type = s.contains("type") && s["type"] == "PM" ? TimeType::PM : TimeType::AM;
      if (s.contains("messages")) t.messages = ReadTexts(s["messages"]);
      // Only a trial: the time is thrown away, as each batch works it out for its own day. Slots
      // refused here use up none of the 24 places.
      if (!SlotTime(t, DeviceClock::Now())) {
        Debug::LogError("notifications: a reminder slot without a valid time of day is left out");
        continue;
      }
      sheduleTime.push_back(std::move(t));
    }
  }
}

void NotificationManager::OnDestroy() {
  // A copy that lost the claim is destroyed too; without this check it would clear the clock the
  // live instance has set.
  if (Service<NotificationManager>::Get() != this) return;
  Service<NotificationManager>::Unregister(this);
  Notifications::SetClock({});
}

void NotificationManager::Start() {
  if (Service<NotificationManager>::Get() != this) return;
  if (Notifications::LaunchIntent()) Debug::LogVerbose("###### App was open by notification");
  SheduleDefaultNotification();
}

std::optional<NotificationManager::TimePoint> NotificationManager::SlotTime(const NTime& slot,
                                                                            TimePoint day) {
  if (slot.Hours < 0 || slot.Hours > 12 || slot.Minute < 0 || slot.Minute > 59 || slot.Second < 0 ||
      slot.Second > 59)
    return std::nullopt;
  std::time_t t = std::chrono::system_clock::to_time_t(day);
  std::tm local{};
  localtime_r(&t, &local);
  // A 12-hour clock: 12 AM is midnight, 12 PM noon.
  int hour = slot.Hours % 12 + (slot.type == TimeType::PM ? 12 : 0);
  // So 12:30 PM gives hour 12 % 12 + 12 = 12, 12 AM gives 0 and 7 PM gives 19.
  local.tm_hour = hour;
  local.tm_min = slot.Minute;
  local.tm_sec = slot.Second;
  // Lets mktime work out daylight saving for the new time; the flag from localtime_r belongs to
  // the time in `day`, which may lie on the other side of a change.
  local.tm_isdst = -1;
  std::time_t at = std::mktime(&local);
  if (at == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(at);
}

void NotificationManager::SheduleDefaultNotification(bool isResheduling) {
  (void)isResheduling;
  auto now = DeviceClock::Now();
  // On the first run the due time becomes now, so the check below lets the batch through at once.
  if (!Prefs::HasKey(kNextBatchKey)) Prefs::SetString(kNextBatchKey, CultureDateTime::Format(now));
  auto due = CultureDateTime::TryParse(Prefs::GetString(kNextBatchKey));
  // An unreadable time schedules a new batch rather than none ever again.
  if (due && now < *due) return;
  for (size_t i = 0; i < sheduleTime.size(); ++i) {
    const NTime& slot = sheduleTime[i];
    // The base is today's time even when it has gone by; SheduleNotificationForEveryDay then drops
    // the k = 0 reminder. At 15:00 a 9 AM slot gives 29 reminders and a 6 PM slot 30.
    auto first = SlotTime(slot, now);
    if (!first) continue;
    for (int k = 0; k < kBatchDays; ++k) {
      TimePoint at = *first + std::chrono::hours(24 * k);
      Debug::LogVerbose("SHEDULE TIME = " + CultureDateTime::Format(at));
      SheduleNotificationForEveryDay(at, appDisplayName, PickText(slot.messages), slot.notificationName,
                                     i < 31);
    }
  }
}

void NotificationManager::SheduleNotificationForEveryDay(TimePoint sheduleAt,
                                                         const std::string& NotificationTitle,
                                                         const std::string& NotificationMessage,
                                                         const std::string& intentData, bool isLast) {
  if (sheduleAt <= DeviceClock::Now()) return;
  Notifications::RegisterChannel({kDefaultChannel, "Default", "Daily reminders to come back and play.",
                                  NotificationImportance::Default});
  // After a failed send the batch time stays as it was, so a batch with no successful send is
  // still due at the next start.
  if (Notifications::Send(kDefaultChannel, NotificationTitle, NotificationMessage, sheduleAt, intentData) < 0)
    return;
  if (isLast) {
    // The batch is renewed once its latest reminder has passed (slots need not be in time order).
    auto stored = CultureDateTime::TryParse(Prefs::GetString(kNextBatchKey));
    // Keeps the maximum: with an 8 PM slot listed before a 9 AM one, the last day's 8 PM reminder
    // stays stored.
    if (!stored || *stored < sheduleAt) Prefs::SetString(kNextBatchKey, CultureDateTime::Format(sheduleAt));
  }
  Debug::LogVerbose("NOTIFICATION IS SHEDULED FOR EVERY MINUTES");
}

void NotificationManager::SheduleAnNotificationForLifeRestored(int AfterMinute) {
  auto now = DeviceClock::Now();
  if (Prefs::HasKey(kLifeKey)) {
    auto pending = CultureDateTime::TryParse(Prefs::GetString(kLifeKey));
    // A pending notice wins even if this call asks for another time; a passed or unreadable one is
    // replaced.
    if (pending && *pending >= now) return;  // one is still to come
  }
  // This deletes the channel as well, so the registration has to come after it.
  CancelAllNotificationForLifeRestored();
  Notifications::RegisterChannel({kLifeChannel, "Restore Life", "Notify users about life is restored.",
                                  NotificationImportance::Default});
  TimePoint at = now + std::chrono::minutes(AfterMinute);
  if (Notifications::Send(kLifeChannel, "A life is restored !!!", PickText(restoreLifeMessages), at,
                          "LifeRestored") < 0)
    return;
  // Stored only after a successful send; otherwise the key stays absent and the next call tries
  // again.
  Prefs::SetString(kLifeKey, CultureDateTime::Format(at));
}

void NotificationManager::CancelAllNotificationForLifeRestored() {
  Notifications::DeleteChannel(kLifeChannel);
  Prefs::DeleteKey(kLifeKey);
}

}  // namespace sw
