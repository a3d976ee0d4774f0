#include "LingeringServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace sw::server {
namespace {

// Waits until `sock` can be read (or written) for at most `ms`; false on a time-out or an error.
bool WaitFor(int sock, short events, int ms) {
  pollfd p{sock, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

std::string AddressText(const sockaddr_storage& a, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  return text;
}

// A connection's socket with the server's read and write time limits, reading through a buffer
// (the request parser asks for one byte at a time).
class SocketStream : public httplib::Stream {
 public:
  SocketStream(int sock, int readMs, int writeMs) : sock_(sock), readMs_(readMs), writeMs_(writeMs) {}
  bool is_readable() const override { return start_ < end_ || WaitFor(sock_, POLLIN, readMs_); }
  bool is_writable() const override { return WaitFor(sock_, POLLOUT, writeMs_); }
  ssize_t read(char* ptr, size_t size) override {
    if (start_ == end_) {
      if (!WaitFor(sock_, POLLIN, readMs_)) return -1;
      ssize_t n;
      do n = ::recv(sock_, buffer_, sizeof buffer_, 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      start_ = 0;
      end_ = static_cast<size_t>(n);
    }
    size_t n = std::min(size, end_ - start_);
    std::copy_n(buffer_ + start_, n, ptr);
    start_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) ip = AddressText(a, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) ip = AddressText(a, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  int sock_, readMs_, writeMs_;
  char buffer_[4096];
  size_t start_ = 0, end_ = 0;
};

}  // namespace

bool LingeringServer::process_and_close_socket(socket_t sock) {
  auto ms = [](time_t s, time_t us) { return static_cast<int>(s * 1000 + us / 1000); };
  bool ok = false;
  // The request must start within the keep-alive time; the wait is cut short by a stop.
  bool started = false;
  for (int waited = 0; waited <= ms(keep_alive_timeout_sec_, 0) && svr_sock_ != INVALID_SOCKET; waited += 100)
    if ((started = WaitFor(sock, POLLIN, 100))) break;
  if (started) {
    SocketStream stream(sock, ms(read_timeout_sec_, read_timeout_usec_),
                        ms(write_timeout_sec_, write_timeout_usec_));
    bool closed = false;
    ok = process_request(stream, true, closed, [](httplib::Request&) {});
    // The answer is complete: the client sees its end, and anything it still sends is read and
    // dropped, so the close below finds nothing unread and sends no reset.
    ::shutdown(sock, SHUT_WR);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kDiscardSeconds);
    size_t discarded = 0;
    char scrap[16384];
    while (discarded < kDiscardBytes && std::chrono::steady_clock::now() < until &&
           svr_sock_ != INVALID_SOCKET && WaitFor(sock, POLLIN, 1000)) {
      ssize_t n = ::recv(sock, scrap, sizeof scrap, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the client closed too, or the connection broke
      discarded += static_cast<size_t>(n);
    }
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace sw::server
