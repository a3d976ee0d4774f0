#pragma once
// The level archive format: a password-based, authenticated AES file.
//
//   offset  size  content
//   0       1     version (3)
//   1       1     options (1: keys derived from a password)
//   2       8     encryption salt
//   10      8     HMAC salt
//   18      16    AES-CBC initialisation vector
//   34      n     AES-256-CBC ciphertext, PKCS#7 padded (n a multiple of 16, at least 16)
//   34+n    32    HMAC-SHA256 of bytes 0 .. 33+n
//
// Both keys are PBKDF2-HMAC-SHA1 (10,000 iterations, 32 bytes) of the password's UTF-8 bytes with their
// salt. The HMAC is compared in constant time before any byte is decrypted.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class ArchiveError {
  None,
  Truncated,     // shorter than a header, one block and a tag, or not whole blocks
  WrongVersion,  // version byte is not 3
  WrongOptions,  // options byte is not 1
  BadHmac,       // wrong password or altered bytes
  BadPadding,    // authenticated but not validly padded (written by a faulty encoder)
  Crypto,        // the crypto library or the random source failed
  Io,            // a file could not be read or written
};

struct ArchiveDecryptResult {
  std::vector<uint8_t> plaintext;
  ArchiveError error = ArchiveError::None;
  std::string message;  // never contains the password
  bool ok() const { return error == ArchiveError::None; }
};

class ArchiveCrypto {
 public:
  static constexpr uint8_t kVersion = 3;
  static constexpr uint8_t kOptionsPassword = 1;
  static constexpr size_t kSaltSize = 8;
  static constexpr size_t kIvSize = 16;
  static constexpr size_t kHeaderSize = 2 + 2 * kSaltSize + kIvSize;  // 34
  static constexpr size_t kHmacSize = 32;
  static constexpr size_t kKeySize = 32;
  static constexpr int kIterations = 10000;
  static constexpr size_t kBlockSize = 16;

  // Encrypts with fresh random salts and IV; nullopt (error filled) when the crypto library fails.
  static std::optional<std::vector<uint8_t>> Encrypt(std::span<const uint8_t> plaintext,
                                                     std::string_view password, std::string* error = nullptr);
  // Encrypts with the given salts and IV (known-answer tests; real archives use Encrypt).
  static std::optional<std::vector<uint8_t>> EncryptWith(std::span<const uint8_t> plaintext,
                                                         std::string_view password,
                                                         std::span<const uint8_t, kSaltSize> encryptionSalt,
                                                         std::span<const uint8_t, kSaltSize> hmacSalt,
                                                         std::span<const uint8_t, kIvSize> iv,
                                                         std::string* error = nullptr);
  // Checks the HMAC, then decrypts.
  static ArchiveDecryptResult Decrypt(std::span<const uint8_t> archive, std::string_view password);

  // File forms: the output is written through a temporary file and renamed only on success, so a
  // failure leaves no output behind (and an existing output untouched).
  static bool EncryptFile(const std::filesystem::path& in, const std::filesystem::path& out,
                          std::string_view password, std::string* error = nullptr);
  static ArchiveError DecryptFile(const std::filesystem::path& in, const std::filesystem::path& out,
                                  std::string_view password, std::string* error = nullptr);

  // PBKDF2-HMAC-SHA1, 10,000 iterations, 32 bytes.
  static std::array<uint8_t, kKeySize> DeriveKey(std::string_view password, std::span<const uint8_t> salt);
  // A short English name of an error, for logs.
  static const char* ErrorName(ArchiveError error);
};

}  // namespace sw
