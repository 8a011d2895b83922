/*
 * Runs FetchUpdatePage against a local HTTP server and checks both what goes over the wire and
 * which replies count as a page. The request must be a plain GET for the update path with a fixed
 * set of headers, and it must ignore the proxy variables. A reply yields a body only for a 2xx
 * answer no larger than kUpdatePageMaxBytes. Anything else, redirects included, yields an empty
 * optional after a single connection.
 */
#include "update/update_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "tests/update/local_http_server.h"

namespace zemblox {
namespace {

using testing_support::HttpResponse;
using testing_support::LocalHttpServer;
using testing_support::ServerMode;

// Builds the update address for the local server's port. A port other than 80 is written into the
// address, as the next test shows.
std::string LocalUrl(uint16_t port) { return UpdatePageUrl("127.0.0.1", port); }

// Port 80 is left out of the address. An IPv6 literal is put in brackets, and one that is already
// bracketed is not bracketed twice.
TEST(UpdatePageUrlTest, HostPortAndPath) {
  EXPECT_EQ(UpdatePageUrl("localhost", 80), "http://localhost/ZembloxUpdate/index.html");
  EXPECT_EQ(UpdatePageUrl("127.0.0.1", 8080), "http://127.0.0.1:8080/ZembloxUpdate/index.html");
  EXPECT_EQ(UpdatePageUrl("::1", 8080), "http://[::1]:8080/ZembloxUpdate/index.html");
  EXPECT_EQ(UpdatePageUrl("[::1]", 80), "http://[::1]/ZembloxUpdate/index.html");
}

TEST(FetchUpdatePageTest, SendsTheGameRequestAndReturnsTheBody) {
  LocalHttpServer server(ServerMode::Reply, HttpResponse("HTTP/1.1 200 OK", "[tv]v.1.3[tvk]"));
  EXPECT_EQ(FetchUpdatePage(LocalUrl(server.port())), "[tv]v.1.3[tvk]");

  // The request is read back from the server. The first line must be exactly the GET with
  // HTTP/1.1. Each header is searched together with its surrounding CRLFs, so it must be a whole
  // header line and not part of another.
  const std::string request = server.lastRequest();
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /ZembloxUpdate/index.html HTTP/1.1");
  const std::string port = std::to_string(server.port());
  for (const std::string& header : {"\r\nHost: 127.0.0.1:" + port + "\r\n",
                                   std::string("\r\nAccept: text/html, */*\r\n"),
                                   std::string("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"),
                                   std::string("\r\nContent-Type: text/html\r\n")}) {
    EXPECT_NE(request.find(header), std::string::npos) << "missing" << header << "in\n" << request;
  }
  // One Accept only, and nothing that would make the server compress or us authenticate.
  EXPECT_EQ(request.find("Accept: */*"), std::string::npos) << request;
  for (const char* absent : {"Accept-Encoding", "Authorization", "Proxy-"}) {
    EXPECT_EQ(request.find(absent), std::string::npos) << absent << " in\n" << request;
  }
}

// The helper the game starts ahead of time does the same request, once, when asked; a second
// check starts a helper of its own.
TEST(FetchUpdatePageTest, AHelperStartedAheadMakesTheRequestWhenAsked) {
  LocalHttpServer server(ServerMode::Reply, HttpResponse("HTTP/1.1 200 OK", "[tv]v.1.2[tvk]"));
  StartUpdateFetcher();
  StartUpdateFetcher();  // one helper waiting is enough
  EXPECT_EQ(FetchUpdatePage(LocalUrl(server.port())), "[tv]v.1.2[tvk]");
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(FetchUpdatePage(LocalUrl(server.port())), "[tv]v.1.2[tvk]");
  EXPECT_EQ(server.connections(), 2);
}

// Restores one environment variable when the test ends.
class ScopedEnv {
 public:
  // The old value is copied out because setenv may reuse the storage that getenv pointed to. name
  // is kept only as a pointer, so it must outlive the object, as the string literals passed here
  // do.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Unsets the variable rather than leaving it empty when it did not exist before, since a
  // variable set to empty still exists for getenv.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Both spellings of the HTTP proxy variable and ALL_PROXY point at a second server, and an empty
// NO_PROXY exempts nothing. The body must still come from the real server, and the proxy must see
// no connection at all.
TEST(FetchUpdatePageTest, GoesStraightToTheServerWhateverProxyTheEnvironmentNames) {
  LocalHttpServer proxy(ServerMode::Reply, HttpResponse("HTTP/1.1 200 OK", "from the proxy"));
  LocalHttpServer server(ServerMode::Reply, HttpResponse("HTTP/1.1 200 OK", "from the server"));
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
  ScopedEnv lower("http_proxy", proxyUrl);
  ScopedEnv upper("HTTP_PROXY", proxyUrl);
  ScopedEnv all("ALL_PROXY", proxyUrl);
  ScopedEnv none("NO_PROXY", "");

  EXPECT_EQ(FetchUpdatePage(LocalUrl(server.port())), "from the server");
  EXPECT_EQ(proxy.connections(), 0);
}

// One canned server answer and the body expected from it.
struct ReplyCase {
  const char* name;
  std::string response;
  std::optional<std::string> body;  // nothing: the request failed
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class FetchReplyTest : public testing::TestWithParam<ReplyCase> {};

// Contents are compared with EXPECT_TRUE rather than EXPECT_EQ, so that a mismatch over a body of
// up to kUpdatePageMaxBytes prints only its size.
TEST_P(FetchReplyTest, OnlyA2xxAnswerWithinTheCapIsAPage) {
  const ReplyCase& c = GetParam();
  LocalHttpServer server(ServerMode::Reply, c.response);
  const std::optional<std::string> body = FetchUpdatePage(LocalUrl(server.port()));
  EXPECT_EQ(body.has_value(), c.body.has_value());
  if (body && c.body) {
    EXPECT_TRUE(*body == *c.body) << "body differs, " << body->size() << " bytes";
  }
  EXPECT_EQ(server.connections(), 1) << "a redirect must not be followed, nothing retried";
}

template <std::size_t N>
std::string Bytes(const char (&text)[N]) {  // keeps embedded NUL bytes
  return std::string(text, N - 1);
}

// Raw non-UTF-8 bytes, an embedded NUL and a CRLF must all come back unchanged.
const std::string kRawBytes = Bytes("[tv]\xcf\xf0\xe8\x00\xff\r\n[tvk]");
// The cap is inclusive: exactly kUpdatePageMaxBytes is a page, and one byte more is a failure.
const std::string kCap(kUpdatePageMaxBytes, 'a');
const std::string kOverCap(kUpdatePageMaxBytes + 1, 'a');
// This prefix has no Content-Length and no chunking, so the body runs until the server closes the
// connection.
const std::string kUnsized = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";

// Only the 2xx cases yield a body. Chunked framing is undone but Content-Encoding is not. A reply
// cut short of its Content-Length, a non-HTTP greeting and a close with no answer all fail.
INSTANTIATE_TEST_SUITE_P(
    Replies, FetchReplyTest,
    testing::Values(
        ReplyCase{"Ok", HttpResponse("HTTP/1.1 200 OK", "[tv]v.1.2[tvk]"), "[tv]v.1.2[tvk]"},
        ReplyCase{"OkEmpty", HttpResponse("HTTP/1.1 200 OK", ""), ""},
        ReplyCase{"BytesAsSent", HttpResponse("HTTP/1.1 200 OK", kRawBytes), kRawBytes},
        // We never ask for compression, so a server that sends it anyway gets its bytes back raw.
        ReplyCase{"EncodingNotUndone",
                  HttpResponse("HTTP/1.1 200 OK", "\x1f\x8b not really gzip", "Content-Encoding: gzip\r\n"),
                  "\x1f\x8b not really gzip"},
        ReplyCase{"Chunked",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                  "4\r\n[tv]\r\na\r\nv.1.3[tvk]\r\n0\r\n\r\n",
                  "[tv]v.1.3[tvk]"},
        ReplyCase{"NotFound", HttpResponse("HTTP/1.1 404 Not Found", "[tv]v.1.3[tvk]"), std::nullopt},
        ReplyCase{"ServerError", HttpResponse("HTTP/1.1 500 Internal Server Error", "[tv]v.1.3[tvk]"),
                  std::nullopt},
        ReplyCase{"MovedPermanently",
                  HttpResponse("HTTP/1.1 301 Moved Permanently", "[tv]v.1.3[tvk]", "Location: /elsewhere\r\n"),
                  std::nullopt},
        ReplyCase{"Found", HttpResponse("HTTP/1.1 302 Found", "[tv]v.1.3[tvk]", "Location: /elsewhere\r\n"),
                  std::nullopt},
        ReplyCase{"NotModified", HttpResponse("HTTP/1.1 304 Not Modified", ""), std::nullopt},
        ReplyCase{"NotHttp", "SSH-2.0-OpenSSH_9.2\r\n", std::nullopt},
        ReplyCase{"ClosedWithoutAnswer", "", std::nullopt},
        ReplyCase{"CutShort", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[tv]v.1.3", std::nullopt},
        ReplyCase{"SizedAtTheCap", HttpResponse("HTTP/1.1 200 OK", kCap), kCap},
        ReplyCase{"SizedOverTheCap", HttpResponse("HTTP/1.1 200 OK", kOverCap), std::nullopt},
        ReplyCase{"UnsizedAtTheCap", kUnsized + kCap, kCap},
        ReplyCase{"UnsizedOverTheCap", kUnsized + kOverCap, std::nullopt}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zemblox
