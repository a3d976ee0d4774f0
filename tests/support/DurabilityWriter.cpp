// shelfwise-durability-writer DATA URL PASSWORD: writes every kind of file the game keeps in its data
// folder, through the game's own code, over and over until it is killed. One line on stdout follows
// each write once it is committed ("pref count 7", "secret token tok-7", ...), written straight to the
// descriptor so a kill never loses a line of a write that completed. The durability test kills it
// with SIGKILL at random moments and checks every reported value survived and every file is whole.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/device/AdvertisingId.h"
#include "platform/device/Notifications.h"
#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Zip.h"
#include "platform/net/HttpClient.h"
#include "platform/store/Prefs.h"
#include "platform/store/Secrets.h"

namespace fs = std::filesystem;

namespace {

void Say(const std::string& line) {
  std::string text = line + "\n";
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) std::_Exit(3);
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: shelfwise-durability-writer DATA URL PASSWORD\n");
    return 2;
  }
  fs::path data = argv[1];
  std::string url = argv[2], password = argv[3];
  sw::Debug::SetEcho(false);
  sw::DataFolder::Set(data);

  sw::PrefsStore prefs(data / sw::Prefs::kFileName);
  sw::Notifications::RegisterChannel(
      {"durability", "Durability", "kill test", sw::NotificationImportance::Default});
  Say("adid " + sw::AdvertisingId::Get());

  for (int i = prefs.GetInt("count") + 1;; ++i) {
    prefs.SetInt("count", i);
    prefs.SetString("text", "value-" + std::to_string(i));
    if (!prefs.Save()) return 4;
    Say("pref count " + std::to_string(i));

    if (!sw::Secrets::Set("token", "tok-" + std::to_string(i))) return 5;
    Say("secret token tok-" + std::to_string(i));

    sw::Notifications::CancelAll();
    if (sw::Notifications::Send("durability", "Come back", "note-" + std::to_string(i),
                                std::chrono::system_clock::now() + std::chrono::hours(24)) < 0)
      return 6;
    sw::Notifications::Flush();  // written at the end of an update in the game
    Say("notification note-" + std::to_string(i));

    sw::HttpRequest download;
    download.url = url;
    download.downloadPath = data / "Level 1.archive";
    auto response = sw::HttpClient::Send(download);
    if (!response.isSuccess) return 7;
    Say("file Level 1.archive");

    std::string error;
    if (sw::ArchiveCrypto::DecryptFile(data / "Level 1.archive", data / "Level 1.zip", password, &error) !=
        sw::ArchiveError::None)
      return 8;
    Say("file Level 1.zip");

    if (!sw::ExtractZip(data / "Level 1.zip", data).ok) return 9;
    Say("folder Level 1");
  }
}
