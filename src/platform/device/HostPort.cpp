/*
 * Splits an http or https address into host and port, peeling off the scheme, the path, the user
 * part and finally the port.
 */
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/device/Connectivity.h"

namespace sw {

bool SplitHostPort(const std::string& url, std::string& host, int& port) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  std::string s = url.substr(0, scheme);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  if (s != "http" && s != "https") return false;
  port = s == "https" ? 443 : 80;
  std::string rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  size_t at = rest.rfind('@');
  // Done before the search for ':', because a user part may hold a colon of its own.
  if (at != std::string::npos) rest = rest.substr(at + 1);
  std::string portText;
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    host = rest.substr(1, close - 1);
    if (close + 1 < rest.size() && rest[close + 1] == ':') portText = rest.substr(close + 2);
  } else {
    size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string::npos) portText = rest.substr(colon + 1);
  }
  if (!portText.empty()) {
    // At most five digits keeps stoi within int; the range check then rejects values such as
    // 70000.
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(portText);
    if (port <= 0 || port > 65535) return false;
  }
  return !host.empty();
}

}  // namespace sw
