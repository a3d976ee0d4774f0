// The primitives over mbedtls (the web build; the desktop's tests also run them against the same
// known answers as OpenSSL's). Random bytes come from the browser's crypto.getRandomValues.
#include <mbedtls/aes.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/platform_util.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/formats/Crypto.h"

namespace sw::crypto {
namespace {
// Ties init and free to scope, so each early return below releases the context. Freeing is valid
// after init alone, even when the setup failed. Do not copy one: both copies would free the same
// buffers.
struct MdContext {
  mbedtls_md_context_t ctx;
  MdContext() { mbedtls_md_init(&ctx); }
  ~MdContext() { mbedtls_md_free(&ctx); }
};
struct AesContext {
  mbedtls_aes_context ctx;
  AesContext() { mbedtls_aes_init(&ctx); }
  ~AesContext() { mbedtls_aes_free(&ctx); }
};
}  // namespace

bool Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, int iterations,
                    std::span<uint8_t> out) {
  // Checked before the cast to unsigned below, where -1 would turn into more than four billion
  // rounds.
  if (iterations < 1) return false;
  MdContext md;
  const mbedtls_md_info_t* info = mbedtls_md_info_from_type(MBEDTLS_MD_SHA1);
  // The final 1 asks for the HMAC buffers, which PBKDF2 needs; a context set up for plain hashing
  // would not do.
  if (!info || mbedtls_md_setup(&md.ctx, info, 1) != 0) return false;
  // Gives an empty password a non-null address. Its length is still passed as 0, so this byte does
  // not enter the key.
  static const unsigned char kEmpty = 0;
  const auto* pass = password.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(password.data());
  return mbedtls_pkcs5_pbkdf2_hmac(&md.ctx, pass, password.size(), salt.data(), salt.size(),
                                   static_cast<unsigned int>(iterations), static_cast<uint32_t>(out.size()),
                                   out.data()) == 0;
}

bool Sha256(std::span<const uint8_t> data, std::span<uint8_t, 32> out) {
  // The lookup yields null when the hash is not built into the library, which is reported as a
  // failure.
  const mbedtls_md_info_t* info = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
  return info && mbedtls_md(info, data.data(), data.size(), out.data()) == 0;
}

bool HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data, std::span<uint8_t, 32> out) {
  const mbedtls_md_info_t* info = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
  return info && mbedtls_md_hmac(info, key.data(), key.size(), data.data(), data.size(), out.data()) == 0;
}

bool Aes256Cbc(bool encrypt, std::span<const uint8_t, 32> key, std::span<const uint8_t, 16> iv,
               std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  out.clear();
  constexpr size_t kBlock = 16;
  // Refused before any work: the padding check further down reads the last byte and up to 16 bytes
  // from the end, so it relies on at least one whole block.
  if (!encrypt && (in.empty() || in.size() % kBlock != 0)) return false;
  AesContext aes;
  // AES uses different key schedules for the two directions, hence the two setup calls; 256 is the
  // key length in bits.
  int rc = encrypt ? mbedtls_aes_setkey_enc(&aes.ctx, key.data(), 256)
                   : mbedtls_aes_setkey_dec(&aes.ctx, key.data(), 256);
  if (rc != 0) return false;
  unsigned char chain[kBlock];
  // mbedtls overwrites the IV while it chains the blocks, so it works on a copy and the caller's
  // stays as it was.
  std::memcpy(chain, iv.data(), kBlock);
  if (encrypt) {
    // PKCS#7: always at least one byte of padding, a whole block when the input is whole blocks.
    size_t pad = kBlock - in.size() % kBlock;
    out.assign(in.begin(), in.end());
    // Each padding byte holds the padding length. For 20 bytes, 20 % 16 is 4, so twelve bytes of
    // value 12 follow and the total is 32; for 32 bytes a block of sixteen 16s makes 48.
    out.insert(out.end(), pad, static_cast<uint8_t>(pad));
    rc = mbedtls_aes_crypt_cbc(&aes.ctx, MBEDTLS_AES_ENCRYPT, out.size(), chain, out.data(), out.data());
  } else {
    out.resize(in.size());
    rc = mbedtls_aes_crypt_cbc(&aes.ctx, MBEDTLS_AES_DECRYPT, in.size(), chain, in.data(), out.data());
    if (rc == 0) {
      // Every padding byte is checked, without an early exit on the first wrong one.
      size_t pad = out.back();
      unsigned bad = pad == 0 || pad > kBlock;
      // The last byte may be anything up to 255, so the loop is capped at one block and stays
      // inside the buffer. With a last byte of 12, the last twelve bytes must all be 12; with 200,
      // `bad` is already set and 16 bytes are still compared.
      size_t n = std::min(pad, kBlock);
      for (size_t i = 0; i < n; ++i) bad |= out[out.size() - 1 - i] != pad;
      if (bad)
        rc = -1;
      else
        out.resize(out.size() - pad);
    }
  }
  mbedtls_platform_zeroize(chain, sizeof chain);
  // Library errors and bad padding meet here, so both wipe the partly processed data and leave
  // `out` empty.
  if (rc != 0) {
    Cleanse(out.data(), out.size());
    out.clear();
    return false;
  }
  return true;
}

bool ConstantTimeEqual(const void* a, const void* b, size_t size) {
  // Volatile reads keep the compiler from leaving the loop early. Differences are only collected
  // with OR, so the time depends on `size` and not on the contents.
  const auto* x = static_cast<const volatile unsigned char*>(a);
  const auto* y = static_cast<const volatile unsigned char*>(b);
  unsigned char diff = 0;
  for (size_t i = 0; i < size; ++i) diff |= x[i] ^ y[i];
  return diff == 0;
}

void Cleanse(void* data, size_t size) { mbedtls_platform_zeroize(data, size); }

bool RandomBytes(std::span<uint8_t> out) {
  // getentropy gives at most 256 bytes a call.
  for (size_t done = 0; done < out.size();) {
    // A request for 600 bytes is served as 256, 256 and 88. A failure part way leaves the earlier
    // bytes filled in, so the buffer must be dropped then.
    size_t chunk = std::min<size_t>(out.size() - done, 256);
    if (getentropy(out.data() + done, chunk) != 0) return false;
    done += chunk;
  }
  return true;
}

}  // namespace sw::crypto
