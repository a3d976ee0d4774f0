#pragma once
// Internal to the net folder of the web build: one request over the browser's fetch (emscripten's
// fetch API), shared by WebRequest (asynchronous, main thread) and HttpClient (blocking, workers).
#include <functional>
#include <memory>

#include "platform/net/Http.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>
#endif

namespace sw::net_detail {

// Fills the response from a finished fetch; a download's body goes to a temporary file beside its
// target and is renamed into place only when complete. Shared by both callers.
struct FetchResult {
  long status = 0;
  std::string statusText;
  std::string rawHeaders;  // "Name: value\r\n" lines
  std::string body;
  bool isAborted = false;
  bool isTimedOut = false;
};
HttpResponse MakeResponse(const HttpRequest& request, FetchResult result);

#ifdef __EMSCRIPTEN__
// What a finished fetch brought: status, headers and body. A fetch that ended with no status after
// most of its time-out (sent at `sentAtMs`, emscripten_get_now's clock) timed out; the browser tells
// a time-out from any other failure in no other way.
inline FetchResult ReadFetch(emscripten_fetch_t* fetch, double sentAtMs, double timeoutSeconds) {
  FetchResult result;
  result.status = fetch->status;
  result.statusText = fetch->statusText;
  if (size_t n = emscripten_fetch_get_response_headers_length(fetch)) {
    result.rawHeaders.resize(n + 1);
    emscripten_fetch_get_response_headers(fetch, result.rawHeaders.data(), n + 1);
    result.rawHeaders.resize(n);
  }
  if (fetch->data && fetch->numBytes > 0)
    result.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
  result.isTimedOut = fetch->status == 0 && timeoutSeconds > 0 &&
                      emscripten_get_now() - sentAtMs >= timeoutSeconds * 1000 * 0.95;
  return result;
}
#endif

// The request's limits checked before anything is sent; empty when it may go.
std::string CheckRequest(const HttpRequest& request);

}  // namespace sw::net_detail
