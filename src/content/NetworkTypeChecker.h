#pragma once
// The kind of network the device is on, for the start-up log line.
#include <string>

namespace sw {

class NetworkTypeChecker {
 public:
  // "No Connection", "3G", "4G", "5G" or "Unknown" (Wi-Fi and desktops); "Error" when the platform
  // cannot be asked (logged "Exception: " with the reason).
  static std::string GetNetworkType();
  // The text for a network state: `connected` and its mobile subtype code (0 for Wi-Fi).
  static std::string FromSubtype(bool connected, int subtype);
};

}  // namespace sw
