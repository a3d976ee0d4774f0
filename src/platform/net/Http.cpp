/*
 * Looks up response headers, reads the content length and names the request methods. Lookups scan
 * the headers in arrival order, ignoring letter case, so the first of several duplicates wins.
 * ContentLength builds on them.
 */
#include "platform/net/Http.h"

#include <algorithm>
#include <cctype>

namespace sw {

std::string HttpResponse::GetHeader(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    // Sizes must match first, since std::equal reads as many characters from name as k has.
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(a) == std::tolower(b);
        }))
      return v;
  }
  return {};
}

bool HttpResponse::HasHeader(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(a) == std::tolower(b);
        }))
      return true;
  }
  return false;
}

std::optional<int64_t> HttpResponse::ContentLength() const {
  if (!HasHeader("Content-Length")) return std::nullopt;
  std::string v = GetHeader("Content-Length");
  if (v.empty() || v.size() > 19) return std::nullopt;
  int64_t n = 0;
  for (char c : v) {
    // Digits only: a sign, a blank or a list such as "5, 5" gives nullopt.
    if (c < '0' || c > '9') return std::nullopt;
    // "105" goes 1, 10, 105.
    n = n * 10 + (c - '0');
  }
  return n;
}

const char* HttpMethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Head:
      return "HEAD";
    case HttpMethod::Put:
      return "PUT";
    case HttpMethod::Delete:
      return "DELETE";
  }
  return "GET";
}

}  // namespace sw
