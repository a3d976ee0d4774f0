#pragma once
// Debug and error log. Lines go to stderr (errors marked) and to any active capture, which tests
// use to read what was logged.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Debug {
 public:
  static void Log(std::string_view text);         // a plain line
  static void LogWarning(std::string_view text);  // a warning line
  static void LogError(std::string_view text);    // an error line
  static void Write(LogLevel level, std::string_view text);

  // Mirror lines to stderr (default on); tests and the headless driver may turn it off.
  static void SetEcho(bool on);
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
