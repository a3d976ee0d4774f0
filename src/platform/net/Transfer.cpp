/*
 * Carries one HTTP request through a curl easy handle and collects the outcome in an HttpResponse.
 * Setup must succeed before the handle is run; curl then calls the thunks, which lead to OnBody,
 * OnHeader and OnProgress. Afterwards Finish judges the result and renames a complete download
 * into place, while the other two Finish methods set the response without a curl result. An open
 * fd_ or a non-empty tempPath_ marks a download still pending, which the destructor clears up.
 */
#include "platform/net/Transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/formats/Files.h"
#include "platform/net/CurlLibrary.h"

namespace sw {

namespace net_detail {
namespace {

// The product is the byte count of this block. Any other return value makes curl abort the
// transfer, which is how OnBody refuses data.
size_t BodyThunk(char* data, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->OnBody(data, size * count);
}
size_t HeaderThunk(char* data, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->OnHeader(data, size * count);
}
int ProgressThunk(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
  static_cast<Transfer*>(self)->OnProgress(dlTotal, dlNow);
  return 0;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

// The loaded library; only asked for once Setup has loaded it (a handle or a header list exists).
const CurlLibrary& C() { return *Curl(); }

bool HasLineBreak(std::string_view s) {
  return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos ||
         s.find('\0') != std::string_view::npos;
}

}  // namespace

Transfer::Transfer(HttpRequest request) : request_(std::move(request)) {}

// Releases only what exists, so it also works after a Setup that failed half way. The handle goes
// before the header list, which it still points to.
Transfer::~Transfer() {
  if (easy_) C().easy_cleanup(easy_);
  if (headerList_) C().slist_free_all(headerList_);
  if (fd_ >= 0) ::close(fd_);
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

bool Transfer::Setup(std::string& error) {
  if (!Curl(&error)) return false;
  std::string lower = request_.url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
    error = "only http and https addresses are allowed";
    return false;
  }
  if (HasLineBreak(request_.url)) {
    error = "the address contains a line break";
    return false;
  }
  easy_ = C().easy_init();
  if (!easy_) {
    error = "the network library could not make a transfer";
    return false;
  }
  C().easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
  C().easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  // The check above sees only the first address; this one also holds redirects to http and https.
  C().easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  C().easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  C().easy_setopt(easy_, CURLOPT_MAXREDIRS, 5L);
  C().easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  C().easy_setopt(easy_, CURLOPT_USERAGENT, "Shelfwise/0.1");
  // curl writes its message here while the transfer runs, so the buffer must live as long as the
  // handle. The deleted copy operations keep it, and the `this` given to the callbacks, at a fixed
  // address.
  C().easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  // 0.25 seconds becomes 250. A negative time is raised to 0, which curl takes as no limit here
  // and as its own default for connecting below.
  C().easy_setopt(easy_, CURLOPT_TIMEOUT_MS,
                  static_cast<long>(std::max(0.0, request_.timeoutSeconds) * 1000));
  C().easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                  static_cast<long>(std::max(0.0, request_.connectTimeoutSeconds) * 1000));
  if (request_.lowSpeedBytesPerSecond > 0 && request_.lowSpeedSeconds > 0) {
    C().easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, request_.lowSpeedBytesPerSecond);
    // Rounded to whole seconds but at least 1: 2.6 gives 3, and 0.2 gives 1, where rounding alone
    // would give 0 and switch the check off.
    C().easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME,
                    std::max(1L, static_cast<long>(request_.lowSpeedSeconds + 0.5)));
  }
  if (uint64_t cap = BodyCap(); cap > 0)
    C().easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
  C().easy_setopt(easy_, CURLOPT_WRITEFUNCTION, BodyThunk);
  C().easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  C().easy_setopt(easy_, CURLOPT_HEADERFUNCTION, HeaderThunk);
  C().easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  C().easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, ProgressThunk);
  C().easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  C().easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);

  switch (request_.method) {
    case HttpMethod::Get:
      C().easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Head:
      C().easy_setopt(easy_, CURLOPT_NOBODY, 1L);
      break;
    case HttpMethod::Post:
    case HttpMethod::Put:
      C().easy_setopt(easy_, CURLOPT_POST, 1L);
      C().easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
      // curl does not copy these bytes, so request_.body must stay unchanged until the transfer
      // ends. The size set above lets the body contain null bytes.
      C().easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
      // A PUT runs as a POST with only the method word replaced, so it shares the body options
      // above.
      if (request_.method == HttpMethod::Put) C().easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case HttpMethod::Delete:
      C().easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }

  for (const auto& [name, value] : request_.headers) {
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) {
      error = "invalid header name or value";
      return false;
    }
    // curl drops "Name:" with nothing after it; "Name;" is its way to send an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList_ = C().slist_append(headerList_, line.c_str());
  }
  // Without this curl waits for a "100 Continue" before sending larger bodies.
  if (request_.method == HttpMethod::Post || request_.method == HttpMethod::Put)
    headerList_ = C().slist_append(headerList_, "Expect:");
  if (headerList_) C().easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

  if (!request_.downloadPath.empty()) {
    std::error_code ec;
    if (request_.downloadPath.has_parent_path())
      std::filesystem::create_directories(request_.downloadPath.parent_path(), ec);
    // The body goes to a temporary file beside the target, renamed into place once complete.
    tempPath_ = Files::TempPathBeside(request_.downloadPath);
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) {
      error = "cannot create " + tempPath_.string() + ": " + std::strerror(errno);
      // A file of this name, if there is one, was not created here, so the destructor must not
      // unlink it.
      tempPath_.clear();
      return false;
    }
  }
  return true;
}

uint64_t Transfer::BodyCap() const {
  // A HEAD has no body; its Content-Length describes the file and must not fail the request.
  if (request_.method == HttpMethod::Head) return 0;
  return request_.downloadPath.empty() ? request_.maxBodyBytes : request_.maxDownloadBytes;
}

size_t Transfer::OnBody(const char* data, size_t size) {
  if (fd_ >= 0) {
    // Counted here too: a chunked answer or one without a length passes curl's own check.
    if (request_.maxDownloadBytes > 0 && received_ + size > request_.maxDownloadBytes) {
      // Returning 0 makes curl stop with a write error; the flag lets Finish name the limit
      // instead. With a limit of 1000 and 900 received, a block of 200 is refused whole.
      isOverLimit_ = true;
      return 0;
    }
    received_ += size;
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd_, data + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return 0;  // curl reports a write error
      }
      done += static_cast<size_t>(n);
    }
    return size;
  }
  if (response_.body.size() + size > request_.maxBodyBytes) {
    isOverLimit_ = true;
    return 0;
  }
  response_.body.append(data, size);
  return size;
}

size_t Transfer::OnHeader(const char* data, size_t size) {
  std::string_view line(data, size);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response starts (after a redirect or a 100 Continue): only the last one counts.
    response_.headers.clear();
    statusLine_ = Trim(line);
    return size;
  }
  // Lines without a colon, such as the blank one that ends the headers, are passed over, and so
  // are headers past the first 1000. The full size is still returned, so the transfer goes on.
  size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0 && response_.headers.size() < 1000)
    response_.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  return size;
}

void Transfer::OnProgress(int64_t total, int64_t now) {
  // While the length is unknown total is 0 and the old percentage stays. 50 of 200 bytes gives 25.
  if (total > 0)
    progress_.store(std::clamp(static_cast<float>(100.0 * static_cast<double>(now) / total), 0.0f, 100.0f));
}

void Transfer::Finish(int code) {
  auto result = static_cast<CURLcode>(code);
  long status = 0;
  if (easy_) C().easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  response_.status = status;
  // curl returns CURLE_OK for a 404 as well, so transport and success are judged separately.
  response_.isTransportOk = result == CURLE_OK;
  response_.isSuccess = response_.isTransportOk && status >= 200 && status < 300;
  if (!response_.isTransportOk) {
    if (isOverLimit_ || result == CURLE_FILESIZE_EXCEEDED)
      response_.error = "response larger than " + std::to_string(BodyCap()) + " bytes";
    else
      response_.error = errorBuffer_[0] ? std::string(errorBuffer_) : std::string(C().easy_strerror(result));
  } else if (!response_.isSuccess) {
    response_.error = statusLine_.empty() ? "HTTP " + std::to_string(status) : statusLine_;
  }

  // The body of an error answer went into the temporary file too, so only a success is renamed;
  // otherwise the file is removed.
  if (fd_ >= 0) {
    bool isWritten = ::fsync(fd_) == 0;
    isWritten = ::close(fd_) == 0 && isWritten;
    fd_ = -1;
    if (response_.isSuccess && !isWritten) {
      response_.isSuccess = false;
      response_.error = "cannot write " + tempPath_.string() + ": " + std::strerror(errno);
    }
    if (response_.isSuccess) {
      if (::rename(tempPath_.c_str(), request_.downloadPath.c_str()) == 0) {
        response_.file = request_.downloadPath;
        // Cleared so that neither the cleanup below nor the destructor tries to unlink the moved
        // file's old name.
        tempPath_.clear();
      } else {
        response_.isSuccess = false;
        response_.error =
            "cannot move the download into " + request_.downloadPath.string() + ": " + std::strerror(errno);
      }
    }
    if (!tempPath_.empty()) {
      ::unlink(tempPath_.c_str());
      tempPath_.clear();
    }
  }
  // Covers an answer of unknown length, for which OnProgress had no total to work from.
  if (response_.isSuccess) progress_.store(100.0f);
}

void Transfer::FinishInProcess(HttpResponse response) {
  response_ = std::move(response);
  if (response_.isSuccess) progress_.store(100.0f);
}

void Transfer::FinishWithoutTransfer(std::string error) {
  // Drops headers and body received before a stop, so that only the error remains. The curl handle
  // and header list are kept until the destructor.
  response_ = HttpResponse{};
  response_.error = std::move(error);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace net_detail
}  // namespace sw
