/*
 * Fetches encrypted archives into the data folder and gives callers either an unpacked folder or
 * the bytes of one file inside. Both routes start in WithArchive and pass through Decrypt.
 * CheckFilePath then goes on to DecryptFile and ExtractZip, which write a zip and a folder to
 * disk, while CheckBundle goes on to ReadBundle, which works in memory. A step that fails reports
 * to onFailed itself, so the step that called it just returns and must not answer again. When the
 * archive is already on disk, the answer comes before the call returns.
 */
#include "content/FileManager.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>

#include "content/APIManager.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/SafeCall.h"
#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Files.h"
#include "platform/formats/Zip.h"

namespace fs = std::filesystem;

namespace sw {
namespace {
// Hands `use` the archive's place in the data folder: at once when it is already there, after the
// download otherwise. An address without a plain file name, a missing backend client and a failed
// download answer `onFailed`, so the caller always hears back exactly once.
void WithArchive(const std::string& serverPath, const std::string& LogVAL,
                 std::function<void(const fs::path&)> use, FileManager::FailedFn onFailed) {
  auto name = APIManager::ArchiveNameOf(serverPath);
  if (!name) {
    Debug::LogError("Refused an archive address without a plain file name: " + serverPath);
    SafeCall("Archive callback", onFailed, std::string(FileManager::kDownloadFailed));
    return;
  }
  fs::path target = DataFolder::Path() / *name;
  std::error_code ec;
  // Only the name is looked up: a file already there is used without asking the server, and a bad
  // one is noticed later, in Decrypt. This form of exists does not throw; a failed lookup counts
  // as absent and leads to a download.
  if (fs::exists(target, ec)) {
    use(target);
    return;
  }
  auto* api = APIManager::instance.get();
  if (!api) {
    Debug::LogError("FileManager: no backend client to download " + serverPath);
    SafeCall("Archive callback", onFailed, std::string(FileManager::kDownloadFailed));
    return;
  }
  // The callbacks own copies of use, target and onFailed, because they may run after this function
  // has returned.
  api->RequestFileDownload(
      serverPath, LogVAL, [use, target](const std::string&) { use(target); },
      [onFailed] { SafeCall("Archive callback", onFailed, std::string(FileManager::kDownloadFailed)); });
}
}  // namespace

// Only the first underscore counts: "x1_my_level" gives "my_level", and "x1_" gives an empty text,
// which ExtractZip refuses.
std::string FileManager::RemoveRandomText(const std::string& text) {
  auto underscore = text.find('_');
  return underscore == std::string::npos ? text : text.substr(underscore + 1);
}

void FileManager::CheckFilePath(const std::string& serverPath, const std::string& LogVAL, int versionCode,
                                SuccessFn onSuccess, FailedFn onFailed) {
  // The manager may be gone when the download ends; the callback carries a copy of what it needs.
  FileManager copy = *this;
  // The copy takes passwordSource along, so whatever that function refers to has to live until the
  // download ends.
  WithArchive(
      serverPath, LogVAL,
      [copy, versionCode, onSuccess, onFailed](const fs::path& target) mutable {
        copy.DecryptFile(target.string(), versionCode, onSuccess, onFailed);
      },
      onFailed);
}

void FileManager::ExtractFolder(const std::string& encryptedFilePath, int versionCode, SuccessFn onSuccess,
                                FailedFn onFailed) {
  DecryptFile(encryptedFilePath, versionCode, std::move(onSuccess), std::move(onFailed));
}

std::optional<std::vector<uint8_t>> FileManager::Decrypt(const fs::path& archive, const FailedFn& onFailed) {
  std::error_code ec;
  if (!fs::is_regular_file(archive, ec)) {
    Debug::LogVerbose("Error in Decrypt....");
    SafeCall("Archive callback", onFailed, std::string("DECRYPT FAILED"));
    return std::nullopt;
  }
  auto bytes = Files::ReadBytes(archive);
  std::string password;
  // A passwordSource that is set wins even while a backend client exists. The password is asked
  // for at each decryption and not kept in the manager.
  if (passwordSource)
    password = passwordSource();
  else if (APIManager::instance)
    password = APIManager::instance->GetEncKey();
  ArchiveDecryptResult result;
  if (bytes) result = ArchiveCrypto::Decrypt(*bytes, password);
  if (!bytes || !result.ok()) {
    Debug::LogWarning("Error in Decrypt.... " + (bytes ? result.message : std::string("unreadable archive")));
    // A damaged or foreign archive would otherwise be kept for good; without it the next request
    // downloads a fresh copy.
    std::error_code eq;
    // True only for an archive directly in the data folder. DecryptFile also accepts paths from
    // callers, and a file elsewhere must stay, since a download would not bring it back. If the
    // comparison itself fails, equivalent answers false and the file stays too.
    bool downloaded = fs::equivalent(archive.parent_path(), DataFolder::Path(), eq);
    // An unreadable file, an Io error or a Crypto error does not show that the archive is damaged,
    // so it is kept for another try.
    if (downloaded && bytes && result.error != ArchiveError::Io && result.error != ArchiveError::Crypto) {
      fs::remove(archive, ec);
      Debug::LogVerbose("Damaged archive deleted: " + archive.filename().string());
    }
    SafeCall("Archive callback", onFailed, std::string("DECRYPT FAILED"));
    return std::nullopt;
  }
  return std::move(result.plaintext);
}

void FileManager::DecryptFile(const std::string& encryptedFilePath, int versionCode, SuccessFn onSuccess,
                              FailedFn onFailed) {
  fs::path archive = encryptedFilePath;
  auto plain = Decrypt(archive, onFailed);
  if (!plain) return;
  // The names build on each other: x1_level7.bin becomes x1_level7.zip here, and ExtractZip takes
  // level7 from that as the folder.
  fs::path zip = DataFolder::Path() / (archive.stem().string() + ".zip");
  std::string error;
  if (!Files::WriteAtomic(zip, *plain, &error)) {
    SafeCall("Archive callback", onFailed, "IOException: " + error);
    return;
  }
  ExtractZip(zip.string(), versionCode, std::move(onSuccess), std::move(onFailed));
}

void FileManager::CheckBundle(const std::string& serverPath, const std::string& LogVAL, int versionCode,
                              const std::string& bundleFile, BundleFn onSuccess, FailedFn onFailed) {
  FileManager copy = *this;
  WithArchive(
      serverPath, LogVAL,
      [copy, versionCode, bundleFile, onSuccess, onFailed](const fs::path& target) mutable {
        copy.ReadBundle(target, versionCode, bundleFile, onSuccess, onFailed);
      },
      onFailed);
}

// Archive x1_level7.bin with version code 2 and bundleFile b.dat looks for level7/v2/b.dat; a code
// other than 1 means v2, as in ExtractZip.
void FileManager::ReadBundle(const fs::path& archive, int versionCode, const std::string& bundleFile,
                             const BundleFn& onSuccess, const FailedFn& onFailed) {
  auto plain = Decrypt(archive, onFailed);
  if (!plain) return;
  // The entry the unpacked folder would hold at F/v1 (or v2)/bundleFile.
  std::string entry =
      RemoveRandomText(archive.stem().string()) + (versionCode == 1 ? "/v1/" : "/v2/") + bundleFile;
  std::string error;
  // The decrypted bytes move into the reader, so plain must not be used after this.
  auto zip = ZipReader::OpenMemory(std::move(*plain), &error);
  std::optional<std::vector<uint8_t>> bundle;
  if (zip) bundle = zip->Read(entry, &error);
  // Covers both a zip that does not open and an entry that cannot be read.
  if (!bundle) {
    std::string reason = "IOException: " + entry + ": " + (error.empty() ? "not in the archive" : error);
    Debug::LogError(reason);
    SafeCall("Archive callback", onFailed, reason);
    return;
  }
  Debug::LogVerbose("LEVEL_DATA Extraction complete!");
  SafeCall("Archive callback", onSuccess, std::move(*bundle));
}

void FileManager::ExtractZip(const std::string& zipFilePath, int versionCode, SuccessFn onSuccess,
                             FailedFn onFailed) {
  fs::path zip = zipFilePath;
  std::error_code ec;
  if (!fs::is_regular_file(zip, ec)) {
    Debug::LogError("ZIP file not found!");
    SafeCall("Archive callback", onFailed, std::string("ZIP FILE NOT FOUND"));
    return;
  }
  fs::path dataFolder = DataFolder::Path();
  std::string F = RemoveRandomText(zip.stem().string());
  fs::path folder = dataFolder / F;
  std::string reason;
  try {
    // A zip named x1_.zip leaves F empty, which would make folder the data folder itself, and ".."
    // would make it the parent. The release action deletes folder with all its content, so such
    // names have to stop here.
    if (F.empty() || F == "." || F == "..") throw std::runtime_error("the archive names no folder");
    // The content folder may only ever be a folder of its own, never one of the game's files.
    std::error_code tec;
    // symlink_status looks at a link and not at its target, so a link named F is refused even when
    // it leads to a directory. A name that does not exist yet passes this second test, and so does
    // a real directory.
    if (APIManager::IsGameFileName(F) ||
        (fs::exists(fs::symlink_status(folder, tec)) && !fs::is_directory(fs::symlink_status(folder, tec))))
      throw std::runtime_error("the archive's folder " + F + " would replace a file of the game");
    Debug::LogVerbose("FileManager File Folder Zip File Path 0 : " + zip.string());
    // The archive may write only its own content folder: any other top-level entry (the settings,
    // the secret store, another level) refuses it. The old folder is replaced only once the new one
    // is complete, so a failed unpacking keeps it.
    ZipExtractOptions options;
    options.onlyTopFolder = F;
    auto extracted = sw::ExtractZip(zip, dataFolder, options);
    // Thrown with the code io_error, so the first handler below reports it as IOException; the
    // name checks above end in the general handler as Exception.
    if (!extracted.ok)
      throw fs::filesystem_error(extracted.error, folder, std::make_error_code(std::errc::io_error));
    // Success does not depend on this folder being there; its presence is only logged.
    fs::path result = folder / (versionCode == 1 ? "v1" : "v2");
    Debug::LogVerbose("LEVEL_DATA Extraction complete!");
    std::string subfolders;
    if (fs::is_directory(folder))
      for (const auto& entry : fs::directory_iterator(folder)) {
        subfolders += ' ';
        subfolders += entry.path().filename().string();
      }
    Debug::LogVerbose("Folders in " + F + ":" + subfolders +
                      "; result folder exists: " + (fs::is_directory(result) ? "yes" : "no"));
    // Holds the path by value because the caller may run it long after this call. It removes all
    // of F, v1 and v2 alike, but leaves the archive, so a later request can unpack again without a
    // download. Running it twice is no error, as remove_all accepts a missing path.
    ReleaseFn release = [folder] {
      std::error_code rec;
      fs::remove_all(folder, rec);
      Debug::LogVerbose("FileManager File Folder Deleted on path 2 : " + folder.string());
    };
    SafeCall("Archive callback", onSuccess, result.string(), release);
    // Without this return the failure report after the handlers would run as well.
    return;
  } catch (const fs::filesystem_error& e) {
    // This handler has to come first, since a filesystem_error is also a std::exception and the
    // general one would take it.
    bool denied = e.code() == std::errc::permission_denied || e.code() == std::errc::operation_not_permitted;
    reason = (denied ? "UnauthorizedAccessException: " : "IOException: ") + std::string(e.what());
  } catch (const std::exception& e) {
    reason = std::string("Exception: ") + e.what();
  }
  Debug::LogError(reason);
  SafeCall("Archive callback", onFailed, reason);
}

}  // namespace sw
