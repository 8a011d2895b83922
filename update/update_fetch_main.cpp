// zemblox-update-fetch [URL]: fetches the update page and writes its body to standard output.
// Without an argument the address comes as one line on standard input: the game starts this
// helper early and hands it the address when the check is due. Exit status 0 when there is a
// page, 1 when there is none (any failure, or no address), 2 on misuse.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "update/update_fetch_curl.h"

int main(int argc, char** argv) {
  if (argc > 2) return 2;
  std::string url;
  if (argc == 2) {
    url = argv[1];
  } else {
    char c;
    ssize_t n;
    while ((n = ::read(STDIN_FILENO, &c, 1)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        return 1;
      }
      if (c == '\n') break;
      if (url.size() > 8192) return 1;  // no address is this long
      url += c;
    }
    if (url.empty()) return 1;
  }
  const std::optional<std::string> body = zemblox::FetchWithCurl(url);
  if (!body) return 1;
  const char* data = body->data();
  size_t left = body->size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    data += n;
    left -= size_t(n);
  }
  return 0;
}
