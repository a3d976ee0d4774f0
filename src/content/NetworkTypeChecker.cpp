#include "content/NetworkTypeChecker.h"

#include <exception>

#include "platform/Log.h"
#include "platform/device/Connectivity.h"

namespace sw {

std::string NetworkTypeChecker::FromSubtype(bool connected, int subtype) {
  if (!connected) return "No Connection";
  switch (subtype) {
    case 8:   // HSDPA
    case 9:   // HSUPA
    case 10:  // HSPA
    case 15:  // HSPA+
      return "3G";
    case 13:  // LTE
      return "4G";
    case 20:  // NR
      return "5G";
    default:
      return "Unknown";
  }
}

std::string NetworkTypeChecker::GetNetworkType() {
  try {
    // A desktop has no mobile subtype: a reachable network reads as Wi-Fi (subtype 0).
    return FromSubtype(Connectivity::IsReachable(), 0);
  } catch (const std::exception& e) {
    Debug::LogVerbose(std::string("Exception: ") + e.what());
    return "Error";
  }
}

}  // namespace sw
