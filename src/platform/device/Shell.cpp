/*
 * Hands addresses, files and shared text to the desktop, or in the recording form only stores
 * them. The calls that open something check or build an address and pass it to Browser::Open,
 * which records it or starts xdg-open. Sharing joins text and link into one message for the
 * clipboard; mail becomes a mailto address that goes out through OpenUrl. The lists of recorded
 * addresses and shares are guarded by one mutex.
 */
#include "platform/device/Shell.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "platform/Log.h"
#include "platform/device/Device.h"
#include "platform/device/Process.h"

namespace sw {
namespace {
std::mutex gMutex;
std::vector<std::string> gOpened;
std::vector<ShareSheet::Shared> gShared;

// An empty callback is allowed. A std::exception thrown by the callback is logged and goes no
// further, so ShareText still returns its own result.
void Report(const ShareSheet::ResultFn& fn, const std::string& result, const std::string& app) {
  if (!fn) return;
  try {
    fn(result, app);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Share result callback failed: ") + e.what());
  }
}
}  // namespace

std::string Browser::SchemeOf(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(url.substr(0, colon));
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

bool Browser::OpenUrl(std::string_view url) {
  std::string scheme = SchemeOf(url);
  if (scheme != "http" && scheme != "https" && scheme != "mailto") {
    Debug::LogError("Refusing to open an address with scheme \"" + scheme +
                    "\" (only http, https and mailto)");
    return false;
  }
  return Open(url);
}

// Differs from OpenUrl in the accepted list: the store scheme takes the place of mailto.
bool Browser::OpenStoreUrl(std::string_view url) {
  std::string scheme = SchemeOf(url);
  if (scheme != "http" && scheme != "https" && scheme != kStoreScheme) {
    Debug::LogError("Refusing to open a store address with scheme \"" + scheme + "\" (only http, https and " +
                    kStoreScheme + ")");
    return false;
  }
  return Open(url);
}

std::string Browser::FileAddress(const std::filesystem::path& absolute) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : absolute.generic_string()) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High four bits, then low four: a space is 0x20, so digits[2] and digits[0] give "20".
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

// Goes straight to Open, because OpenUrl does not accept the file scheme. A folder is refused like
// a missing file.
bool Browser::OpenFile(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  if (file.empty() || ec || !std::filesystem::is_regular_file(absolute, ec)) {
    Debug::LogError("Cannot open the page " + file.string() + ": there is no such file");
    return false;
  }
  // Encoded, the address has no control characters and starts with "file:", never with "-".
  return Open(FileAddress(absolute.lexically_normal()));
}

// Tells only whether an opener is there; a given address can still be refused.
bool Browser::CanOpen() { return Device::IsRecording() || Process::FindProgram("xdg-open").has_value(); }

// The last step for every kind of address. It does not look at the scheme, so a new caller has to
// check or build that first.
bool Browser::Open(std::string_view url) {
  // Runs before the split into forms, so a recording run refuses the same addresses as the
  // desktop. 0x7f is the delete character, which lies outside the range below 0x20.
  if (std::any_of(url.begin(), url.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    Debug::LogError("Refusing to open an address with control characters");
    return false;
  }
  if (Device::IsRecording()) {
    std::lock_guard lock(gMutex);
    gOpened.emplace_back(url);
    return true;
  }
  auto opener = Process::FindProgram("xdg-open");
  if (!opener) {
    Debug::LogError("Cannot open " + std::string(url) + ": xdg-open is not installed");
    return false;
  }
  std::string error;
  // The scheme check above means the argument never starts with "-", so it cannot pass as an option.
  if (!Process::Spawn({opener->string(), std::string(url)}, std::nullopt, &error)) {
    Debug::LogError("Cannot open " + std::string(url) + ": " + error);
    return false;
  }
  Debug::LogVerbose("Opened " + std::string(url));
  return true;
}

std::vector<std::string> Browser::Recorded() {
  std::lock_guard lock(gMutex);
  return gOpened;
}

void Browser::ClearRecorded() {
  std::lock_guard lock(gMutex);
  gOpened.clear();
}

// The callback runs before this returns, on the calling thread. The subject is kept only by the
// recording form; the clipboard gets just the message.
bool ShareSheet::ShareText(std::string_view subject, std::string_view text, std::string_view link,
                           const ResultFn& onResult) {
  std::string message(text);
  if (!link.empty()) {
    // The line break goes only between two non-empty parts, so a link alone does not start with an
    // empty line.
    if (!message.empty()) message += '\n';
    message += link;
  }
  if (Device::IsRecording()) {
    {
      // This inner block releases the lock before the callback runs. The mutex is not recursive,
      // so a callback that calls Recorded() would otherwise deadlock.
      std::lock_guard lock(gMutex);
      gShared.push_back({std::string(subject), message});
    }
    Report(onResult, "Recorded", "");
    return true;
  }
  // SDL's clipboard belongs to the window system the game's window runs on.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    Debug::LogError("Cannot share: the clipboard needs the game's window");
    Report(onResult, "Failed", "");
    return false;
  }
  if (SDL_SetClipboardText(message.c_str()) != 0) {
    Debug::LogError(std::string("Cannot share: ") + SDL_GetError());
    Report(onResult, "Failed", "");
    return false;
  }
  Debug::LogVerbose("Copied the shared text to the clipboard");
  Report(onResult, "Shared", "clipboard");
  return true;
}

std::vector<ShareSheet::Shared> ShareSheet::Recorded() {
  std::lock_guard lock(gMutex);
  return gShared;
}

void ShareSheet::ClearRecorded() {
  std::lock_guard lock(gMutex);
  gShared.clear();
}

// Encodes byte by byte, so "a&b" becomes "a%26b" and a UTF-8 "é" becomes "%C3%A9". Unlike
// FileAddress it encodes '/' too.
std::string MailComposer::PercentEncode(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::string MailComposer::BuildMailto(std::string_view to, std::string_view subject, std::string_view body) {
  // The address keeps its "@"; everything else that is not plain is encoded so it cannot add fields.
  std::string address;
  // The last '@' separates the domain; an earlier one is encoded, so "a@b@c" becomes "a%40b@c".
  size_t at = to.rfind('@');
  if (at == std::string_view::npos)
    address = PercentEncode(to);
  else
    address = PercentEncode(to.substr(0, at)) + "@" + PercentEncode(to.substr(at + 1));
  std::string out = "mailto:" + address;
  // '?' opens the first field and '&' any later one: "Hi" and "Yo" give "?subject=Hi&body=Yo", and
  // a body alone gives "?body=Yo".
  char sep = '?';
  if (!subject.empty()) {
    out += sep + std::string("subject=") + PercentEncode(subject);
    sep = '&';
  }
  if (!body.empty()) out += sep + std::string("body=") + PercentEncode(body);
  return out;
}

// Uses OpenUrl's result: true when the address was recorded or the opener started, which does not
// mean that mail was sent.
bool MailComposer::Compose(std::string_view to, std::string_view subject, std::string_view body) {
  return Browser::OpenUrl(BuildMailto(to, subject, body));
}

}  // namespace sw
