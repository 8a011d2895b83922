// The request itself, made by libcurl. This runs in a small helper process of its own, so
// that libcurl and the TLS stack it brings along never stay mapped in the game.
#include "update/update_fetch_curl.h"

#include "update/update_request.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <utility>

namespace zemblox {

namespace {

struct PageSink {
  std::string body;
  bool tooLarge = false;
};

// Returning less than offered makes curl abort the transfer with a write error.
size_t CollectPage(char* data, size_t size, size_t count, void* userdata) {
  auto* sink = static_cast<PageSink*>(userdata);
  const size_t bytes = size * count;
  if (bytes > kUpdatePageMaxBytes - sink->body.size()) {
    sink->tooLarge = true;
    return 0;
  }
  try {
    sink->body.append(data, bytes);
  } catch (...) {
    return 0;  // an exception must not unwind through curl
  }
  return bytes;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool AddHeader(std::unique_ptr<curl_slist, ListDeleter>& headers, const char* line) {
  curl_slist* grown = curl_slist_append(headers.get(), line);
  if (!grown) return false;
  (void)headers.release();  // now owned by grown
  headers.reset(grown);
  return true;
}

}  // namespace

std::optional<std::string> FetchWithCurl(const std::string& url) {
  static std::once_flag curlReady;
  static CURLcode globalInit = CURLE_OK;
  std::call_once(curlReady, [] { globalInit = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (globalInit != CURLE_OK) return std::nullopt;

  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return std::nullopt;

  // Host comes from curl itself; Accept would otherwise be curl's own "*/*".
  std::unique_ptr<curl_slist, ListDeleter> headers;
  if (!AddHeader(headers, "Accept: text/html, */*") ||
      !AddHeader(headers, "Content-Type: text/html")) {
    return std::nullopt;
  }

  PageSink sink;
  CURL* h = curl.get();
  bool ok = true;
  auto set = [&ok](CURLcode rc) { ok = ok && rc == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http"));
  set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  set(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
  set(curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)"));
  // The game reads no environment: http_proxy and friends must not reroute the request.
  set(curl_easy_setopt(h, CURLOPT_PROXY, ""));
  set(curl_easy_setopt(h, CURLOPT_NOPROXY, "*"));
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L));
  set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kUpdateConnectTimeout.count())));
  set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(kUpdateTotalTimeout.count())));
  // Timeouts without SIGALRM: we share the process with Qt's threads.
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
#if LIBCURL_VERSION_NUM >= 0x075700  // 7.87.0
  // Without this, a name lookup that never ends is joined at cleanup, long after the
  // time-out; with it the lookup thread is left behind and the call returns on time.
  set(curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L));
#endif
  // A declared length over the cap fails before any byte is read; the sink catches the rest.
  set(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kUpdatePageMaxBytes)));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectPage));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink));
  if (!ok) return std::nullopt;

  if (curl_easy_perform(h) != CURLE_OK || sink.tooLarge) return std::nullopt;

  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return std::nullopt;
  if (status < 200 || status > 299) return std::nullopt;
  return std::move(sink.body);
}

}  // namespace zemblox
