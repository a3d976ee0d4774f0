#pragma once
// Each test gets a data folder and settings store of its own, gone again after it: tests run in
// parallel and never see each other's settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/DataFolder.h"
#include "platform/store/Prefs.h"

// A scratch folder's name for the running test: "shelfwise-TAG-PID-TestName". A parameterised
// test's name ("Name/3") is flattened, so removing the folder leaves no parent behind.
inline std::filesystem::path TestScratchFolder(const std::string& tag) {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return std::filesystem::temp_directory_path() /
         ("shelfwise-" + tag + "-" + std::to_string(::getpid()) + "-" + name);
}

class FreshStore {
 public:
  explicit FreshStore(const std::string& tag) : dir_(TestScratchFolder(tag)) {
    std::filesystem::remove_all(dir_);
    sw::DataFolder::Set(dir_);
    sw::Prefs::Open(dir_ / "prefs.db");
  }
  ~FreshStore() {
    sw::Prefs::Close();
    sw::DataFolder::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FreshStore(const FreshStore&) = delete;
  FreshStore& operator=(const FreshStore&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};
