#include <memory>
#include <mutex>

#include "platform/net/InProcess.h"

namespace sw {
namespace {
std::mutex gMutex;
std::shared_ptr<InProcessRequests::Handler> gHandler;
}  // namespace

void InProcessRequests::SetHandler(Handler handler) {
  std::lock_guard lock(gMutex);
  gHandler = handler ? std::make_shared<Handler>(std::move(handler)) : nullptr;
}

std::optional<HttpResponse> InProcessRequests::Answer(const HttpRequest& request) {
  std::shared_ptr<Handler> handler;
  {
    std::lock_guard lock(gMutex);
    handler = gHandler;
  }
  if (!handler) return std::nullopt;
  return (*handler)(request);  // outside the lock: a handler may take its time or register another
}

}  // namespace sw
