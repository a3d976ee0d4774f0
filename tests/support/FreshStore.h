#pragma once
// Each test gets a data folder and settings store of its own, gone again after it: tests run in
// parallel and never see each other's settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/DataFolder.h"
#include "platform/store/Prefs.h"

class FreshStore {
 public:
  explicit FreshStore(const std::string& tag)
      : dir_(std::filesystem::temp_directory_path() /
             ("shelfwise-" + tag + "-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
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
