/*
 * Sends log lines through Debug::Write, which cleans the text once and then, under one mutex,
 * passes it to stderr, the open file and the listeners. LogCapture is such a listener, keeping
 * copies behind a mutex of its own. Listeners run while the log's mutex is held and that mutex is
 * not recursive, so a listener must not log, or add or remove listeners.
 */
#include "platform/Log.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <system_error>
#include <utility>

#include "platform/LogFilter.h"

namespace sw {
namespace {
// A function-local static is built on first use, so logging from another file's static initialiser
// finds it ready.
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::map<int, std::function<void(const LogLine&)>>& Listeners() {
  static std::map<int, std::function<void(const LogLine&)>> l;
  return l;
}
bool gEcho = true;
std::atomic<bool> gVerbose{false};
// Mirrors the size of the listener map so that Write can test it without taking the lock.
std::atomic<int> gListenerCount{0};
int gNextId = 1;

// The size is counted as lines are written, which spares asking the file system for each line.
struct LogFile {
  std::filesystem::path path;
  std::FILE* file = nullptr;
  std::uintmax_t size = 0, limit = Debug::kLogFileLimit;
} gFile;

const char* Tag(LogLevel level) {
  return level == LogLevel::Error ? "ERROR: " : level == LogLevel::Warning ? "WARNING: " : "";
}

// Called under the log's lock. A file that cannot be reopened after rotating is given up quietly:
// the log must never take the game down.
void WriteToFile(LogLevel level, std::string_view text) {
  if (!gFile.file) return;
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  std::string line = stamp;
  line += Tag(level);
  // One runaway line (a server's answer, say) must not fill the file on its own.
  constexpr size_t kLongestLine = 8192;
  // Only the file's copy is shortened; stderr and listeners get the whole text.
  line.append(text.substr(0, kLongestLine));
  if (text.size() > kLongestLine) line += " [...]";
  line += '\n';
  // With a limit of 1000, a size of 950 and a line of 80, 1030 is too much, so the file rotates
  // first and the line opens the new one. An empty file takes even a line above the limit, since
  // rotating it would gain nothing.
  if (gFile.size > 0 && gFile.size + line.size() > gFile.limit) {
    std::fclose(gFile.file);
    std::error_code ec;  // a failed rename is covered below
    std::filesystem::path old = gFile.path;
    old += ".1";
    std::filesystem::rename(gFile.path, old, ec);
    // Even when the old file cannot be set aside, starting afresh keeps the log bounded.
    gFile.file = std::fopen(gFile.path.c_str(), "w");
    gFile.size = 0;
    // The null handle makes later calls return at the top until OpenLogFile succeeds again.
    if (!gFile.file) return;
  }
  std::fwrite(line.data(), 1, line.size(), gFile.file);
  // Flushed line by line, so what was logged before a crash has already left the process's buffer.
  std::fflush(gFile.file);
  gFile.size += line.size();
}
}  // namespace

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogVerbose(std::string_view text) { Write(LogLevel::Verbose, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }

void Debug::Write(LogLevel level, std::string_view raw) {
  // Decides for stderr and the file only; listeners get verbose lines regardless.
  bool shown = level != LogLevel::Verbose || gVerbose;
  if (!shown && gListenerCount == 0) return;  // nobody would see it: not even worth cleaning
  // Terminals, the file and listeners alike get the line without rich-text tags or secrets.
  std::string text = LogFilter::Clean(raw);
  std::lock_guard lock(LogMutex());
  if (gEcho && shown)
    std::fprintf(stderr, "%s%.*s\n", Tag(level), static_cast<int>(text.size()), text.data());
  if (shown) WriteToFile(level, text);
  if (Listeners().empty()) return;
  // The text is moved away here, so stderr and the file must come first.
  LogLine line{level, std::move(text)};
  for (auto& [id, fn] : Listeners()) fn(line);
}

void Debug::SetEcho(bool on) {
  std::lock_guard lock(LogMutex());
  gEcho = on;
}

void Debug::SetVerbose(bool on) { gVerbose = on; }
bool Debug::verbose() { return gVerbose; }

// The new file is opened before the old one is closed, so a failure leaves the current log
// running.
bool Debug::OpenLogFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  std::FILE* f = std::fopen(file.c_str(), "a");
  if (!f) return false;
  std::lock_guard lock(LogMutex());
  if (gFile.file) std::fclose(gFile.file);
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  gFile.path = file;
  gFile.file = f;
  // Appending continues an existing file, so its present length counts towards the limit.
  gFile.size = ec ? 0 : size;
  gFile.limit = maxBytes;
  return true;
}

void Debug::CloseLogFile() {
  std::lock_guard lock(LogMutex());
  if (gFile.file) std::fclose(gFile.file);
  gFile = LogFile{};
}

int Debug::AddListener(std::function<void(const LogLine&)> listener) {
  std::lock_guard lock(LogMutex());
  // Ids only grow and are not reused, so a stale id cannot remove a newer listener. They also make
  // the map call listeners in the order they were added.
  int id = gNextId++;
  Listeners()[id] = std::move(listener);
  gListenerCount = static_cast<int>(Listeners().size());
  return id;
}

// Waits for a Write in progress, so once this returns the listener is not running and will not be
// called again. An unknown id changes nothing.
void Debug::RemoveListener(int id) {
  std::lock_guard lock(LogMutex());
  Listeners().erase(id);
  gListenerCount = static_cast<int>(Listeners().size());
}

// Locks are taken in the order log, then capture. The reading methods take only the capture's own,
// so they cannot deadlock with a thread that is logging.
LogCapture::LogCapture() {
  id_ = Debug::AddListener([this](const LogLine& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}
// Unregistering comes before the members are destroyed, so no line can reach a dead vector.
LogCapture::~LogCapture() { Debug::RemoveListener(id_); }

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}
std::vector<LogLine> LogCapture::Take() {
  std::lock_guard lock(mutex_);
  // Reading and emptying happen under one lock, so a line logged meanwhile lands in this batch or
  // the next.
  return std::exchange(lines_, {});
}
// Searches the cleaned text, so a fragment containing a rich-text tag that was stripped is not
// found. An empty fragment matches as soon as one line is held.
bool LogCapture::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}
bool LogCapture::ContainsError(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (auto& l : lines_)
    if (l.level == LogLevel::Error && l.text.find(fragment) != std::string::npos) return true;
  return false;
}
void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace sw
