#include "sdk/QDataPool.h"

#include "platform/formats/Files.h"
#include "sdk/QFile.h"
#include "sdk/QLogger.h"

namespace sw {
namespace {
QFile PoolFile() { return QFile::Join({"Sdk", "Data"}); }
}  // namespace

QDataPool& QDataPool::Instance() {
  static QDataPool pool;
  return pool;
}

void QDataPool::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  values_ = Json::object();
  QFile file = PoolFile();
  if (!file.Exists()) return;
  // A file that cannot be used is kept aside, never overwritten by the next save: what it holds
  // (the player's ids, counters, unsent logs) may still be recovered from it.
  auto moveAside = [&](const std::string& why) {
    auto aside = Files::MoveAside(file.path());
    QLogger::Core().LogError(
        "The SDK data file " + file.path().string() + " is damaged (" + why + "); " +
        (aside.empty() ? std::string("it could not be moved aside") : "moved to " + aside.string()) +
        "; the SDK starts with empty data");
  };
  std::error_code ec;
  auto size = std::filesystem::file_size(file.path(), ec);
  if (!ec && size > QFile::kMaxBytes) {
    moveAside(std::to_string(size) + " bytes, over the limit of " + std::to_string(QFile::kMaxBytes));
    return;
  }
  auto text = file.Load();
  if (!text) {
    moveAside("it cannot be read");
    return;
  }
  std::string error;
  auto j = ParseJsonChecked(*text, &error);
  if (!j || !j->is_object()) {
    moveAside(j ? "not an object" : error);
    return;
  }
  values_ = std::move(*j);
  warned_.clear();
}

bool QDataPool::HasKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  EnsureLoaded();
  return values_.contains(key);
}

std::optional<Json> QDataPool::Get(const std::string& key) {
  std::lock_guard lock(mutex_);
  EnsureLoaded();
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

void QDataPool::Set(const std::string& key, Json value) {
  std::lock_guard lock(mutex_);
  EnsureLoaded();
  values_[key] = std::move(value);
}

Json QDataPool::Compute(const std::string& key, const std::function<Json(bool, const Json&)>& f) {
  std::lock_guard lock(mutex_);
  EnsureLoaded();
  auto it = values_.find(key);
  bool has = it != values_.end();
  // f runs with mutex_ held, which makes the read and the write one step: two threads each adding
  // 1 to 5 end at 7.
  Json next = f(has, has ? *it : Json(nullptr));
  values_[key] = next;
  return next;
}

Json QDataPool::ComputeIfAbsent(const std::string& key, const std::function<Json()>& make) {
  std::lock_guard lock(mutex_);
  EnsureLoaded();
  auto it = values_.find(key);
  if (it != values_.end()) return *it;
  Json made = make();
  values_[key] = made;
  return made;
}

bool QDataPool::Delete(const std::string& key) {
  std::lock_guard lock(mutex_);
  EnsureLoaded();
  return values_.erase(key) != 0;
}

int64_t QDataPool::GetInt(const std::string& key, int64_t fallback) {
  auto v = Get(key);
  if (v && v->is_number_integer()) return v->get<int64_t>();
  if (v && v->is_number()) return static_cast<int64_t>(v->get<double>());
  if (v) WarnWrongType(key, *v, "a number", std::to_string(fallback));
  return fallback;
}

void QDataPool::WarnWrongType(const std::string& key, const Json& value, const std::string& wanted,
                              const std::string& used) {
  {
    std::lock_guard lock(mutex_);
    if (!warned_.insert(key).second) return;  // once per key and load
  }
  std::string shown = DumpJson(value).substr(0, 80);
  QLogger::Core().LogWarning("SDK data: " + key + " holds " + shown + ", not " + wanted + " (" +
                             PoolFile().path().string() + "); " + used + " is used instead");
}

std::string QDataPool::GetText(const std::string& key, const std::string& fallback) {
  auto v = Get(key);
  if (v && v->is_string()) return v->get<std::string>();
  if (v) WarnWrongType(key, *v, "a text", "\"" + fallback + "\"");
  return fallback;
}

bool QDataPool::Save() {
  // One writer at a time, each writing what the pool holds when its turn comes: two stops racing can
  // never leave the older copy as the last write.
  static std::mutex writeMutex;
  std::lock_guard write(writeMutex);
  std::string text;
  {
    std::lock_guard lock(mutex_);
    EnsureLoaded();
    text = DumpJson(values_);
  }
  if (!PoolFile().Save(text)) return false;
  QLogger::Core().Log("Save Data finished");
  return true;
}

void QDataPool::Unload() {
  std::lock_guard lock(mutex_);
  loaded_ = false;
  values_ = Json::object();
  warned_.clear();
}

}  // namespace sw
