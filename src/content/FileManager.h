#pragma once
// Turns a server address into a folder of unpacked files: the archive is downloaded once into the
// data folder and kept, then decrypted with the backend client's password, unzipped, and handed to
// the caller with a release action that deletes the unpacked folder again.
//
//   data folder / A            the archive as downloaded (A: last segment of the address)
//   data folder / B.zip        the decrypted zip (B: A without its extension)
//   data folder / F / v1|v2    the unpacked top folder (F: B without its random prefix)
//
// An archive that fails its HMAC is deleted, so the next request fetches it again.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class FileManager {
 public:
  using ReleaseFn = std::function<void()>;
  using SuccessFn = std::function<void(const std::string& folder, ReleaseFn release)>;
  using FailedFn = std::function<void(const std::string& reason)>;

  // The archive password; by default the backend client's (GetEncKey).
  std::function<std::string()> passwordSource;

  // The reason given when the archive could not be downloaded.
  static constexpr const char* kDownloadFailed = "DOWNLOAD FAILED";

  // Answers exactly once: with the unpacked folder, or with a reason (kDownloadFailed when the
  // download failed).
  void CheckFilePath(const std::string& serverPath, const std::string& LogVAL, int versionCode,
                     SuccessFn onSuccess, FailedFn onFailed);
  using BundleFn = std::function<void(std::vector<uint8_t> bundle)>;
  // For callers that read only the bundle (the level manager): fetches the archive like CheckFilePath,
  // decrypts it and answers with the bytes of F/v1 (or v2)/bundleFile read from the decrypted zip in
  // memory; nothing is written to disk, so there is nothing to release.
  void CheckBundle(const std::string& serverPath, const std::string& LogVAL, int versionCode,
                   const std::string& bundleFile, BundleFn onSuccess, FailedFn onFailed);
  // Checks the HMAC, writes the zip beside the archive, then ExtractZip.
  void DecryptFile(const std::string& encryptedFilePath, int versionCode, SuccessFn onSuccess,
                   FailedFn onFailed);
  // The same as DecryptFile.
  void ExtractFolder(const std::string& encryptedFilePath, int versionCode, SuccessFn onSuccess,
                     FailedFn onFailed);
  // Unzips into the data folder and answers with F/v1 (version code 1) or F/v2 (any other). Every entry
  // must lie under F; an archive with any other entry is refused and nothing is written.
  void ExtractZip(const std::string& zipFilePath, int versionCode, SuccessFn onSuccess, FailedFn onFailed);
  // The text after the first "_", or the whole text when it has none.
  static std::string RemoveRandomText(const std::string& text);

 private:
  // The decrypted zip of an archive; nullopt (onFailed answered) when it is missing or fails its HMAC.
  std::optional<std::vector<uint8_t>> Decrypt(const std::filesystem::path& archive, const FailedFn& onFailed);
  void ReadBundle(const std::filesystem::path& archive, int versionCode, const std::string& bundleFile,
                  const BundleFn& onSuccess, const FailedFn& onFailed);
};

}  // namespace sw
