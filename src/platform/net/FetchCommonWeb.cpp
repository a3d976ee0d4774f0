/*
 * Checks a request's URL scheme and turns a finished browser fetch into an HttpResponse.
 * MakeResponse tests the outcomes in order (abort, time-out, no status, HTTP error, success) and
 * returns at the first that applies. Once a status exists isTransportOk is set, so a later size or
 * file failure leaves it true with isSuccess false.
 */
#include <algorithm>
#include <sstream>

#include "platform/formats/Files.h"
#include "platform/net/FetchWeb.h"

namespace sw::net_detail {

std::string CheckRequest(const HttpRequest& request) {
  if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0)
    return "only http:// and https:// addresses are fetched: " + request.url;
  return {};
}

HttpResponse MakeResponse(const HttpRequest& request, FetchResult result) {
  HttpResponse r;
  r.status = result.status;
  // Aborts and time-outs can also have status 0, so they are tested first to keep their own error
  // text.
  if (result.isAborted) {
    r.error = "Request aborted";
    return r;
  }
  if (result.isTimedOut) {
    r.error = "Request timed out";
    return r;
  }
  if (result.status == 0) {
    // The browser tells a page nothing more about a failed fetch (refused, unreachable, blocked by
    // its cross-origin rules).
    r.error = "the request could not be sent (network error or refused by the browser)";
    return r;
  }
  r.isTransportOk = true;
  std::istringstream lines(result.rawHeaders);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    // Only the first colon splits: "Host: a:80" gives "a:80".
    std::string value = line.substr(colon + 1);
    // For a value of blanks alone the search returns npos, and erase then empties it.
    value.erase(0, value.find_first_not_of(" \t"));
    r.headers.emplace_back(line.substr(0, colon), value);
  }
  if (r.status < 200 || r.status >= 300) {
    r.error = "HTTP " + std::to_string(r.status) + (result.statusText.empty() ? "" : " " + result.statusText);
    // An error body is kept in memory even for a download, so the target file stays untouched.
    r.body = std::move(result.body);
    return r;
  }
  if (request.method == HttpMethod::Head) {
    r.isSuccess = true;
    return r;
  }
  if (!request.downloadPath.empty()) {
    // A limit of 0 means none; a body of exactly the limit passes.
    if (request.maxDownloadBytes && result.body.size() > request.maxDownloadBytes) {
      r.error = "download larger than " + std::to_string(request.maxDownloadBytes) + " bytes";
      return r;
    }
    std::string error;
    if (!Files::WriteAtomic(request.downloadPath, std::string_view(result.body), &error)) {
      r.error = error;
      return r;
    }
    r.file = request.downloadPath;
    r.isSuccess = true;
    return r;
  }
  if (request.maxBodyBytes && result.body.size() > request.maxBodyBytes) {
    r.error = "response body larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    return r;
  }
  r.body = std::move(result.body);
  r.isSuccess = true;
  return r;
}

}  // namespace sw::net_detail
