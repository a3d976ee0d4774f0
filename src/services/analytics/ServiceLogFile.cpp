/*
 * Keeps entries in memory and, once a file is set, appends each one there as a line. Each method
 * here holds the same mutex throughout, so entries from several threads do not mix.
 */
#include "services/analytics/ServiceLogFile.h"

#include <fstream>

#include "platform/Log.h"

namespace sw {

bool ServiceLogFile::Write(const Json& entry) {
  std::lock_guard lock(mutex_);
  // Recorded before the file is tried, so a failed write still leaves the entry in memory.
  recorded_.push_back(entry);
  if (file_.empty()) return true;
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << DumpJson(entry) << '\n';
  // Flushed before the check, because a buffered write shows its error only then.
  out.flush();
  if (!out) {
    Debug::LogError(name_ + ": cannot write " + file_.string());
    return false;
  }
  return true;
}

std::vector<Json> ServiceLogFile::Recorded() const {
  std::lock_guard lock(mutex_);
  return recorded_;
}

std::vector<Json> ServiceLogFile::TakeRecorded() {
  std::lock_guard lock(mutex_);
  return std::exchange(recorded_, {});
}

void ServiceLogFile::SetFile(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  file_ = file;
}

std::filesystem::path ServiceLogFile::file() const {
  std::lock_guard lock(mutex_);
  return file_;
}

void ServiceLogFile::Reset() {
  std::lock_guard lock(mutex_);
  recorded_.clear();
  file_.clear();
}

}  // namespace sw
