/*
 * Draws bytes from one generator and writes them as hex or GUID text; the vector form turns the
 * span form's false into an exception, which RandomHex and NewGuid pass on.
 */
#include "platform/formats/Random.h"

#include <stdexcept>

#include "platform/formats/Crypto.h"

namespace sw {

bool RandomBytes(std::span<uint8_t> out) { return crypto::RandomBytes(out); }

std::vector<uint8_t> RandomBytes(size_t count) {
  std::vector<uint8_t> out(count);
  if (!RandomBytes(std::span<uint8_t>(out))) throw std::runtime_error("the random generator failed");
  return out;
}

std::string RandomHex(size_t byteCount) {
  static const char* digits = "0123456789abcdef";
  auto bytes = RandomBytes(byteCount);
  std::string out;
  out.reserve(byteCount * 2);
  for (uint8_t b : bytes) {
    // High nibble first, so 0xA3 is written "a3".
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string NewGuid() {
  auto b = RandomBytes(16);
  // Only the top bits are forced: 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes 0xBF.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits, putting them at the text
    // positions IsGuid checks.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[b[i] >> 4]);
    out.push_back(digits[b[i] & 15]);
  }
  return out;
}

bool IsGuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace sw
