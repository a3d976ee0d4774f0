// The primitives over OpenSSL 3.
#include "platform/formats/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace sw::crypto {

// Lengths are passed to OpenSSL as int, so password, salt and output must each stay below 2 GiB.
bool Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, int iterations,
                    std::span<uint8_t> out) {
  // An empty password is allowed; OpenSSL wants a non-null pointer.
  const char* pass = password.empty() ? "" : password.data();
  return PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha1(),
                           static_cast<int>(out.size()), out.data()) == 1;
}

// Besides the library's own result, the written length is checked, so true means all 32 bytes were
// filled.
bool Sha256(std::span<const uint8_t> data, std::span<uint8_t, 32> out) {
  unsigned int written = 0;
  return EVP_Digest(data.data(), data.size(), out.data(), &written, EVP_sha256(), nullptr) == 1 &&
         written == out.size();
}

// The algorithm is fetched by name and both handles are owned by unique_ptr, so each early return
// releases what was obtained so far.
bool HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data, std::span<uint8_t, 32> out) {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr),
                                                        EVP_MAC_free);
  if (!mac) return false;
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_new(mac.get()), EVP_MAC_CTX_free);
  if (!ctx) return false;
  char digest[] = "SHA256";
  // A length of 0 tells OpenSSL to measure the string itself. The array is not const because the
  // parameter takes a plain char pointer, and it must live until the init call has read it.
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_END};
  size_t written = 0;
  return EVP_MAC_init(ctx.get(), key.data(), key.size(), params) == 1 &&
         EVP_MAC_update(ctx.get(), data.data(), data.size()) == 1 &&
         EVP_MAC_final(ctx.get(), out.data(), &written, out.size()) == 1 && written == out.size();
}

// `in` must not refer to the contents of `out`, which is cleared and resized before the input is
// read. PKCS#7 padding is the default of the EVP cipher context, so it is not switched on here.
bool Aes256Cbc(bool encrypt, std::span<const uint8_t, 32> key, std::span<const uint8_t, 16> iv,
               std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  out.clear();
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  if (EVP_CipherInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
    return false;
  // Room for one block more than the input: encrypting 32 bytes produces 48, since whole blocks
  // gain a full block of padding.
  out.resize(in.size() + 16);
  size_t total = 0;
  size_t offset = 0;
  while (offset < in.size()) {
    // The library counts in int and one update can return slightly more than it was given, because
    // of bytes buffered earlier. Half of INT_MAX keeps both counts in range.
    int chunk = static_cast<int>(std::min<size_t>(in.size() - offset, INT_MAX / 2));
    int n = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data() + total, &n, in.data() + offset, chunk) != 1) {
      Cleanse(out.data(), out.size());
      out.clear();
      return false;
    }
    total += static_cast<size_t>(n);
    offset += static_cast<size_t>(chunk);
  }
  int n = 0;
  // Encrypting, this writes the last padded block. Decrypting, it releases the block held back by
  // the updates and fails when the padding is wrong or the input was not whole blocks.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &n) != 1) {
    Cleanse(out.data(), out.size());
    out.clear();
    return false;
  }
  total += static_cast<size_t>(n);
  // Cuts the spare room off. Decrypting 32 bytes that carry 12 bytes of padding gives 16 from the
  // update and 4 here, so 20 remain.
  out.resize(total);
  return true;
}

bool ConstantTimeEqual(const void* a, const void* b, size_t size) { return CRYPTO_memcmp(a, b, size) == 0; }

void Cleanse(void* data, size_t size) { OPENSSL_cleanse(data, size); }

// Loops because RAND_bytes takes an int length. After a failure the buffer may be partly filled
// and must not be used; an empty span succeeds at once.
bool RandomBytes(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    int chunk = static_cast<int>(std::min<size_t>(out.size() - done, INT_MAX));
    if (RAND_bytes(out.data() + done, chunk) != 1) return false;
    done += static_cast<size_t>(chunk);
  }
  return true;
}

}  // namespace sw::crypto
