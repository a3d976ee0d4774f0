/*
 * Seals bytes under a password and opens them again. Sealing derives two keys from one password
 * with two salts, writes header and ciphertext, and appends a tag over both; opening checks the
 * sizes and the two fixed bytes, compares the tag and only then decrypts. The file forms wrap the
 * in-memory ones, so the whole input and the whole output are held in memory. No state is kept
 * between calls. Sealing and opening report failure through their results, while the bare key
 * derivation throws.
 */
#include "platform/formats/ArchiveCrypto.h"

#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/formats/Crypto.h"
#include "platform/formats/Files.h"
#include "platform/formats/Random.h"

namespace sw {
namespace {

using Key = std::array<uint8_t, ArchiveCrypto::kKeySize>;

// Wipes key material when it goes out of scope.
struct KeyGuard {
  // Held by reference, so a guard must be declared after its key: it is then destroyed first,
  // while the key still exists.
  Key& key;
  ~KeyGuard() { crypto::Cleanse(key.data(), key.size()); }
};

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// `out` must point to 32 writable bytes; the raw pointer carries no size, and the span built here
// takes it on trust.
bool HmacSha256(const Key& key, std::span<const uint8_t> data, uint8_t out[32]) {
  return crypto::HmacSha256(key, data, std::span<uint8_t, 32>(out, 32));
}

// AES-256-CBC with PKCS#7 padding; `encrypt` selects the direction. False on any library failure or,
// when decrypting, on bad padding.
bool AesCbc(bool encrypt, const Key& key, std::span<const uint8_t> iv, std::span<const uint8_t> in,
            std::vector<uint8_t>& out) {
  return crypto::Aes256Cbc(encrypt, key, iv.first<ArchiveCrypto::kIvSize>(), in, out);
}

// The plaintext of the result stays empty, so a failed decryption hands no bytes to the caller.
ArchiveDecryptResult Fail(ArchiveError error, std::string message) {
  ArchiveDecryptResult r;
  r.error = error;
  r.message = std::move(message);
  return r;
}

}  // namespace

// Throws when the library fails, which EncryptWith turns into its error text. The key is returned
// by value, so wiping it falls to the caller, as EncryptWith does with a KeyGuard.
Key ArchiveCrypto::DeriveKey(std::string_view password, std::span<const uint8_t> salt) {
  Key key{};
  // An empty password is allowed by the format.
  if (!crypto::Pbkdf2HmacSha1(password, salt, kIterations, key)) throw std::runtime_error("PBKDF2 failed");
  return key;
}

// Builds the archive front to back in one buffer, because the tag has to cover exactly the bytes
// that precede it. The same inputs give the same archive, so a salt and IV pair should not be
// reused for different plaintexts under one password.
std::optional<std::vector<uint8_t>> ArchiveCrypto::EncryptWith(
    std::span<const uint8_t> plaintext, std::string_view password,
    std::span<const uint8_t, kSaltSize> encryptionSalt, std::span<const uint8_t, kSaltSize> hmacSalt,
    std::span<const uint8_t, kIvSize> iv, std::string* error) {
  try {
    Key encKey = DeriveKey(password, encryptionSalt);
    KeyGuard g1{encKey};
    Key macKey = DeriveKey(password, hmacSalt);
    KeyGuard g2{macKey};

    std::vector<uint8_t> out;
    // An upper bound, since padding adds 1 to 16 bytes. A plaintext of 20 bytes reserves 34 + 20 +
    // 16 + 32 = 102 and ends as 34 + 32 + 32 = 98.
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
    // At this point `out` holds header and ciphertext but no tag, so version, options, salts and
    // IV are authenticated too. Appending anything before this call would change what Decrypt has
    // to check.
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
  // Two separate salts make the encryption key and the HMAC key differ although both come from one
  // password. None of the three values is secret: they are stored in the header for Decrypt to
  // read.
  std::array<uint8_t, kSaltSize> encSalt{}, macSalt{};
  std::array<uint8_t, kIvSize> iv{};
  if (!RandomBytes(encSalt) || !RandomBytes(macSalt) || !RandomBytes(iv)) {
    SetError(error, "the random generator failed");
    return std::nullopt;
  }
  return EncryptWith(plaintext, password, encSalt, macSalt, iv, error);
}

ArchiveDecryptResult ArchiveCrypto::Decrypt(std::span<const uint8_t> archive, std::string_view password) {
  // The smallest archive is 34 + 16 + 32 = 82 bytes. This check must stay first: the subtraction
  // below would wrap around on a shorter input, and the header bytes are read without a further
  // check.
  if (archive.size() < kHeaderSize + kBlockSize + kHmacSize)
    return Fail(ArchiveError::Truncated, "archive too short (" + std::to_string(archive.size()) + " bytes)");
  // A cut-off file is truncated whatever its first bytes say (the documented order of the checks).
  size_t cipherSize = archive.size() - kHeaderSize - kHmacSize;
  // For an archive of 98 bytes the ciphertext is 98 - 34 - 32 = 32 bytes, two whole blocks; 99
  // bytes would leave 33 and be refused.
  if (cipherSize % kBlockSize != 0)
    return Fail(ArchiveError::Truncated, "ciphertext is not a whole number of blocks");
  if (archive[0] != kVersion)
    return Fail(ArchiveError::WrongVersion, "unsupported archive version " + std::to_string(archive[0]));
  if (archive[1] != kOptionsPassword)
    return Fail(ArchiveError::WrongOptions, "unsupported archive options " + std::to_string(archive[1]));

  try {
    auto encSalt = archive.subspan(2, kSaltSize);
    auto macSalt = archive.subspan(2 + kSaltSize, kSaltSize);
    auto iv = archive.subspan(2 + 2 * kSaltSize, kIvSize);
    // Everything except the tag, the same range EncryptWith had in its buffer when it computed the
    // HMAC.
    auto authenticated = archive.first(archive.size() - kHmacSize);
    auto tag = archive.last(kHmacSize);

    // The two derivations are most of a decryption's time (a level's archive is small): the
    // encryption key is derived on a second thread meanwhile, so the caller waits for one.
    Key encKey{};
    // The key, its guard and the password copy are declared before the future on purpose. Locals
    // are destroyed in reverse order, and the future of std::async waits for its thread, so even
    // when an exception leaves this block the worker has finished before the memory it uses is
    // wiped or released.
    KeyGuard g2{encKey};
    std::string passwordCopy(password);
    std::future<bool> encJob;
#if !defined(__EMSCRIPTEN__)  // the page's main thread must not wait on another thread
    try {
      // The launch policy forces a real thread; without it the library could defer the work until
      // get(), and nothing would run in parallel. The worker writes encKey, so this thread must
      // not touch it before get().
      encJob = std::async(std::launch::async, [&encKey, &passwordCopy, encSalt] {
        return crypto::Pbkdf2HmacSha1(passwordCopy, encSalt, kIterations, encKey);
      });
    } catch (const std::system_error&) {
      // No thread to be had: derived after the other.
    }
#endif
    Key macKey{};
    KeyGuard g1{macKey};
    bool macKeyOk = crypto::Pbkdf2HmacSha1(password, macSalt, kIterations, macKey);
    // The future is invalid when no thread could be started or in the web build, and the key is
    // then derived here. get() also rethrows an exception from the worker, which the handler below
    // turns into a Crypto error.
    bool encKeyOk =
        encJob.valid() ? encJob.get() : crypto::Pbkdf2HmacSha1(password, encSalt, kIterations, encKey);
    // Must come after get(), because the worker reads this copy while it runs.
    crypto::Cleanse(passwordCopy.data(), passwordCopy.size());
    if (!macKeyOk || !encKeyOk) return Fail(ArchiveError::Crypto, "PBKDF2 failed");
    uint8_t expected[kHmacSize];
    if (!HmacSha256(macKey, authenticated, expected)) return Fail(ArchiveError::Crypto, "HMAC failed");
    // A wrong password gives a different HMAC key and so ends here, just like a damaged file; the
    // two cases cannot be told apart.
    if (!crypto::ConstantTimeEqual(expected, tag.data(), kHmacSize))
      return Fail(ArchiveError::BadHmac, "HMAC does not match (wrong password or damaged archive)");

    ArchiveDecryptResult result;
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
  // Wiped before the result is looked at, so the plaintext read from disk is cleared when
  // encryption failed as well.
  crypto::Cleanse(plain->data(), plain->size());
  if (!sealed) return false;
  return Files::WriteAtomic(out, *sealed, error);
}

ArchiveError ArchiveCrypto::DecryptFile(const std::filesystem::path& in, const std::filesystem::path& out,
                                        std::string_view password, std::string* error) {
  auto sealed = Files::ReadBytes(in, error);
  if (!sealed) return ArchiveError::Io;
  // The archive is decrypted wholly in memory and written only after the tag and the padding were
  // accepted, so no unverified bytes reach the output path.
  auto result = Decrypt(*sealed, password);
  if (!result.ok()) {
    SetError(error, result.message);
    return result.error;
  }
  if (!Files::WriteAtomic(out, result.plaintext, error)) return ArchiveError::Io;
  return ArchiveError::None;
}

const char* ArchiveCrypto::ErrorName(ArchiveError error) {
  // There is no default case, which lets a compiler with switch warnings point out a newly added
  // error. The return after the switch serves values outside the enumeration.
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
