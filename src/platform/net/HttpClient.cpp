/*
 * Runs one HTTP request to its end on the calling thread. Send first offers it to an in-process
 * handler; when none answers, it sets up a Transfer, runs curl's blocking easy_perform and lets
 * Finish turn the result code into the response. A ProgressRelay on Send's stack links curl's
 * progress callback to the caller's functions. Get and Post fill a request and go through Send.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include "platform/net/CurlLibrary.h"
#include "platform/net/InProcess.h"
#include "platform/net/Transfer.h"

namespace sw {
namespace {
struct ProgressRelay {
  net_detail::Transfer* transfer;
  const std::function<void(float)>* progress;
  const std::function<bool()>* stop;
  // Starts below the real range of 0 to 100, so the first callback reports even a 0.
  float last = -1.0f;
  bool stopped = false;
};
}  // namespace

HttpResponse HttpClient::Send(const HttpRequest& request, const std::function<void(float)>& progress,
                              const std::function<bool()>& stop) {
  if (auto answered = InProcessTransport::Send(request, stop)) {
    if (progress && answered->isSuccess) progress(100.0f);
    return *answered;
  }
  net_detail::Transfer transfer(request);
  std::string error;
  if (!transfer.Setup(error)) {
    transfer.FinishWithoutTransfer(error);
    return transfer.Response();
  }
  // Setup may have opened the download's temporary file by now; FinishWithoutTransfer closes and
  // removes it.
  if (stop && stop()) {
    transfer.FinishWithoutTransfer("Request stopped");
    return transfer.Response();
  }
  ProgressRelay relay{&transfer, &progress, &stop};
  if (progress || stop) {
    // Chain our own reporter after the transfer's: it reads the percentage the transfer computed.
    net_detail::Curl()->easy_setopt(transfer.Handle(), CURLOPT_XFERINFODATA, &relay);
    net_detail::Curl()->easy_setopt(
        transfer.Handle(), CURLOPT_XFERINFOFUNCTION,
        +[](void* p, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
          auto* r = static_cast<ProgressRelay*>(p);
          // This callback has replaced the one Setup installed, so it must feed the transfer
          // itself or Progress() would not move.
          r->transfer->OnProgress(total, now);
          try {
            if (*r->stop && (*r->stop)()) {
              r->stopped = true;
              return 1;
            }
            float v = r->transfer->Progress();
            if (*r->progress && v != r->last) {
              r->last = v;
              (*r->progress)(v);
            }
          } catch (...) {
            return 1;  // abort the transfer rather than let the error cross curl
          }
          return 0;
        });
  }
  CURLcode code = net_detail::Curl()->easy_perform(transfer.Handle());
  // A stop and an exception from a caller's function both make curl return its abort code. The
  // flag tells them apart: only a stop gets the fixed error text, the other goes through Finish.
  if (relay.stopped) {
    transfer.FinishWithoutTransfer("Request stopped");
    return transfer.Response();
  }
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
