#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include "platform/net/Transfer.h"

namespace sw {
namespace {
struct ProgressRelay {
  net_detail::Transfer* transfer;
  const std::function<void(float)>* progress;
  float last = -1.0f;
};
}  // namespace

HttpResponse HttpClient::Send(const HttpRequest& request, const std::function<void(float)>& progress) {
  net_detail::Transfer transfer(request);
  std::string error;
  if (!transfer.Setup(error)) {
    transfer.FinishWithoutTransfer(error);
    return transfer.Response();
  }
  ProgressRelay relay{&transfer, &progress};
  if (progress) {
    // Chain our own reporter after the transfer's: it reads the percentage the transfer computed.
    curl_easy_setopt(transfer.Handle(), CURLOPT_XFERINFODATA, &relay);
    curl_easy_setopt(
        transfer.Handle(), CURLOPT_XFERINFOFUNCTION,
        +[](void* p, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
          auto* r = static_cast<ProgressRelay*>(p);
          r->transfer->OnProgress(total, now);
          float v = r->transfer->Progress();
          if (v != r->last) {
            r->last = v;
            try {
              (*r->progress)(v);
            } catch (...) {
              return 1;  // abort the transfer rather than let the error cross curl
            }
          }
          return 0;
        });
  }
  CURLcode code = curl_easy_perform(transfer.Handle());
  transfer.Finish(code);
  return transfer.Response();
}

HttpResponse HttpClient::Get(const std::string& url, double timeoutSeconds) {
  HttpRequest r;
  r.url = url;
  r.timeoutSeconds = timeoutSeconds;
  return Send(r);
}

HttpResponse HttpClient::Post(const std::string& url, std::string body, HttpHeaders headers,
                              double timeoutSeconds) {
  HttpRequest r;
  r.method = HttpMethod::Post;
  r.url = url;
  r.body = std::move(body);
  r.headers = std::move(headers);
  r.timeoutSeconds = timeoutSeconds;
  return Send(r);
}

}  // namespace sw
