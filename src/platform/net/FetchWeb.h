#pragma once
// Internal to the net folder of the web build: one request over the browser's fetch (emscripten's
// fetch API), shared by WebRequest (asynchronous, main thread) and HttpClient (blocking, workers).
#include <functional>
#include <memory>

#include "platform/net/Http.h"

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

// The request's limits checked before anything is sent; empty when it may go.
std::string CheckRequest(const HttpRequest& request);

}  // namespace sw::net_detail
