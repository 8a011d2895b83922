// A throw-away HTTP server for the update tests: 127.0.0.1 only, one behaviour per
// instance, connections served one after another, and a lifetime after which it stops
// by itself even if nobody asks it to.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace zemblox::testing_support {

enum class ServerMode {
  Reply,    // read the request, send the canned response, close
  Silent,   // read the request, then say nothing until the client gives up
  Trickle,  // send a 200 header, then one body byte a second
  Flood,    // send a 200 header and 5 MiB of body without a length
};

class LocalHttpServer {
 public:
  explicit LocalHttpServer(ServerMode mode, std::string response = {},
                           std::chrono::seconds lifetime = std::chrono::seconds(30));
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  uint16_t port() const { return port_; }
  std::string lastRequest() const;   // the request head of the latest connection
  int connections() const { return connections_.load(); }

 private:
  void Serve();
  void HandleClient(int fd);
  bool Expired() const;

  ServerMode mode_;
  std::string response_;
  std::chrono::steady_clock::time_point deadline_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::string lastRequest_;
  std::thread thread_;
};

// A response with the given status line and body, sized by Content-Length.
std::string HttpResponse(const std::string& statusLine, const std::string& body,
                         const std::string& extraHeaders = {});

// A 127.0.0.1 port that nobody listens on (bound, then released).
uint16_t ClosedPort();

// A listener that never accepts, its queue already full: the kernel drops further
// handshakes, so a client's connect hangs until its own time-out.
class BusyListener {
 public:
  BusyListener();
  ~BusyListener();
  BusyListener(const BusyListener&) = delete;
  BusyListener& operator=(const BusyListener&) = delete;
  uint16_t port() const { return port_; }

 private:
  int listenFd_ = -1;
  int fillers_[3] = {-1, -1, -1};
  uint16_t port_ = 0;
};

}  // namespace zemblox::testing_support
