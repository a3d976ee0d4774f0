/*
 * Keeps the player's analytics facts in the shared data pool and a snapshot of the device in
 * process memory. The player methods hold no state of their own: each goes to QDataPool, and
 * values of an unexpected type fall back to a default. BeginSession fills in first-login values
 * and counts the session. The device snapshot is built on first demand under one mutex and takes
 * its device id from the player side, so collecting it can also create that id.
 */
#include "sdk/QRepos.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "platform/device/Locale.h"
#include "platform/device/Screen.h"
#include "platform/formats/Random.h"
#include "sdk/QDataPool.h"
#include "sdk/QuorvelSettings.h"

namespace sw {

namespace {
constexpr int64_t kDayMs = 86400000;

// A file that cannot be opened leaves the line empty, and Collect relies on that to choose its
// fallback id.
std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line.substr(0, 200);
}

std::string CpuName() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  for (int i = 0; i < 200 && std::getline(in, line); ++i)
    if (line.rfind("model name", 0) == 0) {
      auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2, 200);
    }
  return "unknown";
}
}  // namespace

// Whole seconds are enough for a date: 86400000 ms becomes 86400 s and gives "1970-01-02".
// gmtime_r fills a local struct, so threads don't share a result buffer.
std::string QPlayerInfoRepo::DateOf(int64_t unixMs) {
  time_t t = static_cast<time_t>(unixMs / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
  return buffer;
}

void QPlayerInfoRepo::BeginSession() {
  auto& pool = QDataPool::Instance();
  // Read once, so the creation time and the first date stored below describe the same instant.
  int64_t now = QClock::NowMs();
  pool.ComputeIfAbsent(kCreateDate, [&] { return Json(now); });
  pool.ComputeIfAbsent(kFirstDate, [&] { return Json(DateOf(now)); });
  pool.ComputeIfAbsent(kInstallVersion, [] { return Json(QuorvelSettings::Current().appVersion); });
  // Each call adds one, so a second call in a run counts as another session. A stored 4 becomes 5;
  // a missing or non-integer value counts as 0 and becomes 1.
  pool.Compute(kSessionCount, [&pool](bool has, const Json& v) {
    if (has && !v.is_number_integer()) pool.WarnWrongType(kSessionCount, v, "a count", "0");
    return Json((has && v.is_number_integer() ? v.get<int64_t>() : 0) + 1);
  });
  pool.Set(kLatestDate, DateOf(now));
  // Called for their side effect: both ids exist in the pool from here on.
  AccountId();
  DeviceId();
}

std::string QPlayerInfoRepo::AccountId() {
  Json id = QDataPool::Instance().ComputeIfAbsent(kAccountId, [] { return Json(NewGuid()); });
  return id.is_string() ? id.get<std::string>() : "";
}

std::string QPlayerInfoRepo::DeviceId() {
  Json id = QDataPool::Instance().ComputeIfAbsent(kDeviceId, [] { return Json(NewGuid()); });
  return id.is_string() ? id.get<std::string>() : "";
}

int64_t QPlayerInfoRepo::CreateDateMs() {
  Json v = QDataPool::Instance().ComputeIfAbsent(kCreateDate, [] { return Json(QClock::NowMs()); });
  return v.is_number_integer() ? v.get<int64_t>() : QClock::NowMs();
}

// The fallback argument is evaluated on every call, so CreateDateMs may store a creation time even
// when the first date is present.
std::string QPlayerInfoRepo::FirstDate() {
  return QDataPool::Instance().GetText(kFirstDate, DateOf(CreateDateMs()));
}

std::string QPlayerInfoRepo::InstallVersion() {
  return QDataPool::Instance().GetText(kInstallVersion, QuorvelSettings::Current().appVersion);
}

int QPlayerInfoRepo::MaxLevel() { return static_cast<int>(QDataPool::Instance().GetInt(kMaxLevel, 0)); }

void QPlayerInfoRepo::RaiseMaxLevel(int level) {
  auto& pool = QDataPool::Instance();
  // Comparing inside Compute bases the result on the value handed in: with 12 stored, level 9
  // leaves 12 and level 13 gives 13.
  pool.Compute(kMaxLevel, [level, &pool](bool has, const Json& v) {
    if (has && !v.is_number_integer()) pool.WarnWrongType(kMaxLevel, v, "a level number", "0");
    int64_t old = has && v.is_number_integer() ? v.get<int64_t>() : 0;
    return Json(std::max<int64_t>(old, level));
  });
}

int QPlayerInfoRepo::SessionCount() {
  return static_cast<int>(QDataPool::Instance().GetInt(kSessionCount, 0));
}

Json QPlayerInfoRepo::SelfDefinedProperties() {
  auto v = QDataPool::Instance().Get(kSelfDefined);
  return v && v->is_object() ? *v : Json::object();
}

void QPlayerInfoRepo::SetSelfDefinedProperty(const std::string& name, Json value) {
  // Other properties are carried over and the same name is overwritten; a stored value that isn't
  // an object is replaced by a new one.
  QDataPool::Instance().Compute(kSelfDefined, [&](bool has, const Json& v) {
    Json o = has && v.is_object() ? v : Json::object();
    o[name] = value;
    return o;
  });
}

// No value, or one that isn't a number, gives nullopt, which keeps "unknown" distinct from a
// stored 0.
std::optional<double> QPlayerInfoRepo::AdLtv() {
  auto v = QDataPool::Instance().Get(kAdLtv);
  if (v && v->is_number()) return v->get<double>();
  return std::nullopt;
}

void QPlayerInfoRepo::SetAdLtv(double ltv) { QDataPool::Instance().Set(kAdLtv, ltv); }

// Each time is cut to its day number before subtracting, so a login one second before midnight UTC
// and a call one second after it are 1 day apart, not 0.
int64_t QPlayerInfoRepo::RetentionDay(int64_t nowMs) { return nowMs / kDayMs - CreateDateMs() / kDayMs; }

namespace {
std::mutex gDeviceMutex;
std::optional<QDeviceInfo> gDevice;
// Kept outside the snapshot so that Refresh doesn't lose it and an id set after collection still
// appears in the next Get.
std::string gAdvertisingId;

// Runs with gDeviceMutex held, which isn't recursive, so nothing called here may call back into
// Get, SetAdvertisingId or Refresh.
QDeviceInfo Collect() {
  QuorvelSettings s = QuorvelSettings::Current();
  QDeviceInfo d;
  d.packageName = s.packageName;
  d.productName = s.productName;
  d.platform = s.platform;
  d.appVersion = s.appVersion;
  d.sdkCoreVersion = QDeviceInfoRepo::kSdkVersion;
  utsname u{};
  if (uname(&u) == 0) {
    d.deviceName = u.nodename;
    d.operatingSystem = std::string(u.sysname) + " " + u.release;
    d.deviceModel = u.machine;
  }
  d.deviceId = QPlayerInfoRepo::DeviceId();
  ScreenSize size = DeviceScreen::Size();
  d.screenWidth = size.width;
  d.screenHeight = size.height;
  d.screenDpi = 96.f;
  d.graphicsName = "SDL software renderer";
  d.processorName = CpuName();
  d.language = DeviceLocale::SystemLanguage();
  // The engine's device-unique id: the machine's own id where the system has one.
  d.idFv = FirstLine("/etc/machine-id");
  // Needs deviceId to be filled already.
  if (d.idFv.empty()) d.idFv = d.deviceId;
  return d;
}
}  // namespace

QDeviceInfo QDeviceInfoRepo::Get() {
  std::lock_guard lock(gDeviceMutex);
  if (!gDevice) gDevice = Collect();
  QDeviceInfo d = *gDevice;
  d.advertisingId = gAdvertisingId;
  return d;
}

void QDeviceInfoRepo::SetAdvertisingId(const std::string& id) {
  std::lock_guard lock(gDeviceMutex);
  gAdvertisingId = id;
}

// Only drops the snapshot; the next Get pays for collecting it again.
void QDeviceInfoRepo::Refresh() {
  std::lock_guard lock(gDeviceMutex);
  gDevice.reset();
}

}  // namespace sw
