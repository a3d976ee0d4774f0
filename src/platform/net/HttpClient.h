#pragma once
// Blocking HTTP for background threads (the publisher SDK's senders): each call runs one request to
// its end on the calling thread. Safe to call from several threads at once. Never on the main thread
// in game code: it would hold up the update. A request to an origin with an in-process backend
// (platform/net/InProcess.h) is answered by its handler on the calling thread.
#include <functional>

#include "platform/net/Http.h"

namespace sw {

class HttpClient {
 public:
  // Runs the request; `progress` (percent) is called on this thread as data arrives. `stop` is asked
  // while the request runs (as data moves, and about once a second while nothing does): true
  // abandons it, which then fails with the error "Request stopped".
  static HttpResponse Send(const HttpRequest& request, const std::function<void(float)>& progress = {},
                           const std::function<bool()>& stop = {});
  static HttpResponse Get(const std::string& url, double timeoutSeconds = 60.0);
  static HttpResponse Post(const std::string& url, std::string body, HttpHeaders headers = {},
                           double timeoutSeconds = 60.0, const std::function<bool()>& stop = {});
};

}  // namespace sw
