/*
 * Seals bytes under a password and opens them again, in memory or from file to file. Encrypt draws
 * salts and IV and passes them to EncryptWith, which derives two keys, encrypts, and then
 * authenticates everything written so far. Decrypt goes the other way: layout checks first, then
 * the tag, and only then the cipher. DeriveKey reports failure by throwing, which both directions
 * catch and turn into their own error results. The file forms wrap these with Files for reading
 * and atomic writing.
 */
#include "platform/formats/ArchiveCrypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <climits>
#include <cstring>
#include <memory>

#include "platform/formats/Files.h"
#include "platform/formats/Random.h"

namespace sw {
namespace {

using Key = std::array<uint8_t, ArchiveCrypto::kKeySize>;

// Wipes key material when it goes out of scope.
struct KeyGuard {
  // A reference, not a copy, so the caller's own key is wiped. Declare the guard after its key: it
  // is then destroyed first, while the key still exists, on early returns and exceptions too.
  Key& key;
  ~KeyGuard() { OPENSSL_cleanse(key.data(), key.size()); }
};

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool HmacSha256(const Key& key, std::span<const uint8_t> data, uint8_t out[32]) {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr),
                                                        EVP_MAC_free);
  if (!mac) return false;
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_new(mac.get()), EVP_MAC_CTX_free);
  if (!ctx) return false;
  // The parameter keeps a pointer to this array, so it must live until EVP_MAC_init has run. The
  // length 0 below tells OpenSSL to measure the string itself.
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_END};
  size_t written = 0;
  // `out` must have room for 32 bytes; any other tag length counts as failure.
  return EVP_MAC_init(ctx.get(), key.data(), key.size(), params) == 1 &&
         EVP_MAC_update(ctx.get(), data.data(), data.size()) == 1 &&
         EVP_MAC_final(ctx.get(), out, &written, 32) == 1 && written == 32;
}

// AES-256-CBC with PKCS#7 padding; `encrypt` selects the direction. False on any library failure or,
// when decrypting, on bad padding.
bool AesCbc(bool encrypt, const Key& key, std::span<const uint8_t> iv, std::span<const uint8_t> in,
            std::vector<uint8_t>& out) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  if (EVP_CipherInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
    return false;
  // Padding adds 1 to 16 bytes, so one extra block is always enough: 20 bytes encrypt to 32, and
  // 16 also to 32. The vector is cut to the real length at the end.
  out.resize(in.size() + ArchiveCrypto::kBlockSize);
  size_t total = 0;
  size_t offset = 0;
  while (offset < in.size()) {
    // OpenSSL takes lengths as int, so larger inputs go through in pieces. The context carries
    // partial blocks and chaining from one piece to the next.
    int chunk = static_cast<int>(std::min<size_t>(in.size() - offset, INT_MAX / 2));
    int n = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data() + total, &n, in.data() + offset, chunk) != 1) return false;
    total += static_cast<size_t>(n);
    offset += static_cast<size_t>(chunk);
  }
  int n = 0;
  // Writes the last padded block when encrypting, so empty input still yields 16 bytes. When
  // decrypting it checks the padding, and on failure the bytes already decrypted are wiped rather
  // than returned.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &n) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    out.clear();
    return false;
  }
  total += static_cast<size_t>(n);
  out.resize(total);
  return true;
}

ArchiveDecryptResult Fail(ArchiveError error, std::string message) {
  ArchiveDecryptResult r;
  r.error = error;
  r.message = std::move(message);
  return r;
}

}  // namespace

// The same password and salt give the same key, which is how Decrypt recovers both keys from the
// salts stored in the header. The caller must wipe the result, usually with a KeyGuard.
Key ArchiveCrypto::DeriveKey(std::string_view password, std::span<const uint8_t> salt) {
  Key key{};
  // An empty password is allowed by the format; OpenSSL wants a non-null pointer.
  const char* pass = password.empty() ? "" : password.data();
  if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        kIterations, EVP_sha1(), static_cast<int>(key.size()), key.data()) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return key;
}

std::optional<std::vector<uint8_t>> ArchiveCrypto::EncryptWith(
    std::span<const uint8_t> plaintext, std::string_view password,
    std::span<const uint8_t, kSaltSize> encryptionSalt, std::span<const uint8_t, kSaltSize> hmacSalt,
    std::span<const uint8_t, kIvSize> iv, std::string* error) {
  try {
    // Separate salts give the cipher and the HMAC different keys from one password.
    Key encKey = DeriveKey(password, encryptionSalt);
    KeyGuard g1{encKey};
    Key macKey = DeriveKey(password, hmacSalt);
    KeyGuard g2{macKey};

    std::vector<uint8_t> out;
    // An upper bound that avoids regrowth: 20 bytes of plaintext reserve 34 + 20 + 16 + 32 = 102,
    // and the finished archive takes 34 + 32 + 32 = 98.
    out.reserve(kHeaderSize + plaintext.size() + kBlockSize + kHmacSize);
    out.push_back(kVersion);
    out.push_back(kOptionsPassword);
    out.insert(out.end(), encryptionSalt.begin(), encryptionSalt.end());
    out.insert(out.end(), hmacSalt.begin(), hmacSalt.end());
    out.insert(out.end(), iv.begin(), iv.end());
    std::vector<uint8_t> cipher;
    if (!AesCbc(true, encKey, iv, plaintext, cipher)) {
      SetError(error, "AES encryption failed");
      return std::nullopt;
    }
    out.insert(out.end(), cipher.begin(), cipher.end());
    uint8_t tag[kHmacSize];
    // At this point `out` holds the header and the ciphertext, so the tag also covers version,
    // options, salts and IV. It must be computed before the tag itself is appended.
    if (!HmacSha256(macKey, out, tag)) {
      SetError(error, "HMAC failed");
      return std::nullopt;
    }
    out.insert(out.end(), tag, tag + kHmacSize);
    return out;
  } catch (const std::exception& e) {
    SetError(error, e.what());
    return std::nullopt;
  }
}

std::optional<std::vector<uint8_t>> ArchiveCrypto::Encrypt(std::span<const uint8_t> plaintext,
                                                           std::string_view password, std::string* error) {
  std::array<uint8_t, kSaltSize> encSalt{}, macSalt{};
  std::array<uint8_t, kIvSize> iv{};
  // New values on every call make two archives of the same plaintext and password differ. A failed
  // draw stops here, before the zero-filled arrays could be used.
  if (!RandomBytes(encSalt) || !RandomBytes(macSalt) || !RandomBytes(iv)) {
    SetError(error, "the random generator failed");
    return std::nullopt;
  }
  return EncryptWith(plaintext, password, encSalt, macSalt, iv, error);
}

ArchiveDecryptResult ArchiveCrypto::Decrypt(std::span<const uint8_t> archive, std::string_view password) {
  // The smallest archive is 34 + 16 + 32 = 82 bytes, since even empty plaintext has one padding
  // block. This check also keeps the subtraction below from wrapping around.
  if (archive.size() < kHeaderSize + kBlockSize + kHmacSize)
    return Fail(ArchiveError::Truncated, "archive too short (" + std::to_string(archive.size()) + " bytes)");
  // A cut-off file is truncated whatever its first bytes say (the documented order of the checks).
  size_t cipherSize = archive.size() - kHeaderSize - kHmacSize;
  // A 90-byte archive leaves 90 - 34 - 32 = 24 bytes of ciphertext, which is not a multiple of 16.
  if (cipherSize % kBlockSize != 0)
    return Fail(ArchiveError::Truncated, "ciphertext is not a whole number of blocks");
  if (archive[0] != kVersion)
    return Fail(ArchiveError::WrongVersion, "unsupported archive version " + std::to_string(archive[0]));
  if (archive[1] != kOptionsPassword)
    return Fail(ArchiveError::WrongOptions, "unsupported archive options " + std::to_string(archive[1]));

  try {
    // The fields start at offsets 2, 10 and 18, in the order EncryptWith writes them. These spans
    // only view `archive`, whose bytes must stay valid throughout the call.
    auto encSalt = archive.subspan(2, kSaltSize);
    auto macSalt = archive.subspan(2 + kSaltSize, kSaltSize);
    auto iv = archive.subspan(2 + 2 * kSaltSize, kIvSize);
    auto authenticated = archive.first(archive.size() - kHmacSize);
    auto tag = archive.last(kHmacSize);

    Key macKey = DeriveKey(password, macSalt);
    KeyGuard g1{macKey};
    uint8_t expected[kHmacSize];
    if (!HmacSha256(macKey, authenticated, expected)) return Fail(ArchiveError::Crypto, "HMAC failed");
    if (CRYPTO_memcmp(expected, tag.data(), kHmacSize) != 0)
      return Fail(ArchiveError::BadHmac, "HMAC does not match (wrong password or damaged archive)");

    // Derived only once the tag matches, so a wrong password costs one key derivation instead of
    // two.
    Key encKey = DeriveKey(password, encSalt);
    KeyGuard g2{encKey};
    ArchiveDecryptResult result;
    // On failure `result` is dropped and Fail builds a new one, so an error result carries no
    // plaintext.
    if (!AesCbc(false, encKey, iv, archive.subspan(kHeaderSize, cipherSize), result.plaintext))
      return Fail(ArchiveError::BadPadding, "bad padding after a valid HMAC");
    return result;
  } catch (const std::exception& e) {
    return Fail(ArchiveError::Crypto, e.what());
  }
}

bool ArchiveCrypto::EncryptFile(const std::filesystem::path& in, const std::filesystem::path& out,
                                std::string_view password, std::string* error) {
  auto plain = Files::ReadBytes(in, error);
  if (!plain) return false;
  auto sealed = Encrypt(*plain, password, error);
  // Wiped before the result is looked at, so a failed encryption clears the plaintext buffer as
  // well.
  OPENSSL_cleanse(plain->data(), plain->size());
  if (!sealed) return false;
  return Files::WriteAtomic(out, *sealed, error);
}

ArchiveError ArchiveCrypto::DecryptFile(const std::filesystem::path& in, const std::filesystem::path& out,
                                        std::string_view password, std::string* error) {
  auto sealed = Files::ReadBytes(in, error);
  if (!sealed) return ArchiveError::Io;
  auto result = Decrypt(*sealed, password);
  // Nothing has been written yet, so a wrong password or damaged input does not touch `out`.
  if (!result.ok()) {
    SetError(error, result.message);
    return result.error;
  }
  if (!Files::WriteAtomic(out, result.plaintext, error)) return ArchiveError::Io;
  return ArchiveError::None;
}

const char* ArchiveCrypto::ErrorName(ArchiveError error) {
  // Without a default case, compilers can warn when a new ArchiveError has no name here. The
  // return after the switch covers values outside the enum.
  switch (error) {
    case ArchiveError::None:
      return "none";
    case ArchiveError::Truncated:
      return "truncated";
    case ArchiveError::WrongVersion:
      return "wrong version";
    case ArchiveError::WrongOptions:
      return "wrong options";
    case ArchiveError::BadHmac:
      return "bad HMAC";
    case ArchiveError::BadPadding:
      return "bad padding";
    case ArchiveError::Crypto:
      return "crypto failure";
    case ArchiveError::Io:
      return "input/output error";
  }
  return "unknown";
}

}  // namespace sw
