#pragma once
// The game's local notifications on the platform service (platform/device/Notifications.h): a batch
// of daily reminders covering the next 30 days, renewed once the batch has run out, and the single
// "life restored" notice the lives controller asks for. One instance, made by the loading scene and
// kept across every scene change, reached through Service<NotificationManager>; a later copy
// destroys its own object at once.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Service.h"

namespace sw {

enum class TimeType { AM = 0, PM = 1 };

// One daily reminder slot: a time of day on a 12-hour clock and the texts to pick from.
struct NTime {
  std::string notificationName;  // the notification's intent data
  int32_t Hours = 0, Minute = 0, Second = 0;
  TimeType type = TimeType::AM;
  std::vector<std::string> messages;
};

class NotificationManager : public Component {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static constexpr const char* kDefaultChannel = "default_chanel";
  static constexpr const char* kLifeChannel = "restore_life";
  static constexpr const char* kNextBatchKey = "NextTimeToSheduleNotification";
  static constexpr const char* kLifeKey = "SheduleAnNotificationForLifeRestored";
  static constexpr int kBatchDays = 30;

  std::vector<NTime> sheduleTime;                // the daily slots (assets/scenes/notifications.json)
  std::vector<std::string> restoreLifeMessages;  // texts of the life notice
  std::string appDisplayName = "Shelfwise";      // title of the reminders

  void Awake() override;  // registers (the first copy), loads the slots and messages
  void Start() override;  // logs a notification launch, schedules the batch when due
  void OnDestroy() override;

  // Schedules the 30-day reminder batch when it is due (the argument is not used).
  void SheduleDefaultNotification(bool isResheduling = false);
  void SheduleNotificationForEveryDay(TimePoint sheduleAt, const std::string& NotificationTitle,
                                      const std::string& NotificationMessage, const std::string& intentData,
                                      bool isLast);
  // The life notice AfterMinute minutes from now, unless one is still pending.
  void SheduleAnNotificationForLifeRestored(int AfterMinute);
  // Withdraws the life notice (its channel) and forgets it.
  void CancelAllNotificationForLifeRestored();

  // The fire time of slot `slot` on the local day of `day` (nullopt when the slot is not a valid time).
  static std::optional<TimePoint> SlotTime(const NTime& slot, TimePoint day);
};

}  // namespace sw
