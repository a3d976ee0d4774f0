#pragma once
// The desktop stand-in of an outside analytics service: every call it receives is appended as one
// JSON line to a log file in the data folder (an operator or a test can read exactly what the game
// sent) and kept in memory in order. A failed write is logged as an error: the call is not reported
// as delivered.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/formats/JsonParse.h"

namespace sw {

class ServiceLogFile {
 public:
  explicit ServiceLogFile(std::string serviceName) : name_(std::move(serviceName)) {}
  // Appends the entry; false (error logged) when the file cannot be written.
  bool Write(const Json& entry);
  std::vector<Json> Recorded() const;
  std::vector<Json> TakeRecorded();
  void SetFile(const std::filesystem::path& file);
  std::filesystem::path file() const;
  void Reset();

 private:
  std::string name_;
  mutable std::mutex mutex_;
  std::filesystem::path file_;
  std::vector<Json> recorded_;
};

}  // namespace sw
