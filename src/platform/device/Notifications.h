#pragma once
// Local notifications: channels, notifications scheduled at a time on a channel, cancelling by
// channel, and the intent of the notification that opened the program. The schedule is kept as JSON
// in the data folder so it survives restarts. While the game runs, a notification whose time has come
// is shown (desktop: notify-send, started without a shell, when installed; recording: kept in Shown()).
// Notifications that came due while the game was closed are dropped when the schedule is loaded: a
// desktop has no service that would have shown them.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/formats/JsonRecord.h"

namespace sw {

enum class NotificationImportance { None = 0, Min = 1, Low = 2, Default = 3, High = 4 };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  NotificationImportance importance = NotificationImportance::Default;
  SW_RECORD(NotificationChannel, id, name, description, importance)
};

struct LocalNotification {
  int32_t id = 0;  // given by Send
  std::string channel;
  std::string title;
  std::string text;
  std::string intentData;  // handed back as the launch intent when it opens the program
  int64_t fireTimeMs = 0;  // Unix time in milliseconds
  SW_RECORD(LocalNotification, id, channel, title, text, intentData, fireTimeMs)
};

class Notifications {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Uses the schedule file `file` (default <data folder>/notifications.json, opened on first use).
  // Changes reach the file at the end of the update that made them (one write for a whole batch of
  // schedules), or at once with Flush; Close writes them too.
  static void Open(const std::filesystem::path& file);
  static void Flush();
  static void Close();
  static constexpr const char* kFileName = "notifications.json";

  static void RegisterChannel(const NotificationChannel& channel);  // replaces one with the same id
  // Deletes the channel and cancels its notifications.
  static void DeleteChannel(const std::string& channelId);
  // Schedules `n` on its channel at its fire time; returns its id, or -1 (error logged) when the
  // channel is not registered.
  static int32_t Send(LocalNotification n);
  static int32_t Send(const std::string& channelId, const std::string& title, const std::string& text,
                      std::chrono::system_clock::time_point fireTime, const std::string& intentData = {});
  static void Cancel(int32_t id);
  static void CancelChannel(const std::string& channelId);  // keeps the channel
  static void CancelAll();
  static std::vector<LocalNotification> Scheduled();  // by fire time
  static std::vector<NotificationChannel> Channels();

  // Shows every notification that is due; runs at the end of each update (at most once a second).
  static void Poll();
  static std::vector<LocalNotification> Shown();  // shown so far in this run
  static void ClearShown();

  // The intent of the notification that opened the program, if it was opened by one.
  static std::optional<std::string> LaunchIntent();
  static void SetLaunchIntent(std::optional<std::string> intent);
  // Takes the launch intent from `--intent DATA` in argv (the desktop form of "opened by a tap").
  static void ReadLaunchIntent(int argc, char** argv);

  // Replaces the wall clock (tests); empty goes back to the system clock.
  static void SetClock(Clock clock);
};

}  // namespace sw
