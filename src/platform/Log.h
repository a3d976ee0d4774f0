#pragma once
// Debug and error log. Lines go to stderr (errors marked), to the log file when one is open, and to
// any active capture, which tests use to read what was logged. Verbose lines (what only helps while
// debugging) reach stderr and the file only with SetVerbose(true) (`--verbose`); captures see them all.
// Every line, wherever it goes, is first cleaned by LogFilter: no rich-text tags, no secrets in clear.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class LogLevel { Info, Warning, Error, Verbose };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Debug {
 public:
  static void Log(std::string_view text);         // a plain line
  static void LogVerbose(std::string_view text);  // a line that only helps while debugging
  static void LogWarning(std::string_view text);  // a warning line
  static void LogError(std::string_view text);    // an error line
  static void Write(LogLevel level, std::string_view text);

  // Mirror lines to stderr (default on); tests and the headless driver may turn it off.
  static void SetEcho(bool on);
  // Verbose lines to stderr and the file too (default off).
  static void SetVerbose(bool on);
  static bool verbose();
  // Appends every line (with its time) to `file` from now on. Before a line would take the file past
  // maxBytes, it becomes file.1 (replacing the older one) and a new file starts, so the log never
  // holds more than about twice maxBytes. False (nothing changes) when the file cannot be opened.
  static constexpr std::uintmax_t kLogFileLimit = 1024 * 1024;
  static bool OpenLogFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kLogFileLimit);
  static void CloseLogFile();
  // Every line logged, from any thread, also goes to each listener (called under the log's lock).
  static int AddListener(std::function<void(const LogLine&)> listener);
  static void RemoveListener(int id);
};

// Collects every line logged while it lives (thread-safe).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  std::vector<LogLine> Take();  // returns and clears the lines so far
  bool Contains(std::string_view fragment) const;
  bool ContainsError(std::string_view fragment) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  int id_;
};

}  // namespace sw
