#pragma once
// Requests answered inside the program instead of over the network (a backend built into the game).
// In the web build a registered handler is asked first by every request of WebRequest and HttpClient
// (WebRequestWeb.cpp, HttpClientWeb.cpp); nullopt lets the request go out as usual. The desktop's
// curl clients do not ask it.
#include <functional>
#include <optional>

#include "platform/net/Http.h"

namespace sw {

class InProcessRequests {
 public:
  using Handler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;
  // One handler at a time; an empty one removes it.
  static void SetHandler(Handler handler);
  // The handler's answer, or nullopt when there is none or it declines. Thread-safe.
  static std::optional<HttpResponse> Answer(const HttpRequest& request);
};

}  // namespace sw
