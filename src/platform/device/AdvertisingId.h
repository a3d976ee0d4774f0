#pragma once
// The advertising id: a random v4 GUID made on first use and kept in the data folder, so it stays the
// same for the installation and changes only when the data folder is wiped.
#include <string>

namespace sw {

class AdvertisingId {
 public:
  static std::string Get();
  static constexpr const char* kFileName = "advertising_id";
};

}  // namespace sw
