// The update request as the game makes it: the GET itself runs in the helper
// zemblox-update-fetch (libcurl, see update_fetch_curl.cpp), and this side only starts it,
// reads the page it prints and keeps the wait bounded. The game then never has libcurl or a
// TLS library mapped, for a request that is plain HTTP and done in the first second.
#include "update/update_request.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>
#include <utility>

extern char** environ;

namespace zemblox {

std::string UpdatePageUrl(std::string_view host, int port) {
  std::string url = "http://";
  const bool ipv6 = host.find(':') != std::string_view::npos && !host.starts_with('[');
  if (ipv6) url += '[';
  url += host;
  if (ipv6) url += ']';
  // Port 80 stays implicit so the Host header is the bare name, as a plain browser sends it.
  if (port != 80) url += ":" + std::to_string(port);
  url += kUpdatePagePath;
  return url;
}

namespace {

using Clock = std::chrono::steady_clock;

// The helper is looked for beside the running executable (the build tree, a portable copy),
// then where an installation puts it.
std::string FindFetcher() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string dir(self, size_t(n));
  dir.erase(dir.rfind('/') + 1);
  for (const char* relative : {kUpdateFetcherName, "../libexec/zemblox/" /* installed */}) {
    std::string candidate = dir + relative;
    if (candidate.back() == '/') candidate += kUpdateFetcherName;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}


// Reaps the helper, killing it first if it has not finished by the deadline. True when it
// ended by itself with status 0.
bool Reap(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A helper started ahead of time: it has loaded its libraries and waits on its standard input
// for the address to fetch.
struct Helper {
  std::string program;
  pid_t pid = -1;
  int toChild = -1;    // its standard input (one end of a socket pair: no SIGPIPE on send)
  int fromChild = -1;  // its standard output
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::optional<Helper> Spawn(const std::string& program) {
  int in[2], out[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return std::nullopt;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The game's own signal mask and dispositions are not the helper's business.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  Helper h;
  h.program = program;
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  const int spawned = posix_spawn(&h.pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[1]);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(in[0]);
    ::close(out[0]);
    return std::nullopt;
  }
  h.toChild = in[0];
  h.fromChild = out[0];
  return h;
}

std::optional<Helper>& Waiting() {
  static std::optional<Helper> waiting;
  return waiting;
}

// Lets a helper that will not be used go: without an address it ends by itself.
void Dismiss(Helper& h) {
  CloseFd(h.toChild);
  CloseFd(h.fromChild);
  Reap(h.pid, Clock::now() + std::chrono::milliseconds(200));
}

}  // namespace

std::string UpdateFetcherPath() {
  static const std::string path = FindFetcher();
  return path;
}

void StartUpdateFetcher() {
  const std::string program = UpdateFetcherPath();
  if (program.empty() || Waiting()) return;
  Waiting() = Spawn(program);
}

std::optional<std::string> FetchUpdatePage(const std::string& url) { return FetchUpdatePage(url, UpdateFetcherPath()); }

std::optional<std::string> FetchUpdatePage(const std::string& url, const std::string& fetcher) {
  std::optional<Helper> helper;
  if (Waiting() && Waiting()->program == fetcher) {
    helper.swap(Waiting());
  } else if (Waiting()) {
    Dismiss(*Waiting());
    Waiting().reset();
  }
  if (fetcher.empty()) return std::nullopt;
  // The helper keeps its own connect and total limits; this deadline only catches a helper
  // that hangs anyway, and it is killed then.
  const Clock::time_point deadline = Clock::now() + kUpdateTotalTimeout + std::chrono::milliseconds(500);
  if (!helper) helper = Spawn(fetcher);
  if (!helper) return std::nullopt;

  // The address, then the end of its input: the helper starts the request at once.
  const std::string line = url + "\n";
  bool sent = true;
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = ::send(helper->toChild, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sent = false;
      break;
    }
    done += size_t(n);
  }
  CloseFd(helper->toChild);

  std::string body;
  bool complete = false, tooLarge = false;
  char buffer[8192];
  while (sent && !complete && !tooLarge) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{helper->fromChild, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(helper->fromChild, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      complete = n == 0;
      break;
    }
    if (size_t(n) > kUpdatePageMaxBytes - body.size()) {
      tooLarge = true;
      break;
    }
    body.append(buffer, size_t(n));
  }
  CloseFd(helper->fromChild);
  const bool succeeded = Reap(helper->pid, complete ? deadline : Clock::now());
  if (!complete || tooLarge || !succeeded) return std::nullopt;
  return body;
}

}  // namespace zemblox
