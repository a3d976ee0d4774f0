#pragma once
// The HTTP server with a lingering close. A request refused at its headers (a body over the route's
// limit, no length, a bad token header) is answered without its body being read; closing a socket
// with unread bytes makes the kernel send a reset, and a client still sending (or one that sent the
// whole body before reading) then sees a broken connection instead of the answer. So after each
// answer the server stops writing, then reads and throws away what the client still sends, up to a
// bound, before it closes. One request per connection, as the server is configured anyway.
#include <httplib.h>

#include <cstddef>

namespace sw::server {

class LingeringServer : public httplib::Server {
 public:
  // At most this much is read and thrown away after an answer...
  static constexpr size_t kDiscardBytes = 16u << 20;
  // ...for at most this long, and never more than a second after the client last sent anything.
  static constexpr int kDiscardSeconds = 10;

 private:
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace sw::server
