/*
 * Fetches configuration values as JSON over HTTP and keeps them in two sets: fetched, filled by a
 * successful answer, and active, which the getters read. FetchAsync answers from the cache age or
 * the throttle, or starts a WebRequest; ActivateAsync then copies fetched into active, so new
 * values stay unseen until the caller asks for them. All methods share one static State without a
 * lock, so they belong on the thread that pumps the web requests, where the fetch callbacks run
 * too.
 */
#include "platform/remote/RemoteConfigClient.h"

#include <charconv>
#include <locale>
#include <memory>
#include <sstream>

#include "platform/Log.h"
#include "platform/formats/JsonRecord.h"
#include "platform/net/WebRequest.h"

namespace sw {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

struct State {
  std::string address;
  Values fetched;
  Values active;
  bool hasUnactivated = false;
  RemoteConfigInfo info;
  std::shared_ptr<WebRequest> running;
  // The cache age is measured on the steady clock, so changing the system time does not make
  // values look older or newer.
  std::chrono::steady_clock::time_point lastFetchSteady{};
  bool hasFetched = false;
};

State& S() {
  static State state;
  return state;
}

// Values are texts; numbers and booleans a hand-written file may hold are kept as their JSON text.
std::optional<Values> ParseValues(const std::string& body) {
  auto json = ParseJson(body);
  if (!json || !json->is_object()) return std::nullopt;
  const Json* values = &*json;
  // Accepts both layouts: with a "values" member only that object is read, otherwise the whole
  // document is the set. {"values":{"a":1,"b":"x","c":null}} gives a as the text 1 and b as x, and
  // leaves c out.
  if (auto it = json->find("values"); it != json->end()) {
    if (!it->is_object()) return std::nullopt;
    values = &*it;
  }
  Values out;
  for (auto it = values->begin(); it != values->end(); ++it) {
    if (it->is_string())
      out[it.key()] = it->get<std::string>();
    else if (!it->is_null())
      out[it.key()] = it->dump();
  }
  return out;
}

double RetryAfterSeconds(const HttpResponse& r) {
  std::string text = r.GetHeader("Retry-After");
  double seconds = 0;
#if __cpp_lib_to_chars >= 201611L
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  bool ok = ec == std::errc();
#else
  // A standard library without floating-point from_chars (the web build's): the same, through a
  // stream in the classic locale.
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  bool ok = !text.empty() && static_cast<bool>(in >> seconds);
#endif
  // Also covers a missing header and the date form of Retry-After, neither of which reads as a
  // number.
  if (!ok || seconds < 0) return 60;  // a throttle without a readable period: one minute
  return seconds;
}

}  // namespace

void RemoteConfigClient::SetAddress(std::string url) { S().address = std::move(url); }
std::string RemoteConfigClient::Address() { return S().address; }

void RemoteConfigClient::FetchAsync(double cacheAgeSeconds, FetchFn done) {
  auto& s = S();
  // Holds its own copy of done, as it may run long after FetchAsync has returned.
  auto finish = [done](RemoteTaskOutcome outcome, std::string error) {
    if (!done) return;
    try {
      done(RemoteFetchTask{outcome, std::move(error)});
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Remote configuration callback failed: ") + e.what());
    }
  };
  auto now = std::chrono::system_clock::now();
  // Tested before the throttle, so values that are fresh enough still complete during one. With an
  // age of 3600, a fetch 600 seconds ago completes here at once, before FetchAsync returns; an age
  // of 0 always goes on.
  if (s.hasFetched && cacheAgeSeconds > 0 &&
      std::chrono::steady_clock::now() - s.lastFetchSteady < std::chrono::duration<double>(cacheAgeSeconds)) {
    s.info.lastFetchStatus = RemoteFetchStatus::Success;
    return finish(RemoteTaskOutcome::Completed, {});
  }
  if (now < s.info.throttledEndTime) {
    s.info.lastFetchStatus = RemoteFetchStatus::Throttled;
    return finish(RemoteTaskOutcome::Faulted, "fetch throttled");
  }
  if (s.address.empty()) {
    s.info.lastFetchStatus = RemoteFetchStatus::Failure;
    return finish(RemoteTaskOutcome::Faulted, "no remote configuration address is set");
  }
  // The older fetch reports through its own done in a later pump, when running already points to
  // the new request.
  if (s.running) s.running->Abort();
  s.info.lastFetchStatus = RemoteFetchStatus::Pending;
  auto request = WebRequest::Get(s.address);
  s.running = request;
  // A strong pointer would make the request own a callback that owns the request, a cycle that
  // lasts until delivery.
  std::weak_ptr<WebRequest> self = request;
  request->SetTimeout(30);
  request->OnSuccess([self, finish](const HttpResponse& r) {
    auto& st = S();
    // Clears running only if it still is this request; a replaced one must not wipe out its
    // successor.
    if (st.running == self.lock()) st.running.reset();
    auto values = ParseValues(r.body);
    if (!values) {
      st.info.lastFetchStatus = RemoteFetchStatus::Failure;
      return finish(RemoteTaskOutcome::Faulted, "the remote configuration answer is not a JSON object");
    }
    st.fetched = std::move(*values);
    st.hasUnactivated = true;
    st.hasFetched = true;
    st.lastFetchSteady = std::chrono::steady_clock::now();
    st.info.fetchTime = std::chrono::system_clock::now();
    st.info.lastFetchStatus = RemoteFetchStatus::Success;
    finish(RemoteTaskOutcome::Completed, {});
  });
  request->OnFailure([self, finish](const HttpResponse& r) {
    auto& st = S();
    if (st.running == self.lock()) st.running.reset();
    if (r.error == "Request aborted") {
      st.info.lastFetchStatus = RemoteFetchStatus::Failure;
      return finish(RemoteTaskOutcome::Canceled, {});
    }
    if (r.status == 429) {
      // A Retry-After of 120 blocks new requests for two minutes; until then FetchAsync faults
      // without using the network, unless the cache answers.
      st.info.lastFetchStatus = RemoteFetchStatus::Throttled;
      st.info.throttledEndTime =
          std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                 std::chrono::duration<double>(RetryAfterSeconds(r)));
    } else {
      st.info.lastFetchStatus = RemoteFetchStatus::Failure;
    }
    finish(RemoteTaskOutcome::Faulted, r.error);
  });
  request->Send();
}

void RemoteConfigClient::CancelFetch() {
  if (S().running) S().running->Abort();
}

// Runs done before returning. It gets true when an answer has arrived since the last activation,
// even one with equal values, and false on a second call in a row.
void RemoteConfigClient::ActivateAsync(std::function<void(bool)> done) {
  auto& s = S();
  bool changed = s.hasUnactivated;
  if (changed) {
    s.active = s.fetched;
    s.hasUnactivated = false;
  }
  if (!done) return;
  try {
    done(changed);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Remote configuration callback failed: ") + e.what());
  }
}

std::string RemoteConfigClient::GetValue(std::string_view key) {
  auto& a = S().active;
  auto it = a.find(key);
  return it == a.end() ? std::string() : it->second;
}

// Tells a missing key from one with an empty text; GetValue returns an empty string for both.
bool RemoteConfigClient::HasValue(std::string_view key) { return S().active.find(key) != S().active.end(); }
std::map<std::string, std::string, std::less<>> RemoteConfigClient::ActiveValues() { return S().active; }
RemoteConfigInfo RemoteConfigClient::Info() { return S().info; }

void RemoteConfigClient::Reset() {
  auto& s = S();
  // Aborted first, because the engine holds its own reference: a request merely forgotten here
  // would finish later and fill the fresh state. The address is cleared too and must be set again
  // before the next fetch.
  if (s.running) s.running->Abort();
  s = State{};
}

}  // namespace sw
