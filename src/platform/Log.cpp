#include "platform/Log.h"

#include <cstdio>
#include <map>
#include <utility>

namespace sw {
namespace {
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::map<int, std::function<void(const LogLine&)>>& Listeners() {
  static std::map<int, std::function<void(const LogLine&)>> l;
  return l;
}
bool gEcho = true;
int gNextId = 1;
}  // namespace

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }

void Debug::Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(LogMutex());
  if (gEcho) {
    const char* tag = level == LogLevel::Error ? "ERROR: " : level == LogLevel::Warning ? "WARNING: " : "";
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
  if (Listeners().empty()) return;
  LogLine line{level, std::string(text)};
  for (auto& [id, fn] : Listeners()) fn(line);
}

void Debug::SetEcho(bool on) {
  std::lock_guard lock(LogMutex());
  gEcho = on;
}

int Debug::AddListener(std::function<void(const LogLine&)> listener) {
  std::lock_guard lock(LogMutex());
  int id = gNextId++;
  Listeners()[id] = std::move(listener);
  return id;
}

void Debug::RemoveListener(int id) {
  std::lock_guard lock(LogMutex());
  Listeners().erase(id);
}

LogCapture::LogCapture() {
  id_ = Debug::AddListener([this](const LogLine& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}
LogCapture::~LogCapture() { Debug::RemoveListener(id_); }

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}
std::vector<LogLine> LogCapture::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(lines_, {});
}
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
