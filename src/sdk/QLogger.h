#pragma once
// The SDK's coloured logger. Each kind of logger has a colour; a message is written as
// "<color=C> message </color>", or bare when colours are off (the log takes the tags out of every
// line it writes). Plain lines are debugging output (verbose). Exceptions are unwrapped: a composite
// error logs each inner error once, and an error that wraps another (std::nested_exception) logs the
// inner one.
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// An error made of several inner errors (a step that failed for more than one reason).
class QCompositeError : public std::runtime_error {
 public:
  explicit QCompositeError(std::vector<std::exception_ptr> inner)
      : std::runtime_error("several errors"), inner_(std::move(inner)) {}
  const std::vector<std::exception_ptr>& inner() const { return inner_; }

 private:
  std::vector<std::exception_ptr> inner_;
};

class QLogger {
 public:
  explicit QLogger(std::string color) : color_(std::move(color)) {}
  void Log(std::string_view message) const;
  void LogWarning(std::string_view message) const;
  void LogError(std::string_view message) const;
  // Logs an exception as an error (or a warning): composite errors once per inner error.
  void LogException(std::exception_ptr error, bool asWarning = false) const;
  std::string Format(std::string_view message) const;

  static void SetColored(bool on);  // default on
  static bool colored();
  // The message of an exception as it would be logged (the innermost of a wrapped one).
  static std::string MessageOf(std::exception_ptr error);

  static const QLogger& Core();       // start-up and host
  static const QLogger& Analytics();  // logs and their delivery
  static const QLogger& Config();     // experiment configuration

 private:
  std::string color_;
};

}  // namespace sw
