#pragma once
// The cryptographic primitives the archives and the stored secrets are built from, over the
// platform's library: OpenSSL on the desktop (Crypto.cpp), mbedtls in the web build (CryptoWeb.cpp).
// Both give the same bytes for the same input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sw::crypto {

// PBKDF2 with HMAC-SHA1 (RFC 8018) of the password's bytes; fills all of `out`.
bool Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, int iterations,
                    std::span<uint8_t> out);
// SHA-256 (FIPS 180-4) of `data`.
bool Sha256(std::span<const uint8_t> data, std::span<uint8_t, 32> out);
// HMAC-SHA256 (RFC 2104) of `data` under `key`.
bool HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data, std::span<uint8_t, 32> out);
// AES-256-CBC with PKCS#7 padding. Decrypting fails (and leaves `out` empty) on bad padding or a
// ciphertext that is not whole blocks.
bool Aes256Cbc(bool encrypt, std::span<const uint8_t, 32> key, std::span<const uint8_t, 16> iv,
               std::span<const uint8_t> in, std::vector<uint8_t>& out);
// Compares in time independent of where the bytes differ.
bool ConstantTimeEqual(const void* a, const void* b, size_t size);
// Overwrites key material so that the compiler cannot drop the write.
void Cleanse(void* data, size_t size);
// Bytes from the system's cryptographic generator; false when it failed.
bool RandomBytes(std::span<uint8_t> out);

}  // namespace sw::crypto
