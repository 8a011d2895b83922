/*
 * Provides loopback-only socket helpers for the update tests: a one-thread HTTP server, a listener
 * whose accept queue is already full, a free-port finder and a response builder. LocalHttpServer
 * binds a kernel-chosen port in its constructor and runs Serve on its own thread. Serve accepts
 * one client at a time, and HandleClient reads the request head, stores it under the mutex and
 * answers according to mode_. Every wait is bounded and re-checks Expired, so stop_ (set by the
 * destructor) or the lifetime deadline ends the thread after its current wait, and the destructor
 * joins it before closing the socket.
 */
#include "tests/update/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace zemblox::testing_support {

namespace {

// Length of each poll wait, which sets how quickly the loops notice Expired.
constexpr int kPollStepMs = 50;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

uint16_t BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

}  // namespace

std::string HttpResponse(const std::string& statusLine, const std::string& body,
                         const std::string& extraHeaders) {
  return statusLine + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// Binding port 0 lets the kernel choose a free port, and closing without listen leaves nothing
// answering on it; 0 is returned if the socket or bind fails.
uint16_t ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr = Loopback(0);
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) port = BoundPort(fd);
  close(fd);
  return port;
}

BusyListener::BusyListener() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(0);
  // A backlog of 0 keeps the accept queue as short as the kernel allows, so the few filler
  // connections below are enough to fill it.
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 0) != 0) {
    throw std::runtime_error("busy listener on 127.0.0.1");
  }
  port_ = BoundPort(listenFd_);
  addr = Loopback(port_);
  // Non-blocking connects return at once, and pending or complete, they take up the queue. A
  // filler whose socket call failed stays -1 and is skipped by the destructor.
  for (int& fd : fillers_) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);  // in progress is fine
  }
  // Let the first handshake land in the accept queue before anyone else knocks.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

BusyListener::~BusyListener() {
  for (int fd : fillers_) {
    if (fd >= 0) close(fd);
  }
  close(listenFd_);
}

LocalHttpServer::LocalHttpServer(ServerMode mode, std::string response, std::chrono::seconds lifetime)
    : mode_(mode), response_(std::move(response)), deadline_(std::chrono::steady_clock::now() + lifetime) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket");
  const int yes = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr = Loopback(0);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 8) != 0) {
    close(listenFd_);
    throw std::runtime_error("bind/listen on 127.0.0.1");
  }
  port_ = BoundPort(listenFd_);
  // The thread starts last, once listenFd_ and port_ are set, because Serve uses listenFd_
  // immediately.
  thread_ = std::thread([this] { Serve(); });
}

// stop_ must be set before the join, or Serve would run on until the deadline. The listening
// socket is closed only after the thread has stopped polling it.
LocalHttpServer::~LocalHttpServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  close(listenFd_);
}

std::string LocalHttpServer::lastRequest() const {
  std::lock_guard lock(mutex_);
  return lastRequest_;
}

bool LocalHttpServer::Expired() const {
  return stop_.load() || std::chrono::steady_clock::now() >= deadline_;
}

void LocalHttpServer::Serve() {
  while (!Expired()) {
    pollfd p{listenFd_, POLLIN, 0};
    // A timeout or a poll error just loops back to check Expired again.
    if (poll(&p, 1, kPollStepMs) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before the request is read, so a client that connects and sends nothing still
    // counts.
    ++connections_;
    HandleClient(fd);
    close(fd);
  }
}

void LocalHttpServer::HandleClient(int fd) {
  // Read the request head; the client sends no body with a GET.
  std::string request;
  char buf[4096];
  // Ends at the blank line closing the head, at 64 KiB, or on expiry. If the peer closes or errors
  // first, the function returns without updating lastRequest_.
  while (!Expired() && request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPollStepMs) <= 0) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<size_t>(n));
  }
  {
    std::lock_guard lock(mutex_);
    lastRequest_ = request;
  }

  // Sends everything or gives up when the client has gone or the server's time is up.
  auto sendAll = [&](const char* data, size_t size) {
    // Returns false on a send error and also when expiry leaves bytes unsent. MSG_NOSIGNAL turns a
    // closed peer into an error instead of SIGPIPE.
    while (size > 0 && !Expired()) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, kPollStepMs) <= 0) continue;
      const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return size == 0;
  };
  // True once the client has closed its end.
  auto clientGone = [&](int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    // Readable with recv giving 0 or an error means the client closed. Readable with data means it
    // is still there, and that data is discarded.
    return recv(fd, buf, sizeof buf, 0) <= 0;
  };

  const std::string okHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
  switch (mode_) {
    case ServerMode::Reply:
      sendAll(response_.data(), response_.size());
      break;
    case ServerMode::Silent:
      // Keeps the connection open without writing until the client closes or the server expires.
      while (!Expired() && !clientGone(kPollStepMs)) {
      }
      break;
    case ServerMode::Trickle:
      if (!sendAll(okHead.data(), okHead.size())) return;
      // Sends one '[' and then waits up to a second for the client to leave, sixty times, which
      // makes about a minute of body unless the lifetime ends first.
      for (int i = 0; i < 60 && !Expired(); ++i) {
        if (!sendAll("[", 1) || clientGone(1000)) return;
      }
      break;
    case ServerMode::Flood: {
      // The head has Connection: close and no Content-Length, so the body has no declared end. The
      // 80 chunks stop early only when sendAll fails or the server expires.
      if (!sendAll(okHead.data(), okHead.size())) return;
      const std::string chunk(64 * 1024, 'x');
      for (int i = 0; i < 80; ++i) {  // 80 x 64 KiB = 5 MiB
        if (!sendAll(chunk.data(), chunk.size())) return;
      }
      break;
    }
  }
}

}  // namespace zemblox::testing_support
