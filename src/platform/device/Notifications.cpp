/*
 * Keeps channels and a schedule sorted by fire time in memory, mirrored to a JSON file. Calls that
 * work on the schedule take the one lock, open the default file if none is open, change the lists
 * and mark them dirty. The first load adds an end-of-update hook that runs Poll, which writes
 * pending changes and, about once a second, takes due notifications out of the schedule and shows
 * them. The launch intent, the clock and the list of shown notifications are not part of the file.
 */
#include "platform/device/Notifications.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/UpdateHooks.h"
#include "platform/device/Device.h"
#include "platform/device/Process.h"
#include "platform/formats/Files.h"

namespace sw {
namespace {

struct ScheduleFile {
  std::vector<NotificationChannel> channels;
  std::vector<LocalNotification> scheduled;
  // Saved with the schedule, so numbering goes on after a restart and a new notification does not
  // get the id of one still scheduled.
  int32_t nextId = 1;
  SW_RECORD(ScheduleFile, channels, scheduled, nextId)
};

int64_t ToMs(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

struct State {
  // The clock function is called with this lock held; being recursive, the lock lets such a
  // function call back into Notifications on the same thread.
  std::recursive_mutex mutex;
  // Empty means that no schedule is open: Poll then does nothing, and EnsureOpen loads the default
  // file.
  std::optional<std::filesystem::path> file;
  ScheduleFile data;
  std::vector<LocalNotification> shown;
  std::optional<std::string> launchIntent;
  Notifications::Clock clock;
  int hookId = 0;
  int64_t lastPollMs = 0;

  int64_t NowMs() { return ToMs(clock ? clock() : std::chrono::system_clock::now()); }

  bool dirty = false;  // changed since the file was last written

  // A change is written once at the end of the update (a batch of schedules is one write, not one
  // flush to the disk each), or at once by Flush and Close.
  void Changed() { dirty = true; }
  void FlushIfChanged() {
    if (dirty) Save();
  }

  void Save() {
    dirty = false;
    if (!file) return;
    std::string error;
    if (!Files::WriteAtomic(*file, ToJsonText(data, 1), &error))
      Debug::LogError("Notifications could not be saved: " + error);
  }

  // The flush has to come before `file` and `data` change, or the old schedule would be lost or
  // land in the new file. A missing or damaged file leaves an empty schedule with ids starting at
  // 1.
  void Load(const std::filesystem::path& path) {
    FlushIfChanged();  // the file open until now gets its last changes
    file = path;
    data = ScheduleFile{};
    dirty = false;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      auto text = Files::ReadText(path);
      auto parsed = text ? ParseRecord<ScheduleFile>(*text) : std::nullopt;
      if (parsed) {
        data = std::move(*parsed);
      } else {
        // Moved rather than left in place, because the next Save would overwrite what is still in
        // it.
        auto aside = Files::MoveAside(path);
        Debug::LogError("Notification schedule " + path.string() + " is damaged; moved it to " +
                        aside.string());
      }
    }
    // Uses the replaceable clock, so a test has to call SetClock before opening a file for its
    // time to decide what is dropped. One due exactly now is dropped too.
    int64_t now = NowMs();
    size_t before = data.scheduled.size();
    std::erase_if(data.scheduled, [now](const LocalNotification& n) { return n.fireTimeMs <= now; });
    if (data.scheduled.size() != before) {
      Debug::LogVerbose("Dropped " + std::to_string(before - data.scheduled.size()) +
                        " notifications that came due while the game was closed");
      Save();
    }
    // The id stays set after Close, so opening another file does not add a second Poll to each
    // update.
    if (!hookId) hookId = UpdateHooks::AddEndOfUpdate([] { Notifications::Poll(); });
  }

  void EnsureOpen() {
    if (!file) Load(DataFolder::Path() / Notifications::kFileName);
  }

  bool HasChannel(const std::string& id) {
    return std::any_of(data.channels.begin(), data.channels.end(), [&](auto& c) { return c.id == id; });
  }

  void Show(const LocalNotification& n) {
    // Recorded in both forms and before the program lookup, so Shown() also lists notifications
    // that the desktop could not display.
    shown.push_back(n);
    if (Device::IsRecording()) return;
    auto notifySend = Process::FindProgram("notify-send");
    if (!notifySend) {
      Debug::LogWarning("Notification \"" + n.title + "\" is due, but notify-send is not installed");
      return;
    }
    std::string error;
    // "--" ends the options: a title starting with "-" is still just a title.
    if (!Process::Spawn({notifySend->string(), "--app-name=Shelfwise", "--", n.title, n.text}, std::nullopt,
                        &error))
      Debug::LogError("Cannot show a notification: " + error);
  }
};

State& S() {
  static State* state = new State;  // lives for the process; the file is written after each change
  return *state;
}

}  // namespace

void Notifications::Open(const std::filesystem::path& file) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.Load(file);
}

void Notifications::Flush() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.FlushIfChanged();
}

void Notifications::Close() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.FlushIfChanged();
  // The hook, the clock and the shown list stay. The next call that needs the schedule opens the
  // default file, not the one closed here.
  s.file.reset();
  s.data = ScheduleFile{};
}

void Notifications::RegisterChannel(const NotificationChannel& channel) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  // Removing before adding keeps ids unique among the channels; notifications already scheduled on
  // that id stay.
  std::erase_if(s.data.channels, [&](auto& c) { return c.id == channel.id; });
  s.data.channels.push_back(channel);
  s.Changed();
}

void Notifications::DeleteChannel(const std::string& channelId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  std::erase_if(s.data.channels, [&](auto& c) { return c.id == channelId; });
  // Taken out together with the channel, in keeping with Send, which accepts no notification for
  // an unregistered channel.
  std::erase_if(s.data.scheduled, [&](auto& n) { return n.channel == channelId; });
  s.Changed();
}

int32_t Notifications::Send(LocalNotification n) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  if (!s.HasChannel(n.channel)) {
    Debug::LogError("Notification \"" + n.title + "\" not scheduled: channel \"" + n.channel +
                    "\" is not registered");
    return -1;
  }
  // Replaces whatever id the caller put in `n`.
  n.id = s.data.nextId++;
  s.data.scheduled.push_back(n);
  // Stable, so equal fire times keep the order in which they were sent: adding 500 to 500, 900
  // puts it second. Scheduled() and the order of showing rely on this sorting.
  std::stable_sort(s.data.scheduled.begin(), s.data.scheduled.end(),
                   [](auto& a, auto& b) { return a.fireTimeMs < b.fireTimeMs; });
  s.Changed();
  return n.id;
}

int32_t Notifications::Send(const std::string& channelId, const std::string& title, const std::string& text,
                            std::chrono::system_clock::time_point fireTime, const std::string& intentData) {
  LocalNotification n;
  n.channel = channelId;
  n.title = title;
  n.text = text;
  n.intentData = intentData;
  n.fireTimeMs = ToMs(fireTime);
  return Send(std::move(n));
}

void Notifications::Cancel(int32_t id) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  // An unknown id removes nothing and is not reported.
  std::erase_if(s.data.scheduled, [&](auto& n) { return n.id == id; });
  s.Changed();
}

void Notifications::CancelChannel(const std::string& channelId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  std::erase_if(s.data.scheduled, [&](auto& n) { return n.channel == channelId; });
  s.Changed();
}

void Notifications::CancelAll() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  s.data.scheduled.clear();
  s.Changed();
}

std::vector<LocalNotification> Notifications::Scheduled() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  return s.data.scheduled;
}

std::vector<NotificationChannel> Notifications::Channels() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  return s.data.channels;
}

void Notifications::Poll() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  if (!s.file) return;
  // Comes before the once-a-second check, so changes are written at the end of this update even
  // when the rest of Poll is skipped.
  s.FlushIfChanged();
  int64_t now = s.NowMs();
  // After a poll at 10000 ms, 10400 returns here and 11000 goes on. 9000 goes on as well: without
  // the second test, a clock set back would stop polling until it caught up.
  if (now - s.lastPollMs < 1000 && now >= s.lastPollMs) return;
  s.lastPollMs = now;
  std::vector<LocalNotification> due;
  for (const auto& n : s.data.scheduled)
    if (n.fireTimeMs <= now) due.push_back(n);
  if (due.empty()) return;
  // Uses the same `now` as the collection above, so exactly the notifications copied to `due`
  // leave the schedule.
  std::erase_if(s.data.scheduled, [now](auto& n) { return n.fireTimeMs <= now; });
  // Written before showing, so the file no longer lists these by the time a helper program is
  // started.
  s.Save();
  for (const auto& n : due) s.Show(n);
}

std::vector<LocalNotification> Notifications::Shown() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.shown;
}

void Notifications::ClearShown() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.shown.clear();
}

std::optional<std::string> Notifications::LaunchIntent() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.launchIntent;
}

void Notifications::SetLaunchIntent(std::optional<std::string> intent) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.launchIntent = std::move(intent);
}

// The first match wins and argv[0] is skipped. Without a match, an intent set earlier stays.
void Notifications::ReadLaunchIntent(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    // "--intent" as the last argument has no data and is ignored.
    if (std::strcmp(argv[i], "--intent") == 0 && i + 1 < argc && argv[i + 1]) {
      SetLaunchIntent(std::string(argv[i + 1]));
      return;
    }
    // 9 is the length of "--intent=", so "--intent=shelf" yields "shelf". "--intent=" alone yields
    // an intent that is present but empty.
    if (std::strncmp(argv[i], "--intent=", 9) == 0) {
      SetLaunchIntent(std::string(argv[i] + 9));
      return;
    }
  }
}

void Notifications::SetClock(Clock clock) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.clock = std::move(clock);
  // Forgets the old clock's last poll, so a new clock reading 1000 ms or more is not held back by
  // the once-a-second limit.
  s.lastPollMs = 0;
}

}  // namespace sw
