// The filter every log line passes (platform/LogFilter): lines quote outside text (server answers,
// file names, errors), so any bytes may reach it. Whatever comes before them, a token given as
// `token=...` and a device id given as a JSON member never come out in clear, and no line grows by
// more than the marks put in.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/LogFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string clean = sw::LogFilter::Clean(text);
  if (clean.size() > text.size() * 16 + 64) sw::fuzz::Broken("a line grew far beyond its marks");
  const std::string token = "Q7tokenvalue9Z", device = "D3v1c3Id0123456";
  // Unless the input says them itself (tags taken out, "Q7tok<b>envalue9Z" says the token).
  std::string plain = sw::LogFilter::StripRichText(text);
  if (plain.find(token) != std::string::npos || plain.find(device) != std::string::npos) return 0;
  std::string planted = sw::LogFilter::Clean(text + " token=" + token + " {\"deviceId\":\"" + device + "\"}");
  if (planted.find(token) != std::string::npos) sw::fuzz::Broken("a token after the input stayed in clear");
  if (planted.find(device) != std::string::npos)
    sw::fuzz::Broken("a device id after the input stayed in clear");
  return 0;
}
