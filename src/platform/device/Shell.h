#pragma once
// Handing things to the desktop: addresses to the browser or mail program (xdg-open), shared text to
// the clipboard (SDL's, of the game's window). Only http, https and mailto addresses are opened, and
// pages shipped with the game as files; helpers are started with an argument vector, never through a
// shell. The recording form keeps what was asked.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class Browser {
 public:
  // Opens an http, https or mailto address; any other scheme is refused with an error log.
  static bool OpenUrl(std::string_view url);
  // Opens an app-store page: http, https or the store's own scheme ("market://details?id=...");
  // nothing else, not even mailto. Only the update prompt uses it.
  static bool OpenStoreUrl(std::string_view url);
  // Opens a page shipped with the game (an existing regular file) as its file:// address; false with
  // an error log when there is no such file.
  static bool OpenFile(const std::filesystem::path& file);
  // Whether addresses can be opened here at all (the recording form always; the desktop with xdg-open).
  static bool CanOpen();
  // The file:// address of an absolute path, each byte outside A-Z a-z 0-9 - . _ ~ / percent-encoded.
  static std::string FileAddress(const std::filesystem::path& absolute);
  static constexpr const char* kStoreScheme = "market";
  // The scheme of an address in lower case ("" when it has none).
  static std::string SchemeOf(std::string_view url);
  static std::vector<std::string> Recorded();  // addresses opened in the recording form
  static void ClearRecorded();

 private:
  static bool Open(std::string_view url);  // after the caller's scheme check
};

class ShareSheet {
 public:
  // Reports (result, app): ("Shared", "clipboard"), ("Recorded", "") or ("Failed", "").
  using ResultFn = std::function<void(const std::string& result, const std::string& app)>;
  // Shares `text` (and `link` on its own line after it). Desktop: copies it to the clipboard through
  // SDL (no helper program needed; the game's window must be open) and logs that it did. `subject`
  // is kept with it for the recording.
  static bool ShareText(std::string_view subject, std::string_view text, std::string_view link = {},
                        const ResultFn& onResult = {});
  struct Shared {
    std::string subject, text;
  };
  static std::vector<Shared> Recorded();
  static void ClearRecorded();
};

class MailComposer {
 public:
  // "mailto:" + address + "?subject=...&body=..." with both percent-encoded.
  static std::string BuildMailto(std::string_view to, std::string_view subject, std::string_view body);
  // Opens the mail program on that address.
  static bool Compose(std::string_view to, std::string_view subject, std::string_view body);
  // Percent-encodes every byte except A-Z a-z 0-9 - . _ ~
  static std::string PercentEncode(std::string_view text);
};

}  // namespace sw
