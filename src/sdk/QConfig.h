#pragma once
// The experiment configuration: the request the SDK sends at every start, the answer it keeps in the
// data pool (so the last values apply until a new answer arrives) and the typed configurations read
// from the stored entries. Instance<T>() is cached until the next answer is stored.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>

#include "platform/Routine.h"
#include "platform/formats/JsonParse.h"
#include "sdk/QContainers.h"
#include "sdk/QuorvelMain.h"

namespace sw {

// The answer of the experiment service, checked member by member.
struct ConfigResponse {
  std::optional<std::string> runningAbTesting;
  std::vector<std::string> abTestingFields;
  std::map<std::string, bool> campaignMeta;
  Json configs = Json::object();

  // Nullopt (why in *error) when the text is not such an answer. Limits: 1 MiB, 64 levels, 10,000
  // entries in configs, 10,000 experiment fields.
  static std::optional<ConfigResponse> Parse(std::string_view text, std::string* error = nullptr);
  Json ToJson() const;
};

class QConfigRepo {
 public:
  static constexpr const char* kStoreKey = "QUORVEL_CONFIG_VER_2_";
  static std::optional<std::string> RunningAbTesting();
  static Json Configs();         // every entry
  static Json TestingConfigs();  // the entries named in abTestingFields
  static Json NonTestConfigs();  // the others
  static Json CampaignMeta();
  // key:value of the experiment's entries joined by "_" (invariant forms); "" without any.
  static std::string AbTestingValue();
  // Stores a new answer and empties the typed-configuration cache.
  static void Store(const ConfigResponse& answer);
  // The request body for the experiment service, from the stored answer and the repositories.
  static Json BuildRequest(int64_t nowMs);
  // Sends the request and stores the answer (on the calling thread: never the main one). Throws on
  // any failure; the stored answer then stays as it was.
  static void UpdateFromWeb();
  // Raised on the main thread after a new answer was stored.
  static QEvent<>& OnUpdateFromNet();

  static std::string ValueText(const Json& v);  // a value as the invariant text
};

// Typed configurations: fields filled from the stored entries of the same name.
struct AbTestingConfig {
  int LevelCompleteVariant = 1;
  static AbTestingConfig From(const Json& entries);
};
struct AnalyticConfig {
  bool qCoreAnalyticShouldNotSendLogToServer = false;
  bool qCoreAnalyticActionLogEnable = false;
  static AnalyticConfig From(const Json& entries);
};
struct ForceUpdateConfig {
  std::string f_core_popupUpdate_url_store_android, f_core_popupUpdate_url_store_ios;
  std::string f_core_popupUpdate_minVersion_android, f_core_popupUpdate_minVersion_ios;
  std::string f_core_popupUpdate_targetVersion_android, f_core_popupUpdate_targetVersion_ios;
  static ForceUpdateConfig From(const Json& entries);
};

class QuorvelConfig {
 public:
  // The cached T, made from the stored entries on first use after each new answer.
  template <class T>
  static T Instance() {
    std::lock_guard lock(Mutex());
    auto& slot = Cache()[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>(T::From(QConfigRepo::Configs()));
    return *std::static_pointer_cast<T>(slot);
  }
  static void ClearCache() {
    std::lock_guard lock(Mutex());
    Cache().clear();
  }

 private:
  static std::mutex& Mutex();
  static std::map<std::type_index, std::shared_ptr<void>>& Cache();
};

// The start-up step: the update on a background action, waited for once per frame; the step ends
// whether it succeeded or not.
class QConfigInit : public IFInit {
 public:
  Routine Init() override;
  std::string TypeName() const override { return "QConfigInit"; }
};

}  // namespace sw
