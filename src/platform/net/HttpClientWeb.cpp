// Blocking HTTP in the web build: a synchronous fetch, which the browser allows only off its main
// thread (the SDK's senders run on workers). On the main thread the request fails at once rather
// than freeze the page.
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <cstring>
#include <vector>

#include "platform/net/FetchWeb.h"
#include "platform/net/HttpClient.h"
#include "platform/net/InProcess.h"

namespace sw {

// Each early return after the in-process attempt gives back a response with only `error` filled
// in. Once the fetch has begun, `stop` is not asked again, and `progress` is called at most once,
// with 100 after a success.
HttpResponse HttpClient::Send(const HttpRequest& request, const std::function<void(float)>& progress,
                              const std::function<bool()>& stop) {
  if (auto answered = InProcessTransport::Send(request, stop)) {
    if (progress && answered->isSuccess) progress(100.0f);
    return *answered;
  }
  HttpResponse failed;
  if (std::string error = net_detail::CheckRequest(request); !error.empty()) {
    failed.error = error;
    return failed;
  }
  if (emscripten_is_main_browser_thread()) {
    failed.error = "a blocking request cannot run on the page's main thread";
    return failed;
  }
  if (stop && stop()) {
    failed.error = "Request stopped";
    return failed;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  // The init call zeroed the struct, so copying at most one byte less than the array holds leaves
  // a terminating null.
  std::strncpy(attr.requestMethod, HttpMethodName(request.method), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
  // In milliseconds: 1.5 seconds becomes 1500. Zero or a negative time passes 0, which means no
  // timeout.
  attr.timeoutMSecs = request.timeoutSeconds > 0 ? static_cast<uint32_t>(request.timeoutSeconds * 1000) : 0;
  // Holds name, value, name, value in turn. It is filled completely before any pointer is taken,
  // because a later push_back could move the strings and leave the c_str() pointers dangling.
  std::vector<std::string> store;
  for (const auto& [name, value] : request.headers) store.push_back(name), store.push_back(value);
  std::vector<const char*> headers;
  for (const auto& s : store) headers.push_back(s.c_str());
  // The fetch finds the end of the list by this null; without headers it is the only entry.
  headers.push_back(nullptr);
  attr.requestHeaders = headers.data();
  if (!request.body.empty()) {
    // Only a pointer is passed. The call is synchronous, so `request` outlives the use of its
    // body.
    attr.requestData = request.body.data();
    attr.requestDataSize = request.body.size();
  }
  double start = emscripten_get_now();
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, request.url.c_str());
  if (!fetch) {
    failed.error = "the browser refused the request";
    return failed;
  }
  // Closing frees the fetch and the data it holds, so the result has to be read out first.
  net_detail::FetchResult result = net_detail::ReadFetch(fetch, start, request.timeoutSeconds);
  emscripten_fetch_close(fetch);
  HttpResponse response = net_detail::MakeResponse(request, std::move(result));
  if (progress && response.isSuccess) progress(100.0f);
  return response;
}

HttpResponse HttpClient::Get(const std::string& url, double timeoutSeconds) {
  HttpRequest r;
  r.url = url;
  r.timeoutSeconds = timeoutSeconds;
  return Send(r);
}

HttpResponse HttpClient::Post(const std::string& url, std::string body, HttpHeaders headers,
                              double timeoutSeconds, const std::function<bool()>& stop) {
  HttpRequest r;
  r.method = HttpMethod::Post;
  r.url = url;
  r.body = std::move(body);
  r.headers = std::move(headers);
  r.timeoutSeconds = timeoutSeconds;
  return Send(r, {}, stop);
}

}  // namespace sw
