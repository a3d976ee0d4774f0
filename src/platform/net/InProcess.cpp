/*
 * Answers HTTP requests from handlers inside the process, looked up by origin. The
 * InProcessTransport methods share one map guarded by a mutex, whose keys come from OriginOf, so
 * letter case does not matter. Send finds the handler, checks the request against the limits,
 * parses the address, calls the handler outside the lock and shapes its answer into an
 * HttpResponse, with WriteDownload putting a download on disk. An empty optional tells the caller
 * that no handler took the address; a failure after the lookup is a response with an error.
 */
#include "platform/net/InProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "platform/formats/Files.h"

namespace sw {
namespace {

struct Registry {
  std::mutex mutex;
  // Shared ownership lets a running Send keep its handler alive while another thread replaces or
  // removes the entry.
  std::map<std::string, std::shared_ptr<const InProcessTransport::Handler>> handlers;
};

Registry& R() {
  static Registry* registry = new Registry;  // never destroyed: senders may run during exit
  return *registry;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "http://host[:port]" of an address, lower case; empty when it has no such start. `rest` gets what
// follows (path, query, fragment).
std::string OriginOf(std::string_view url, std::string_view* rest = nullptr) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string s = Lower(url.substr(0, scheme));
  if (s != "http" && s != "https") return {};
  size_t start = scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = url.size();
  std::string_view authority = url.substr(start, end - start);
  if (authority.empty()) return {};
  for (char c : authority) {
    bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':';
    if (!ok) return {};  // user names, brackets and anything odd never name an in-process backend
  }
  if (rest) *rest = url.substr(end);
  return s + "://" + Lower(authority);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes in a single pass, so "%2541" yields "%41" and not "A". An escape that is cut
// short or has a non-hex digit stays as written. `plusIsBlank` is for query text; in a path a plus
// sign is an ordinary character.
std::string Decode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (plusIsBlank && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

bool HasLineBreak(std::string_view s) {
  // The explicit length 3 keeps the null byte in the set; without it the view would end before
  // that byte.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

const char* ReasonOf(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    default:
      return "";
  }
}

HttpResponse Failed(std::string error) {
  HttpResponse r;
  r.error = std::move(error);
  return r;
}

// Writes the answer's body to a temporary file beside `target` and renames it into place.
bool WriteDownload(const InProcessAnswer& answer, const std::filesystem::path& target,
                   const std::function<bool()>& stop, std::string& error) {
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::filesystem::path temp = Files::TempPathBeside(target);
  // O_EXCL and O_NOFOLLOW make the open fail when something already has this name, a symbolic link
  // included, instead of writing into it.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = "cannot create " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  auto writeAll = [fd](const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::write(fd, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  };
  bool ok = true;
  bool stopped = false;
  if (answer.file.empty()) {
    ok = writeAll(answer.body.data(), answer.body.size());
  } else {
    std::ifstream in(answer.file, std::ios::binary);
    ok = static_cast<bool>(in);
    char buffer[64 * 1024];
    // A read that reaches the end sets the stream's fail state, but gcount still gives the bytes
    // that arrived, so they are written before the loop ends. A 100 KiB file takes one read of 64
    // KiB and one of 36 KiB.
    while (ok && in) {
      if (stop && stop()) {
        stopped = true;
        break;
      }
      in.read(buffer, sizeof buffer);
      ok = writeAll(buffer, static_cast<size_t>(in.gcount()));
    }
    // Reaching the end also fails the stream, so only bad() shows a real read error.
    if (ok && in.bad()) ok = false;
  }
  if (!stopped && !ok) error = "cannot write " + temp.string() + ": " + std::strerror(errno);
  // Flushed before the rename, so a write error that shows up late still keeps the file from
  // taking the target's name.
  ok = ok && !stopped && ::fsync(fd) == 0;
  // close stands on the left so that it runs even when `ok` is already false.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    error = "cannot move the download into " + target.string() + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    if (stopped) error = "Request stopped";
    if (error.empty()) error = "cannot write " + temp.string() + ": " + std::strerror(errno);
  }
  return ok;
}

}  // namespace

std::string InProcessRequest::Header(std::string_view name) const {
  std::string wanted = Lower(name);
  for (const auto& [k, v] : headers)
    if (Lower(k) == wanted) return v;
  return {};
}

bool InProcessTransport::Register(const std::string& origin, Handler handler) {
  std::string_view rest;
  std::string key = OriginOf(origin, &rest);
  if (key.empty() || !rest.empty() || !handler) return false;
  auto& r = R();
  std::lock_guard lock(r.mutex);
  // Puts a new object in place instead of assigning to the old one, which a running Send may still
  // be calling.
  r.handlers[key] = std::make_shared<const Handler>(std::move(handler));
  return true;
}

void InProcessTransport::Unregister(const std::string& origin) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.handlers.erase(OriginOf(origin));
}

void InProcessTransport::Reset() {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.handlers.clear();
}

bool InProcessTransport::Handles(std::string_view url) {
  std::string key = OriginOf(url);
  if (key.empty()) return false;
  auto& r = R();
  std::lock_guard lock(r.mutex);
  return r.handlers.count(key) > 0;
}

std::optional<HttpResponse> InProcessTransport::Send(const HttpRequest& request,
                                                     const std::function<bool()>& stop) {
  std::string_view rest;
  std::string key = OriginOf(request.url, &rest);
  if (key.empty()) return std::nullopt;
  std::shared_ptr<const Handler> handler;
  {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto it = r.handlers.find(key);
    if (it == r.handlers.end()) return std::nullopt;
    // Copied out so that the lock is released before the handler runs: it may take long, or call
    // back into this class, which would lock the same mutex again.
    handler = it->second;
  }

  // The request as a server would read it, within the limits.
  if (request.url.size() > kMaxUrlBytes) return Failed("the address is longer than 8 KiB");
  if (HasLineBreak(request.url)) return Failed("the address contains a line break");
  if (request.headers.size() > kMaxHeaders) return Failed("more than 100 headers");
  for (const auto& [name, value] : request.headers)
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
      return Failed("invalid header name or value");
  if (request.body.size() > kMaxRequestBodyBytes) return Failed("the request body is larger than 16 MiB");
  InProcessRequest in;
  in.method = request.method;
  // The fragment is cut first, then the query: "/a?x=1#t" gives the target "/a?x=1" and the path
  // "/a". Without a '#', find returns npos and substr keeps the whole rest.
  std::string_view target = rest.substr(0, rest.find('#'));
  std::string_view path = target.substr(0, target.find('?'));
  in.path = path.empty() ? "/" : Decode(path, false);
  if (size_t q = target.find('?'); q != std::string_view::npos) {
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
      std::string_view pair = query.substr(0, query.find('&'));
      // Cuts one pair and its '&' off the front; the min covers the last pair, which has no '&'
      // behind it. "a=1&&b" gives a with "1", an empty pair that is skipped, and b with an empty
      // value.
      query.remove_prefix(std::min(query.size(), pair.size() + 1));
      if (pair.empty()) continue;
      if (in.query.size() == kMaxQueryValues) return Failed("more than 64 query values");
      size_t eq = pair.find('=');
      // Split before decoding, so an escaped '&' or '=' stays inside its name or value.
      in.query.emplace_back(Decode(pair.substr(0, eq), true),
                            eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1), true));
    }
  }
  in.headers = request.headers;
  if (request.method == HttpMethod::Post || request.method == HttpMethod::Put) in.body = request.body;
  if (stop && stop()) return Failed("Request stopped");

  InProcessAnswer answer;
  try {
    answer = (*handler)(in);
  } catch (const std::exception& e) {
    return Failed(std::string("the in-process backend failed: ") + e.what());
  } catch (...) {
    return Failed("the in-process backend failed");
  }

  HttpResponse response;
  response.status = answer.status;
  response.headers = answer.headers;
  uint64_t size = answer.body.size();
  if (!answer.file.empty()) {
    std::error_code ec;
    size = std::filesystem::file_size(answer.file, ec);
    if (ec) return Failed("cannot read " + answer.file.string());
  }
  response.headers.emplace_back("Content-Length", std::to_string(size));
  const bool success = answer.status >= 200 && answer.status < 300;
  // A HEAD keeps the Content-Length of the body it would have had, but is spared the size cap and
  // gets no body.
  if (request.method != HttpMethod::Head) {
    const bool download = !request.downloadPath.empty();
    const uint64_t cap = download ? request.maxDownloadBytes : request.maxBodyBytes;
    if (cap > 0 && size > cap) return Failed("response larger than " + std::to_string(cap) + " bytes");
    if (download) {
      // As over the network, only a complete 2xx answer becomes the file.
      if (success) {
        std::string error;
        if (!WriteDownload(answer, request.downloadPath, stop, error)) {
          if (error == "Request stopped") return Failed(error);
          // The answer itself did arrive, so the transport counts as fine while isSuccess stays
          // false. A stop is reported as a plain failure instead.
          response.isTransportOk = true;
          response.error = error;
          return response;
        }
        response.file = request.downloadPath;
      }
    } else if (!answer.file.empty()) {
      auto bytes = Files::ReadBytes(answer.file);
      if (!bytes) return Failed("cannot read " + answer.file.string());
      response.body.assign(bytes->begin(), bytes->end());
    } else {
      response.body = std::move(answer.body);
    }
  }
  response.isTransportOk = true;
  response.isSuccess = success;
  // A 404 reads "HTTP/1.1 404 Not Found"; a status that ReasonOf does not list, such as 418, reads
  // "HTTP/1.1 418".
  if (!success) {
    std::string reason = ReasonOf(answer.status);
    response.error = "HTTP/1.1 " + std::to_string(answer.status) + (reason.empty() ? "" : " " + reason);
  }
  return response;
}

}  // namespace sw
