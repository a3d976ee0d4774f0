// The encrypted level archive (docs/archive-format.md): checked, decrypted and opened as the zip it
// holds, the way the game reads a downloaded archive. The first byte picks what the rest is:
//   0: a whole archive file as stored (header and HMAC checks in their documented order);
//   1: ciphertext, sealed here with a valid HMAC so decryption and padding are reached;
//   2: plaintext, encrypted and decrypted again (it must come back unchanged).
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Zip.h"

namespace {

using sw::ArchiveCrypto;
using sw::ArchiveError;

constexpr const char* kPassword = "fuzz-password";
constexpr std::array<uint8_t, ArchiveCrypto::kSaltSize> kEncSalt{1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<uint8_t, ArchiveCrypto::kSaltSize> kMacSalt{9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::array<uint8_t, ArchiveCrypto::kIvSize> kIv{};

// The zip inside, read entry by entry as the bundle reader does.
void OpenInside(std::vector<uint8_t> plaintext) {
  std::string error;
  auto zip = sw::ZipReader::OpenMemory(std::move(plaintext), &error);
  if (!zip) return;
  for (const auto& entry : zip->Entries())
    if (!entry.isDirectory) (void)zip->Read(entry.name, &error);
}

void CheckRefusal(const std::vector<uint8_t>& file, const sw::ArchiveDecryptResult& r) {
  if (r.message.find(kPassword) != std::string::npos) sw::fuzz::Broken("the error shows the password");
  const size_t minimum = ArchiveCrypto::kHeaderSize + ArchiveCrypto::kBlockSize + ArchiveCrypto::kHmacSize;
  ArchiveError expected = ArchiveError::BadHmac;
  if (file.size() < minimum || (file.size() - minimum) % ArchiveCrypto::kBlockSize != 0)
    expected = ArchiveError::Truncated;
  else if (file[0] != ArchiveCrypto::kVersion)
    expected = ArchiveError::WrongVersion;
  else if (file[1] != ArchiveCrypto::kOptionsPassword)
    expected = ArchiveError::WrongOptions;
  if (r.error != expected)
    sw::fuzz::Broken(std::string("refused as ") + ArchiveCrypto::ErrorName(r.error) + ", expected " +
                     ArchiveCrypto::ErrorName(expected));
}

std::vector<uint8_t> Seal(const uint8_t* ciphertext, size_t size) {
  static const auto macKey = ArchiveCrypto::DeriveKey(kPassword, kMacSalt);
  size_t n = std::max<size_t>(ArchiveCrypto::kBlockSize, size - size % ArchiveCrypto::kBlockSize);
  std::vector<uint8_t> file = {ArchiveCrypto::kVersion, ArchiveCrypto::kOptionsPassword};
  file.insert(file.end(), kEncSalt.begin(), kEncSalt.end());
  file.insert(file.end(), kMacSalt.begin(), kMacSalt.end());
  file.insert(file.end(), kIv.begin(), kIv.end());
  file.insert(file.end(), ciphertext, ciphertext + std::min(size, n));
  file.resize(ArchiveCrypto::kHeaderSize + n, 0);
  unsigned char tag[EVP_MAX_MD_SIZE];
  unsigned int tagSize = 0;
  HMAC(EVP_sha256(), macKey.data(), static_cast<int>(macKey.size()), file.data(), file.size(), tag, &tagSize);
  file.insert(file.end(), tag, tag + tagSize);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sw::fuzz::Quiet();
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  size_t restSize = size - 1;
  switch (data[0] % 3) {
    case 0: {
      std::vector<uint8_t> file(rest, rest + restSize);
      auto r = ArchiveCrypto::Decrypt(file, kPassword);
      if (r.ok() || r.error == ArchiveError::BadPadding)  // a genuine archive (seeds are)
        OpenInside(std::move(r.plaintext));
      else
        CheckRefusal(file, r);
      break;
    }
    case 1: {
      auto r = ArchiveCrypto::Decrypt(Seal(rest, restSize), kPassword);
      if (!r.ok() && r.error != ArchiveError::BadPadding)
        sw::fuzz::Broken(std::string("a sealed archive was refused as ") + ArchiveCrypto::ErrorName(r.error));
      if (r.ok()) OpenInside(std::move(r.plaintext));
      break;
    }
    default: {
      std::vector<uint8_t> plain(rest, rest + restSize);
      std::string error;
      auto file = ArchiveCrypto::EncryptWith(plain, kPassword, kEncSalt, kMacSalt, kIv, &error);
      if (!file) sw::fuzz::Broken("encryption failed: " + error);
      auto r = ArchiveCrypto::Decrypt(*file, kPassword);
      if (!r.ok() || r.plaintext != plain) sw::fuzz::Broken("an archive did not decrypt to what was sealed");
      OpenInside(std::move(r.plaintext));
      break;
    }
  }
  return 0;
}
