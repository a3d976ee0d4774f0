/*
 * Checks the services that reach outside the game: browser, mail, clipboard, vibration, screen
 * size, advertising id, network and notifications. In Recording mode the tests read back what a
 * service noted, while in Desktop mode calls go on to helper programs, SDL or local sockets. Fake
 * helpers placed first on PATH write down the arguments they receive. Mode, PATH, data folder and
 * clock outlive a single test, so tests that change them put them back, and recorded lists are
 * cleared before they are compared.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/UpdateHooks.h"
#include "platform/device/AdvertisingId.h"
#include "platform/device/Connectivity.h"
#include "platform/device/Device.h"
#include "platform/device/Notifications.h"
#include "platform/device/Screen.h"
#include "platform/device/Shell.h"
#include "platform/device/Vibrator.h"
#include "platform/formats/Files.h"
#include "platform/formats/Random.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;
using sw::testing::PumpUntil;
using sw::testing::TempDir;

namespace {
// Switches the device mode for a scope and restores the earlier one in the destructor, so a failed
// ASSERT that leaves the test early does not pass its mode on to the next test. The old mode is
// read before the new one is set.
class ModeGuard {
 public:
  explicit ModeGuard(DeviceMode mode) : old_(Device::Mode()) { Device::SetMode(mode); }
  ~ModeGuard() { Device::SetMode(old_); }

 private:
  DeviceMode old_;
};

// Puts fake helper programs first on PATH; each writes its arguments (one per line) and its stdin
// into files in the folder, so a test sees exactly what it was handed.
class FakeHelpers {
 public:
  FakeHelpers() : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    for (const char* name : {"xdg-open", "notify-send"}) {
      auto script = dir_ / name;
      // The stdin file appears whole (written aside, then renamed) and only after the arguments.
      std::string base = (dir_ / name).string();
      // The stream is a temporary, closed at the end of this statement, so the script is complete
      // before it is made executable and run.
      std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << base << ".args'\ncat > '" << base
                            << ".part'\nmv '" << base << ".part' '" << base << ".stdin'\n";
      ::chmod(script.c_str(), 0755);
    }
    ::setenv("PATH", (dir_.path().string() + ":" + oldPath_).c_str(), 1);
  }
  // Runs before the members are destroyed, so PATH stops naming the folder before the folder
  // object goes.
  ~FakeHelpers() { ::setenv("PATH", oldPath_.c_str(), 1); }
  // What the helper got, once it has run (helpers start in the background).
  std::string Wait(const std::string& name, const std::string& what) {
    // Whichever file is asked for, the wait is for the stdin file, as the script makes that one
    // last; the arguments are complete by then. A file that cannot be read gives an empty string,
    // which fails the caller's comparison.
    auto file = dir_ / (name + "." + what);
    PumpUntil([&] { return std::filesystem::exists(dir_ / (name + ".stdin")); }, [] {});
    return Files::ReadText(file).value_or("");
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string oldPath_;
};
}  // namespace

TEST(Browser, OnlyWebAndMailAddressesAreOpened) {
  ModeGuard mode(DeviceMode::Recording);
  Browser::ClearRecorded();
  // The capital HTTP shows that the scheme's case does not matter. An address with a leading dash
  // could be read as an option by a helper, and the last one is refused for its line break
  // although its scheme is allowed.
  std::vector<std::pair<std::string, bool>> cases = {
      {"https://play.example/store?id=shelfwise", true},
      {"HTTP://example.org", true},
      {"mailto:team@example.org?subject=Hi", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-oProxyCommand=evil", false},
      {"relative/path", false},
      {"", false},
      {"https://example.org/\nsecond-line", false},
  };
  for (const auto& [url, isAllowed] : cases) {
    SCOPED_TRACE(url);
    // A new capture for each address, so an error logged for one cannot satisfy the check of the
    // next.
    LogCapture log;
    EXPECT_EQ(Browser::OpenUrl(url), isAllowed);
    if (!isAllowed) EXPECT_TRUE(log.ContainsError("Refusing to open"));
  }
  // Comparing the whole list also shows that the refused addresses left no entry.
  EXPECT_EQ(Browser::Recorded(),
            (std::vector<std::string>{"https://play.example/store?id=shelfwise", "HTTP://example.org",
                                      "mailto:team@example.org?subject=Hi"}));
}

TEST(Browser, DesktopHandsTheAddressToXdgOpenAsOneArgument) {
  ModeGuard mode(DeviceMode::Desktop);
  FakeHelpers helpers;
  // Holds a space, a semicolon, quotes and two forms of command substitution. A shell would split
  // it or create the file pwned; handed over as one argument, it comes back as one unchanged line.
  std::string url = "https://example.org/a b?x=$(touch pwned);`id`&y='1'";
  ASSERT_TRUE(Browser::OpenUrl(url));
  EXPECT_EQ(helpers.Wait("xdg-open", "args"), url + "\n");
  // Looked for in the helpers' folder and in the working directory, since a command that did run
  // could have left the file in either.
  EXPECT_FALSE(std::filesystem::exists(helpers.path() / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// The desktop copies through SDL's clipboard: no helper program is needed (none is on PATH here).
TEST(ShareSheet, DesktopCopiesToTheClipboardAndSaysSo) {
  ModeGuard mode(DeviceMode::Desktop);
  // Copied into a string, because the pointer from getenv may no longer hold the old value after
  // setenv.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  struct Outcome {
    std::string result, app;
  };
  // The callback writes into the caller's Outcome, which is read as soon as ShareText returns, so
  // the result has to be reported before the return.
  auto share = [](Outcome* out) {
    return ShareSheet::ShareText("Download", "Sort the shelves! $(rm -rf /)", "https://example.org/app",
                                 [out](const std::string& r, const std::string& a) {
                                   *out = {r, a};
                                 });
  };
  // Other tests of this program may have started SDL's video: stopped here, as before a window opens.
  const bool wasStarted = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  while (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  {
    // Without the game's window there is no clipboard: a clear failure.
    LogCapture log;
    Outcome out;
    // A failure is told twice, by the return value and through the callback, so a caller waiting
    // for the callback gets an answer too.
    EXPECT_FALSE(share(&out));
    EXPECT_EQ(out.result, "Failed");
    EXPECT_TRUE(log.ContainsError("the clipboard needs the game's window"));
  }
  // The dummy driver starts video without a display; the hint counts only if set before the start.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  LogCapture log;
  Outcome out;
  EXPECT_TRUE(share(&out));
  // SDL hands out its own allocation, which the caller has to release with SDL_free.
  char* text = SDL_GetClipboardText();
  // Text and link are joined by a line break, the title is left out, and the command substitution
  // stays plain text.
  EXPECT_STREQ(text, "Sort the shelves! $(rm -rf /)\nhttps://example.org/app");
  SDL_free(text);
  // The loop above took the start count to zero. If video was running before the test, the one
  // start made here is left in place for the others.
  if (!wasStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_TRUE(log.Contains("Copied the shared text to the clipboard"));
  EXPECT_EQ(out.result, "Shared");
  EXPECT_EQ(out.app, "clipboard");
}

// A page shipped with the game opens as its file address; anything that is not an existing file
// opens nothing.
TEST(Browser, APageShippedAsAFileOpensAsItsFileAddress) {
  TempDir dir;
  std::filesystem::create_directories(dir / "legal docs");
  const auto page = dir / "legal docs" / "privacy.html";
  std::ofstream(page) << "<p>privacy</p>";
  // The expected address is spelled out by hand: the space in the folder's name becomes %20, while
  // the slashes stay.
  const std::string address = "file://" + (dir / "legal%20docs/privacy.html").string();
  EXPECT_EQ(Browser::FileAddress(page), address);
  {
    ModeGuard mode(DeviceMode::Recording);
    Browser::ClearRecorded();
    EXPECT_TRUE(Browser::CanOpen());
    EXPECT_TRUE(Browser::OpenFile(page));
    // Three ways of not being a file: a name that does not exist, a folder that does exist, and an
    // empty path.
    for (const auto& missing : {dir / "none.html", dir / "legal docs", std::filesystem::path()}) {
      LogCapture log;
      EXPECT_FALSE(Browser::OpenFile(missing)) << missing;
      EXPECT_TRUE(log.ContainsError("there is no such file"));
    }
    // Only the real page is listed, so the three refused paths never got as far as the browser.
    EXPECT_EQ(Browser::Recorded(), std::vector<std::string>{address});
  }
  ModeGuard mode(DeviceMode::Desktop);
  {
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(Browser::CanOpen()) << "no xdg-open: nothing can be opened";
    ::setenv("PATH", oldPath.c_str(), 1);
  }
  FakeHelpers helpers;
  // The same question was answered with false a moment ago, so the answer follows the current PATH
  // and is not remembered.
  EXPECT_TRUE(Browser::CanOpen());
  ASSERT_TRUE(Browser::OpenFile(page));
  EXPECT_EQ(helpers.Wait("xdg-open", "args"), address + "\n");
}

// Spaces become %20 and not a plus sign, and a line break becomes %0A. The letter é is sent as its
// two UTF-8 bytes, %C3%A9. In the recipient the @ stays, while & and = are encoded, so they cannot
// start a new field.
TEST(MailComposer, BuildsAPercentEncodedMailtoAddress) {
  EXPECT_EQ(
      MailComposer::BuildMailto("feedback@studio.example", "Shelfwise Feedback", "Here is my feedback..."),
      "mailto:feedback@studio.example?subject=Shelfwise%20Feedback&body=Here%20is%20my%20feedback...");
  // Characters that would add fields or break the address are encoded.
  EXPECT_EQ(MailComposer::BuildMailto("a&cc=x@y.example", "1&2=3?", "line1\nline2 é#"),
            "mailto:a%26cc%3Dx@y.example?subject=1%262%3D3%3F&body=line1%0Aline2%20%C3%A9%23");
  // Empty fields are left out, and with both empty the question mark goes too.
  EXPECT_EQ(MailComposer::BuildMailto("a@b.example", "", ""), "mailto:a@b.example");
  ModeGuard mode(DeviceMode::Recording);
  Browser::ClearRecorded();
  ASSERT_TRUE(MailComposer::Compose("a@b.example", "Hi", ""));
  EXPECT_EQ(Browser::Recorded(), std::vector<std::string>{"mailto:a@b.example?subject=Hi"});
}

TEST(Vibrator, RecordsEachPulse) {
  Vibrator::ClearRecorded();
  Vibrator::Vibrate(35);
  Vibrator::Vibrate(-1);
  Vibrator::Vibrate(75);
  // The pulse of -1 leaves no entry.
  EXPECT_EQ(Vibrator::Recorded(), (std::vector<int64_t>{35, 75}));
  ModeGuard desktop(DeviceMode::Desktop);
  EXPECT_FALSE(Vibrator::HasVibrator());
}

TEST(DeviceScreen, SizeIsWhatTheEngineSetOrThePhoneDefault) {
  ModeGuard mode(DeviceMode::Recording);
  // A size of 0 by 0 means that none is set, which brings back the default of 1080 by 1920.
  DeviceScreen::SetSize(0, 0);
  EXPECT_EQ(DeviceScreen::Size().width, 1080);
  EXPECT_EQ(DeviceScreen::Size().height, 1920);
  DeviceScreen::SetSize(1536, 2048);
  EXPECT_EQ(DeviceScreen::Size().width, 1536);
  // The size is shared by the whole program, so it is unset again for later tests.
  DeviceScreen::SetSize(0, 0);
}

TEST(AdvertisingId, StablePerDataFolder) {
  TempDir a, b;
  DataFolder::Set(a.path());
  std::string first = AdvertisingId::Get();
  EXPECT_TRUE(IsGuid(first));
  EXPECT_EQ(AdvertisingId::Get(), first);
  // The file holds the id and a line break, and nothing else.
  EXPECT_EQ(Files::ReadText(a / AdvertisingId::kFileName), std::optional<std::string>(first + "\n"));
  DataFolder::Set(b.path());
  std::string other = AdvertisingId::Get();
  EXPECT_NE(other, first);
  { std::ofstream(b / AdvertisingId::kFileName) << "damaged"; }
  // This folder has no id file of its own, so neither the id made in its parent nor the text just
  // written there is used.
  DataFolder::Set(b.path() / "sub");
  EXPECT_NE(AdvertisingId::Get(), other);
  // A damaged file is kept aside, not overwritten by the new id.
  TempDir c;
  { std::ofstream(c / AdvertisingId::kFileName) << "damaged"; }
  DataFolder::Set(c.path());
  LogCapture log;
  std::string fresh = AdvertisingId::Get();
  EXPECT_TRUE(IsGuid(fresh));
  EXPECT_TRUE(log.ContainsError("Advertising id file " + (c / AdvertisingId::kFileName).string() +
                                " is damaged; moved it to "));
  int aside = 0;
  // Only the start of the name is compared, as what follows the prefix is not fixed. One match
  // with the old content shows that the file was moved and not copied or emptied.
  for (const auto& e : std::filesystem::directory_iterator(c.path()))
    if (e.path().filename().string().rfind(std::string(AdvertisingId::kFileName) + ".damaged-", 0) == 0) {
      ++aside;
      EXPECT_EQ(Files::ReadText(e.path()), std::optional<std::string>("damaged"));
    }
  EXPECT_EQ(aside, 1);
  // The folders made here end with the test, so the setting must not go on pointing at one of
  // them.
  DataFolder::Reset();
}

TEST(Connectivity, ReachableWhenTheBackendAcceptsConnections) {
  ModeGuard mode(DeviceMode::Desktop);
  sw::testing::TestServer server;
  server.Start();
  sw::testing::RefusingPort refused;
  // Probe answers in its return value, so the two addresses can be compared directly, without
  // waiting.
  Connectivity::SetBackendAddress(server.Url("/api/v1"));
  EXPECT_TRUE(Connectivity::Probe(1.0));
  Connectivity::SetBackendAddress("http://127.0.0.1:" + std::to_string(refused.port()) + "/");
  EXPECT_FALSE(Connectivity::Probe(1.0));
  // The failed probe also settles the network type, with no further question to the network.
  EXPECT_EQ(Connectivity::GetNetworkType(), "No Connection");

  // The per-update question never blocks; the answer arrives from the background probe.
  Connectivity::SetBackendAddress(server.Url("/"));
  // A short interval, so that the background probe soon replaces the answer left by the refused
  // port.
  Connectivity::SetProbeInterval(0.05);
  // Asked repeatedly, since the first calls may still give the old answer while the probe is under
  // way.
  EXPECT_TRUE(PumpUntil([] { return Connectivity::IsReachable(); }, [] {}));
  EXPECT_EQ(Connectivity::GetNetworkType(), "Unknown");

  // Set directly, without a second guard: the one at the top still restores the mode from before
  // the test.
  Device::SetMode(DeviceMode::Recording);
  Connectivity::SetRecordedReachable(false);
  EXPECT_FALSE(Connectivity::IsReachable());
  Connectivity::SetRecordedReachable(true);
  EXPECT_TRUE(Connectivity::IsReachable());

  std::string host;
  int port = 0;
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    int port;
  };
  // Without a port, https gives 443. The brackets of an IPv6 host and the user name before the @
  // are removed, and 99999 is refused because ports end at 65535.
  for (const Case& c : std::vector<Case>{{"https://api.example.org/v1", true, "api.example.org", 443},
                                         {"http://127.0.0.1:8080", true, "127.0.0.1", 8080},
                                         {"http://[::1]:9000/x", true, "::1", 9000},
                                         {"http://user@host:81/", true, "host", 81},
                                         {"ftp://host/", false, "", 0},
                                         {"http://host:99999/", false, "", 0},
                                         {"no scheme", false, "", 0}}) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(SplitHostPort(c.url, host, port), c.ok);
    // Host and port are checked only on success; after a refusal the test expects nothing of them.
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(Notifications, ScheduledByChannelPersistedAndShownWhenDue) {
  ModeGuard mode(DeviceMode::Recording);
  TempDir dir;
  auto file = dir / "notifications.json";
  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1750000000));
  // The clock reads the local variable by reference, so adding to now moves the service's time
  // without waiting.
  Notifications::SetClock([&] { return now; });
  Notifications::Open(file);
  Notifications::ClearShown();
  Notifications::RegisterChannel({"default_chanel", "Default", "", NotificationImportance::Default});
  Notifications::RegisterChannel({"restore_life", "Restore Life", "Notify users about life is restored.",
                                  NotificationImportance::Default});
  using std::chrono::hours;
  using std::chrono::minutes;
  // Due after 2 hours, 26 hours and 30 minutes. The first two carry the same intent data and still
  // remain separate entries with their own ids.
  int a = Notifications::Send("default_chanel", "Shelfwise", "Come back!", now + hours(2), "daily_1");
  int b = Notifications::Send("default_chanel", "Shelfwise", "Shelves miss you", now + hours(26), "daily_1");
  int c = Notifications::Send("restore_life", "Shelfwise", "Lives are full", now + minutes(30), "life");
  EXPECT_TRUE(a > 0 && b > a && c > b);
  LogCapture log;
  // An unknown channel gives -1, which cannot be mistaken for an id, as those are above zero.
  EXPECT_EQ(Notifications::Send("nope", "t", "x", now + hours(1)), -1);
  EXPECT_TRUE(log.ContainsError("not registered"));

  // Kept across a restart, in fire-time order.
  Notifications::Close();
  Notifications::Open(file);
  auto scheduled = Notifications::Scheduled();
  ASSERT_EQ(scheduled.size(), 3u);
  // Sent last but due first, after 30 minutes, so it leads the list once the file has been read
  // again.
  EXPECT_EQ(scheduled[0].intentData, "life");
  EXPECT_EQ(Notifications::Channels().size(), 2u);

  // Takes away the channel's waiting notification, leaving two, but keeps the channel itself
  // registered.
  Notifications::CancelChannel("restore_life");
  EXPECT_EQ(Notifications::Scheduled().size(), 2u);
  EXPECT_EQ(Notifications::Channels().size(), 2u);

  now += hours(3);
  UpdateHooks::RunEndOfUpdate();  // the poll runs at the end of every update
  auto shown = Notifications::Shown();
  // At 3 hours the one due after 2 has been shown and the one due after 26 still waits. The
  // cancelled one would have been due as well, so a count of one also proves the cancelling.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Come back!");
  EXPECT_EQ(Notifications::Scheduled().size(), 1u);

  // One more comes due while the game is closed: it is dropped, not shown late.
  Notifications::Close();
  // The clock is now at 33 hours, past the 26 of the last entry.
  now += hours(30);
  Notifications::Open(file);
  EXPECT_TRUE(Notifications::Scheduled().empty());
  UpdateHooks::RunEndOfUpdate();
  EXPECT_EQ(Notifications::Shown().size(), 1u);

  // Unlike cancelling, this removes the channel itself, so its name must also vanish from the
  // file.
  Notifications::DeleteChannel("default_chanel");
  EXPECT_EQ(Notifications::Channels().size(), 1u);
  UpdateHooks::RunEndOfUpdate();  // the update's changes reach the file
  auto json = Files::ReadText(file);
  ASSERT_TRUE(json);
  EXPECT_NE(json->find("restore_life"), std::string::npos);
  EXPECT_EQ(json->find("default_chanel"), std::string::npos);
  Notifications::Close();
  // The clock function refers to a local of this test, so it has to be removed before the test
  // returns.
  Notifications::SetClock({});
}

// A batch of schedules (a week of daily reminders at the start) is one write of the file at the end
// of the update, not a write and a flush to the disk for each; Flush and Close write at once.
TEST(Notifications, AnUpdatesChangesAreWrittenOnceAtItsEnd) {
  ModeGuard mode(DeviceMode::Recording);
  TempDir dir;
  auto file = dir / "notifications.json";
  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1750000000));
  Notifications::SetClock([&] { return now; });
  Notifications::Open(file);
  Notifications::RegisterChannel({"daily", "Daily", "", NotificationImportance::Default});
  // Counts the notifications in the file by their common text. Moving on by one character after
  // each match keeps the search from finding the same one again, and a file that cannot be read
  // counts as 0.
  auto onDisk = [&] {
    auto text = Files::ReadText(file);
    size_t n = 0;
    for (size_t at = 0; text && (at = text->find("reminder-", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  // Due from 24 to 168 hours ahead, so none is shown at the end of the update and all seven remain
  // to be written.
  for (int day = 0; day < 7; ++day)
    Notifications::Send("daily", "Shelfwise", "reminder-" + std::to_string(day),
                        now + std::chrono::hours(24 * (day + 1)));
  EXPECT_EQ(onDisk(), 0u) << "not written while the update goes on";
  UpdateHooks::RunEndOfUpdate();
  EXPECT_EQ(onDisk(), 7u);
  // Drops the seven and adds one before anything is written, so Flush has to leave exactly one in
  // the file.
  Notifications::CancelAll();
  Notifications::Send("daily", "Shelfwise", "reminder-again", now + std::chrono::hours(3));
  Notifications::Flush();
  EXPECT_EQ(onDisk(), 1u);
  Notifications::Send("daily", "Shelfwise", "reminder-last", now + std::chrono::hours(4));
  Notifications::Close();  // nothing is lost by closing before the update ends
  // The one written by Flush plus the one that only Close could have written.
  EXPECT_EQ(onDisk(), 2u);
  Notifications::SetClock({});
}

TEST(Notifications, DesktopShowsThemThroughNotifySendAndReadsTheLaunchIntent) {
  ModeGuard mode(DeviceMode::Desktop);
  FakeHelpers helpers;
  TempDir dir;
  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1750000000));
  Notifications::SetClock([&] { return now; });
  Notifications::Open(dir / "n.json");
  Notifications::RegisterChannel({"default_chanel", "Default", "", NotificationImportance::Default});
  // The title starts with a dash on purpose: the helper must get it after the -- that ends the
  // options, or it would be read as one.
  Notifications::Send("default_chanel", "-Shelfwise", "Your $(shelves) wait", now + std::chrono::seconds(5));
  now += std::chrono::seconds(6);
  // Called directly here, without an update; at 6 seconds the notification due after 5 is shown.
  Notifications::Poll();
  EXPECT_EQ(helpers.Wait("notify-send", "args"),
            "--app-name=Shelfwise\n--\n-Shelfwise\nYour $(shelves) wait\n");
  Notifications::Close();
  Notifications::SetClock({});

  std::vector<std::string> args = {"shelfwise", "--data", "/tmp/x", "--intent", "daily_1"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which therefore must stay alive and unchanged
  // while argv is in use.
  for (auto& s : args) argv.push_back(s.data());
  // Cleared first, so that a value left from earlier cannot pass for the one read from the
  // arguments.
  Notifications::SetLaunchIntent(std::nullopt);
  Notifications::ReadLaunchIntent(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(Notifications::LaunchIntent(), std::optional<std::string>("daily_1"));
  Notifications::SetLaunchIntent(std::nullopt);
}
