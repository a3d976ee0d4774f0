#pragma once
// What the SDK knows about the player (kept in the data pool, so it survives restarts) and about the
// device (collected once from the platform).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/formats/JsonParse.h"

namespace sw {

class QPlayerInfoRepo {
 public:
  static constexpr const char* kAccountId = "Analytic_SDK_Data_Account_ID_Key";
  static constexpr const char* kFirstDate = "FIRST_DATE";
  static constexpr const char* kCreateDate = "CREATE_DATE";
  static constexpr const char* kMaxLevel = "Analytic_SDK_Data_Max_Level";
  static constexpr const char* kSessionCount = "Session_Count";
  static constexpr const char* kInstallVersion = "Analytic_SDK_Data_Install_Version";
  static constexpr const char* kSelfDefined = "Analytic_SDK_Data_Self_Define_Properties";
  static constexpr const char* kTotalTime = "USER_TOTAL_TIME";
  static constexpr const char* kLatestDate = "LATEST_DATE";
  static constexpr const char* kAdLtv = "Analytic_SDK_Data_Ad_Ltv";
  static constexpr const char* kDeviceId = "Analytic_SDK_Data_Device_ID_Key";

  // Once per run: the first values on a fresh device, one more session, the last login date.
  static void BeginSession();
  static std::string AccountId();  // made on first use
  static std::string DeviceId();   // the SDK's device id, made on first use
  static int64_t CreateDateMs();   // first login, Unix ms (now on a fresh device)
  static std::string FirstDate();  // "yyyy-MM-dd" of the first login (UTC)
  static std::string InstallVersion();
  static int MaxLevel();
  static void RaiseMaxLevel(int level);  // only ever raises
  static int SessionCount();
  static Json SelfDefinedProperties();  // an object
  static void SetSelfDefinedProperty(const std::string& name, Json value);
  static std::optional<double> AdLtv();
  static void SetAdLtv(double ltv);
  // Whole days between the first login and now, counted at UTC calendar-day boundaries.
  static int64_t RetentionDay(int64_t nowMs);

  static std::string DateOf(int64_t unixMs);  // "yyyy-MM-dd", UTC
};

struct QDeviceInfo {
  std::string packageName, productName, platform, appVersion, sdkCoreVersion;
  std::string deviceName, deviceId, operatingSystem, deviceModel;
  int screenWidth = 0, screenHeight = 0;
  float screenDpi = 0;
  std::string graphicsName, processorName, language;
  std::string advertisingId, idFv;
};

class QDeviceInfoRepo {
 public:
  static constexpr const char* kSdkVersion = "2.3.0";
  static QDeviceInfo Get();  // collected on first use (settings, screen, uname, locale)
  static void SetAdvertisingId(const std::string& id);
  static void Refresh();  // collect again (after the settings changed)
};

}  // namespace sw
