// Zip archives as the game reads them: opened from memory, every entry listed, checked and read, and
// the same bytes extracted into a folder the way a downloaded archive is.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/formats/Zip.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& dir = sw::fuzz::ScratchFolder("zip");
  std::vector<uint8_t> bytes(data, data + size);

  std::string error;
  auto zip = sw::ZipReader::OpenMemory(bytes, &error);
  if (!zip) {
    if (error.empty()) sw::fuzz::Broken("zip refused without a reason");
  } else {
    for (const auto& entry : zip->Entries()) {
      (void)sw::UnsafeZipEntryReason(entry);
      if (entry.isDirectory) continue;
      std::string readError;
      auto content = zip->Read(entry.name, &readError);
      if (!content && readError.empty()) sw::fuzz::Broken("entry " + entry.name + " unread without a reason");
    }
  }

  // Extraction: nothing may land outside the target folder, and a failure leaves no staging behind.
  fs::path zipFile = dir / "in.zip";
  fs::path target = dir / "out";
  fs::path box = target / "box";
  if (FILE* f = std::fopen(zipFile.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    sw::fuzz::Broken("scratch write failed");
  }
  std::error_code ec;
  fs::remove_all(target, ec);
  auto result = sw::ExtractZip(zipFile, box);  // the limits downloaded content gets
  if (!result.ok && result.error.empty()) sw::fuzz::Broken("extraction failed without a reason");
  for (const auto& item : fs::directory_iterator(target, ec))
    if (item.path() != box) sw::fuzz::Broken("extraction wrote outside its folder: " + item.path().string());
  for (auto it = fs::recursive_directory_iterator(box, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_symlink()) sw::fuzz::Broken("extraction made a link: " + it->path().string());
    if (!result.ok) sw::fuzz::Broken("failed extraction left " + it->path().string());
  }
  fs::remove_all(target, ec);
  return 0;
}
