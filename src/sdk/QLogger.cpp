#include "sdk/QLogger.h"

#include <atomic>

#include "platform/Log.h"

namespace sw {
namespace {
std::atomic<bool> gColored{true};

// Recurses until it reaches errors that wrap nothing: a composite of A and a wrapper around B
// gives "A", "B". The handler order matters, because composite and wrapping errors can also be
// std::exception and would be caught there with their outer text. The pointer must not be null, as
// rethrowing needs an exception.
void Unwrap(std::exception_ptr error, std::vector<std::string>& out) {
  try {
    std::rethrow_exception(error);
  } catch (const QCompositeError& e) {
    for (const auto& inner : e.inner()) Unwrap(inner, out);
  } catch (const std::nested_exception& n) {
    // Null when the wrapper was made while no other exception was being handled.
    if (n.nested_ptr()) {
      Unwrap(n.nested_ptr(), out);
    } else {
      out.push_back("unknown error");
    }
  } catch (const std::exception& e) {
    out.push_back(e.what());
  } catch (...) {
    out.push_back("unknown error");
  }
}
}  // namespace

std::string QLogger::Format(std::string_view message) const {
  if (!colored()) return std::string(message);
  return "<color=" + color_ + "> " + std::string(message) + " </color>";
}

void QLogger::Log(std::string_view message) const { Debug::LogVerbose(Format(message)); }
void QLogger::LogWarning(std::string_view message) const { Debug::LogWarning(Format(message)); }
void QLogger::LogError(std::string_view message) const { Debug::LogError(Format(message)); }

void QLogger::LogException(std::exception_ptr error, bool asWarning) const {
  std::vector<std::string> messages;
  Unwrap(error, messages);
  for (const auto& m : messages) asWarning ? LogWarning(m) : LogError(m);
}

std::string QLogger::MessageOf(std::exception_ptr error) {
  std::vector<std::string> messages;
  Unwrap(error, messages);
  std::string out;
  for (const auto& m : messages) out += (out.empty() ? "" : "; ") + m;
  return out;
}

void QLogger::SetColored(bool on) { gColored = on; }
bool QLogger::colored() { return gColored; }

const QLogger& QLogger::Core() {
  static const QLogger logger("#4FC3F7");
  return logger;
}
const QLogger& QLogger::Analytics() {
  static const QLogger logger("#81C784");
  return logger;
}
const QLogger& QLogger::Config() {
  static const QLogger logger("#FFB74D");
  return logger;
}

}  // namespace sw
