/*
 * Keeps typed settings in a memory map and writes their changes to a SQLite file in batches.
 * Setters update both `values`, which reads use, and `pending`, which lists what the file still
 * lacks, under one mutex. Save, reached from the end-of-update hook, a direct call or the
 * destructor, has Commit write `pending` in one transaction and clear it on success. Opening loads
 * all rows; a damaged file is moved aside, and if the damage shows during a commit, the new file
 * is filled from memory. The static Prefs functions manage one current PrefsStore under a second
 * mutex, created on first use.
 */
#include "platform/store/Prefs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <variant>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/UpdateHooks.h"
#include "platform/formats/Files.h"
#include "platform/store/Durable.h"

namespace sw {

using PrefValue = std::variant<int32_t, float, std::string>;

// Put takes the mutex itself, while Commit expects its caller to hold it; Open runs in the
// constructor, before other threads can know the object. A null `db` means memory only: reads and
// changes still work, but Commit returns false as long as something is pending.
struct PrefsStore::Impl {
  std::filesystem::path file;
  PrefsSync sync;
  mutable std::mutex mutex;
  sqlite3* db = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* erase = nullptr;
  std::map<std::string, PrefValue, std::less<>> values;                  // what reads see
  // One entry per key, so the latest change wins: setting a key to 1, then to 2, then deleting it
  // leaves a single delete.
  std::map<std::string, std::optional<PrefValue>, std::less<>> pending;  // nullopt: delete
  // Carried out before the entries of `pending`, so a value set after DeleteAll survives it.
  bool isPendingDeleteAll = false;
  // Limits the log to one error per run of failures, as the hook tries again at the end of each
  // update.
  bool isLastCommitFailed = false;

  ~Impl() { CloseDb(); }

  // Statements are finalized before their connection, which sqlite3_close_v2 would otherwise keep
  // alive behind them. The pointers are nulled, so a second call, such as the destructor's after a
  // failed reopen, does nothing.
  void CloseDb() {
    if (put) sqlite3_finalize(put);
    if (erase) sqlite3_finalize(erase);
    put = erase = nullptr;
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  static bool IsDamage(int rc) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff gives 11, SQLITE_CORRUPT.
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  }

  // Opens the file and loads every value. Returns the SQLite code of the first failure and its text.
  int TryOpen(std::string& why, bool isLoading = true) {
    // SQLITE_OPEN_NOFOLLOW makes a symbolic link fail to open. SQLite can hand back a handle even
    // when opening fails, so each caller of TryOpen must run CloseDb after a failure.
    int rc = sqlite3_open_v2(file.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
      why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      return rc;
    }
    sqlite3_extended_result_codes(db, 1);
    // A statement that meets another connection's lock retries for up to 2000 ms before it fails
    // with SQLITE_BUSY; during a commit the store's mutex stays held that long.
    sqlite3_busy_timeout(db, 2000);
    std::string pragmas = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") +
                          (sync == PrefsSync::Full ? "FULL" : "NORMAL") + ";";
    char* message = nullptr;
    rc = sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) {
      // A damaged page only shows when read; quick_check reads them all (cheap for a settings file).
      std::string verdict;
      rc = sqlite3_exec(
          db, "PRAGMA quick_check;",
          [](void* out, int n, char** cols, char**) {
            // A sound file answers with the single row "ok"; otherwise there is a row per problem,
            // and the first is kept for the log.
            if (n > 0 && cols[0] && static_cast<std::string*>(out)->empty())
              *static_cast<std::string*>(out) = cols[0];
            return 0;
          },
          &verdict, &message);
      if (rc == SQLITE_OK && verdict != "ok") {
        why = "integrity check: " + verdict;
        return SQLITE_CORRUPT;
      }
    }
    // The value column has no declared type, so SQLite converts nothing on the way in: 1.0f comes
    // back as SQLITE_FLOAT and the text "12" as SQLITE_TEXT. The switch below relies on this to
    // restore the kind.
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(
          db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;",
          nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      why = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      return rc;
    }
    // Prepared only now because preparing fails while the table does not exist. Both statements
    // are reused by each commit until CloseDb.
    if ((rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &put,
                                 nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &erase, nullptr)) != SQLITE_OK) {
      why = sqlite3_errmsg(db);
      return rc;
    }
    sqlite3_stmt* all = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &all, nullptr);
    if (rc != SQLITE_OK) {
      why = sqlite3_errmsg(db);
      return rc;
    }
    // Rows are gathered apart from `values`, so a read that breaks off halfway leaves the memory
    // copy untouched.
    std::map<std::string, PrefValue, std::less<>> loaded;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
      auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
      if (!k) continue;
      // The byte count sets the length, not the terminator, so a key with a zero byte inside comes
      // back whole.
      std::string key(k, static_cast<size_t>(sqlite3_column_bytes(all, 0)));
      switch (sqlite3_column_type(all, 1)) {
        case SQLITE_INTEGER:
          // Bind writes from an int32_t, so integers stored by this class fit back without loss.
          loaded[key] = static_cast<int32_t>(sqlite3_column_int64(all, 1));
          break;
        case SQLITE_FLOAT:
          loaded[key] = static_cast<float>(sqlite3_column_double(all, 1));
          break;
        case SQLITE_TEXT: {
          auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
          loaded[key] = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(all, 1)));
          break;
        }
        default:
          break;  // not written by us: ignored
      }
    }
    sqlite3_finalize(all);
    // The loop also stops on an error; only SQLITE_DONE shows that every row was read.
    if (rc != SQLITE_DONE) {
      why = sqlite3_errmsg(db);
      return rc;
    }
    if (isLoading) values = std::move(loaded);
    return SQLITE_OK;
  }

  void MoveDamagedAside(const std::string& why) {
    // The connection must be closed first, so that SQLite is not working on files while they are
    // renamed or removed.
    CloseDb();
    auto aside = Files::MoveAside(file);
    std::error_code ec;
    // The journal belongs to the damaged file; keep it beside that file for diagnosis.
    for (const char* suffix : {"-wal", "-shm"}) {
      auto side = file;
      side += suffix;
      if (!std::filesystem::exists(side, ec)) continue;
      // Neither side file may keep its old name, where the fresh database would find it. SQLite
      // rebuilds the -shm from the -wal, so it can go; the -wal gets the moved file's name plus
      // "-wal", or is deleted when the database could not be moved.
      if (aside.empty() || std::string(suffix) == "-shm") {
        std::filesystem::remove(side, ec);
      } else {
        auto sideAside = aside;
        sideAside += suffix;
        std::filesystem::rename(side, sideAside, ec);
      }
    }
    if (aside.empty()) {
      std::filesystem::remove(file, ec);
      Debug::LogError("Settings file " + file.string() + " is damaged (" + why +
                      "); it could not be moved aside and was removed; starting a fresh one");
    } else {
      Debug::LogError("Settings file " + file.string() + " is damaged (" + why + "); moved it to " +
                      aside.string() + " and started a fresh one");
    }
  }

  void Open() {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::string why;
    int rc = TryOpen(why);
    // Only damage costs the file its place. Other failures, such as missing rights or a lock,
    // leave it where it is, since its content may be fine. The second attempt is the last.
    if (rc != SQLITE_OK && IsDamage(rc)) {
      MoveDamagedAside(why);
      rc = TryOpen(why);
    }
    if (rc != SQLITE_OK) {
      // Leaves `db` null, which the other methods read as memory only.
      CloseDb();
      Debug::LogError("Settings file " + file.string() + " cannot be opened (" + why +
                      "); settings are kept in memory only");
    }
  }

  // Runs one prepared statement for `key`; a null `value` fits the delete, which has just the
  // first parameter. SQLITE_STATIC makes SQLite use the caller's bytes without copying, which
  // holds because the step happens before this returns and the map entries stay put meanwhile.
  int Bind(sqlite3_stmt* stmt, const std::string& key, const PrefValue* value) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
      if (auto* i = std::get_if<int32_t>(value))
        sqlite3_bind_int64(stmt, 2, *i);
      else if (auto* f = std::get_if<float>(value))
        sqlite3_bind_double(stmt, 2, *f);
      else {
        const auto& s = std::get<std::string>(*value);
        sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
    }
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    // A finished write reports SQLITE_DONE; mapping it to SQLITE_OK lets the loops in
    // WriteTransaction go on while rc is SQLITE_OK.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Writes the pending changes (or, after a recovery, every value) in one transaction.
  int WriteTransaction(bool isEverything, std::string& why) {
    // Takes the write lock at the start, so a competing writer is noticed before any row changes.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The table is emptied before the puts: DeleteAll followed by SetInt("Sound", 1) leaves
    // exactly the row "Sound".
    if (rc == SQLITE_OK && (isEverything || isPendingDeleteAll))
      rc = sqlite3_exec(db, "DELETE FROM prefs", nullptr, nullptr, nullptr);
    if (isEverything) {
      for (auto it = values.begin(); rc == SQLITE_OK && it != values.end(); ++it)
        rc = Bind(put, it->first, &it->second);
    } else {
      for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it)
        rc = it->second ? Bind(put, it->first, &*it->second) : Bind(erase, it->first, nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      // The text is fetched before the ROLLBACK, which would replace the connection's last error.
      why = sqlite3_errmsg(db);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
  }

  bool Commit() {
    if (pending.empty() && !isPendingDeleteAll) return true;
    if (!db) return false;
    std::string why;
    int rc = WriteTransaction(false, why);
    if (rc != SQLITE_OK && IsDamage(rc)) {
      // The file went bad under us; the memory copy is complete, so rebuild from it.
      MoveDamagedAside(why);
      // `false` keeps `values` as it is; loading the fresh file's empty table would wipe the only
      // full copy.
      rc = TryOpen(why, false);
      if (rc == SQLITE_OK)
        rc = WriteTransaction(true, why);
      else
        CloseDb();
    }
    if (rc != SQLITE_OK) {
      if (!isLastCommitFailed)
        Debug::LogError("Settings could not be saved to " + file.string() + " (" + why + "); will retry");
      isLastCommitFailed = true;
      return false;
    }
    if (isLastCommitFailed) Debug::LogVerbose("Settings saved to " + file.string() + " again");
    isLastCommitFailed = false;
    StorageChanged();
    // Reached only after a successful transaction; the failing paths return earlier and keep the
    // changes for the next try.
    pending.clear();
    isPendingDeleteAll = false;
    return true;
  }

  // Setting a key to the value it already has still counts as a change and causes a commit.
  void Put(std::string_view key, PrefValue value) {
    std::lock_guard lock(mutex);
    std::string k(key);
    values[k] = value;
    pending[k] = std::move(value);
  }
};

PrefsStore::PrefsStore(const std::filesystem::path& file, PrefsSync sync) : impl_(std::make_unique<Impl>()) {
  impl_->file = file;
  impl_->sync = sync;
  impl_->Open();
  // Registered after Open, so the hook finds a finished store. The lambda holds `this`, so the
  // store must stay at its address until the hook is removed.
  hookId_ = UpdateHooks::AddEndOfUpdate([this] { Save(); }, UpdateHooks::Commit);
}

PrefsStore::~PrefsStore() {
  // The hook goes first, so that no update can call into a store being destroyed; the last Save
  // then writes what is left.
  UpdateHooks::Remove(hookId_);
  Save();
}

void PrefsStore::SetInt(std::string_view key, int32_t value) { impl_->Put(key, value); }
void PrefsStore::SetFloat(std::string_view key, float value) { impl_->Put(key, value); }
void PrefsStore::SetString(std::string_view key, std::string_view value) {
  impl_->Put(key, std::string(value));
}

int32_t PrefsStore::GetInt(std::string_view key, int32_t fallback) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return fallback;
  auto* v = std::get_if<int32_t>(&it->second);
  return v ? *v : fallback;
}

float PrefsStore::GetFloat(std::string_view key, float fallback) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return fallback;
  auto* v = std::get_if<float>(&it->second);
  return v ? *v : fallback;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view fallback) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return std::string(fallback);
  auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(fallback);
}

bool PrefsStore::HasKey(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->values.find(key) != impl_->values.end();
}

void PrefsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(key);
  // `values` already reflects the pending changes, so a key missing here is either not in the file
  // or already marked for deletion.
  if (it == impl_->values.end()) return;
  impl_->values.erase(it);
  impl_->pending[std::string(key)] = std::nullopt;
}

void PrefsStore::DeleteAll() {
  std::lock_guard lock(impl_->mutex);
  impl_->values.clear();
  // Earlier changes are pointless once the table is emptied. After three sets and a DeleteAll,
  // PendingCount gives 1; one more set makes it 2.
  impl_->pending.clear();
  impl_->isPendingDeleteAll = true;
}

std::vector<std::string> PrefsStore::Keys() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> keys;
  for (const auto& [k, v] : impl_->values) keys.push_back(k);
  return keys;
}

bool PrefsStore::Save() {
  std::lock_guard lock(impl_->mutex);
  return impl_->Commit();
}

size_t PrefsStore::PendingCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->pending.size() + (impl_->isPendingDeleteAll ? 1 : 0);
}

bool PrefsStore::IsOnDisk() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->db != nullptr;
}

// Needs no lock: the path is set in the constructor and not changed afterwards.
const std::filesystem::path& PrefsStore::File() const { return impl_->file; }

// ---------------------------------------------------------------------------------------------------

namespace {
std::mutex gCurrentMutex;
PrefsStore* gCurrent = nullptr;  // owned; closed by an exit handler, not by a static destructor
bool gExitHandlerSet = false;

void CloseAtExit() {
  std::lock_guard lock(gCurrentMutex);
  delete gCurrent;
  gCurrent = nullptr;
}

// The exit handler must run before the hook table and the log are torn down: make sure both exist
// before it is registered (exit runs handlers and static destructors in reverse order).
void EnsureExitHandler() {
  // Both callers hold gCurrentMutex, which guards this flag, and have just built a store, whose
  // constructor has already used the hook table. The call below touches the log.
  if (gExitHandlerSet) return;
  Debug::RemoveListener(-1);
  gExitHandlerSet = true;
  std::atexit(CloseAtExit);
}
}  // namespace

void Prefs::Open(const std::filesystem::path& file, PrefsSync sync) {
  std::lock_guard lock(gCurrentMutex);
  // The old store is closed before the new one opens, so reopening the same file reads what was
  // just committed.
  delete gCurrent;
  gCurrent = new PrefsStore(file, sync);
  EnsureExitHandler();
}

void Prefs::Close() {
  std::lock_guard lock(gCurrentMutex);
  delete gCurrent;
  gCurrent = nullptr;
}

// The lock covers only finding or creating the store. The returned reference is good until the
// next Open or Close, so it should not be kept across them.
PrefsStore& Prefs::Current() {
  std::lock_guard lock(gCurrentMutex);
  if (!gCurrent) {
    // The game's settings commit at the end of every update that changed one: a flush to the disk
    // there (tens to hundreds of milliseconds on a busy disk) would stall that frame. A commit still
    // survives the program being killed; only a power cut may take the last few.
    gCurrent = new PrefsStore(DataFolder::Path() / kFileName, PrefsSync::Normal);
    EnsureExitHandler();
  }
  return *gCurrent;
}

}  // namespace sw
