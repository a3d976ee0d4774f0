/*
 * Keeps string values by key in a map, loaded once from a JSON object file and written back whole
 * inside each call that changes it, so there is no flush step. One mutex per store covers the map,
 * and a global mutex covers which store is current. When loading refuses the file, isOnDisk turns
 * false: the map still serves reads and takes changes, but Write returns false. Open and Close
 * destroy the current store, so a reference from Current must not outlive them.
 */
#include "platform/store/Secrets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/formats/Files.h"
#include "platform/formats/JsonRecord.h"

namespace sw {

struct SecretStore::Impl {
  std::filesystem::path file;
  mutable std::mutex mutex;
  std::map<std::string, std::string, std::less<>> values;
  bool isOnDisk = true;

  void Load() {
    // lstat examines the link itself; stat would follow it and report the target as a regular
    // file.
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return;  // no file yet
    if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) {
      Debug::LogError("Secret store " + file.string() + " is not a regular file; refusing to use it");
      isOnDisk = false;
      return;
    }
    if (st.st_uid != ::geteuid()) {
      Debug::LogError("Secret store " + file.string() + " belongs to another user; refusing to use it");
      isOnDisk = false;
      return;
    }
    // 077 selects the group and other bits: 0644 & 077 is 044, so the mode is narrowed, while 0600
    // gives 0.
    if ((st.st_mode & 077) != 0) {
      ::chmod(file.c_str(), 0600);
      Debug::LogWarning("Secret store " + file.string() +
                        " was readable by others; narrowed it to its owner");
    }
    std::string error;
    auto text = Files::ReadText(file, &error);
    if (!text) {
      Debug::LogError("Secret store cannot be read: " + error);
      isOnDisk = false;
      return;
    }
    auto json = ParseJson(*text);
    bool isValid = json && json->is_object();
    if (isValid) {
      for (auto it = json->begin(); it != json->end(); ++it) {
        if (!it.value().is_string()) {
          isValid = false;
          break;
        }
        values[it.key()] = it.value().get<std::string>();
      }
    }
    if (!isValid) {
      // Members read before the bad one are already in the map, so they are dropped too.
      values.clear();
      auto aside = Files::MoveAside(file);
      Debug::LogError("Secret store " + file.string() + " is damaged; moved it to " +
                      (aside.empty() ? std::string("(could not move)") : aside.string()) +
                      " and started a fresh one");
    }
  }

  // Callers hold the mutex, which is not recursive, so this must not lock it again.
  bool Write() {
    if (!isOnDisk) return false;
    Json json = Json::object();
    for (const auto& [k, v] : values) json[k] = v;
    std::string error;
    // The replace handler substitutes invalid UTF-8; the default one would throw.
    if (!Files::WriteAtomic(file, json.dump(-1, ' ', false, Json::error_handler_t::replace), &error, 0600)) {
      Debug::LogError("Secret store could not be written: " + error);
      return false;
    }
    return true;
  }
};

SecretStore::SecretStore(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
  impl_->file = file;
  impl_->Load();
}
SecretStore::~SecretStore() = default;

bool SecretStore::Set(std::string_view key, std::string_view value) {
  std::lock_guard lock(impl_->mutex);
  // Memory changes first, so after a failed write the new value still serves reads.
  impl_->values[std::string(key)] = std::string(value);
  return impl_->Write();
}

std::string SecretStore::Get(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(key);
  return it == impl_->values.end() ? std::string() : it->second;
}

bool SecretStore::Has(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->values.find(key) != impl_->values.end();
}

bool SecretStore::Delete(std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(key);
  // A missing key counts as success and leaves the file untouched.
  if (it == impl_->values.end()) return true;
  impl_->values.erase(it);
  return impl_->Write();
}

bool SecretStore::IsOnDisk() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->isOnDisk;
}

// Needs no lock: the path is set only in the constructor.
const std::filesystem::path& SecretStore::File() const { return impl_->file; }

namespace {
std::mutex gMutex;
std::unique_ptr<SecretStore> gCurrent;  // writes happen at once, so nothing is lost at exit
}  // namespace

void Secrets::Open(const std::filesystem::path& file) {
  std::lock_guard lock(gMutex);
  gCurrent = std::make_unique<SecretStore>(file);
}

void Secrets::Close() {
  std::lock_guard lock(gMutex);
  gCurrent.reset();
}

// Check and creation share one lock, so simultaneous first uses create a single store.
SecretStore& Secrets::Current() {
  std::lock_guard lock(gMutex);
  if (!gCurrent) gCurrent = std::make_unique<SecretStore>(DataFolder::Path() / kFileName);
  return *gCurrent;
}

}  // namespace sw
