#pragma once
// Cryptographic random bytes and v4 GUIDs, all from one source (the system's cryptographic generator, see
// Crypto.h), so salts, IVs and identifiers are unpredictable.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sw {

// Fills `out` with random bytes; false only when the generator failed (never leaves weak bytes).
bool RandomBytes(std::span<uint8_t> out);
// `count` random bytes; throws std::runtime_error when the generator fails.
std::vector<uint8_t> RandomBytes(size_t count);
// `byteCount` random bytes written as lowercase hex.
std::string RandomHex(size_t byteCount);
// A random (version 4, RFC 4122 variant) GUID, lowercase, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string NewGuid();
// True when `text` has the form of a GUID (any version), either letter case.
bool IsGuid(std::string_view text);

}  // namespace sw
